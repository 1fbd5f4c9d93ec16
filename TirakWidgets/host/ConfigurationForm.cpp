#include "TirakWidgets/host/ConfigurationForm.h"

#include <QJsonArray>

#include <algorithm>

namespace tirak::widgets {

namespace {

std::optional<QString> checkValue(const ConfigurationParameter& parameter, const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined()) {
        if (parameter.optional) return std::nullopt;
        return QStringLiteral("\"%1\" needs a value").arg(parameter.title);
    }
    switch (parameter.type) {
    case ConfigurationParameter::Type::enumeration: {
        if (!value.isString()) return QStringLiteral("\"%1\" takes a text value").arg(parameter.id);
        const QString text = value.toString();
        if (!parameter.options.empty()
            && std::none_of(parameter.options.begin(), parameter.options.end(),
                            [&](const ConfigurationOption& option) { return option.value == text; }))
            return QStringLiteral("\"%1\" is not a value of \"%2\"").arg(text, parameter.id);
        return std::nullopt;
    }
    case ConfigurationParameter::Type::entityList: {
        if (!value.isArray()) return QStringLiteral("\"%1\" takes a list of identifiers").arg(parameter.id);
        const QJsonArray items = value.toArray();
        for (const auto& item : items)
            if (!item.isString()) return QStringLiteral("\"%1\" takes a list of identifiers").arg(parameter.id);
        const auto count = static_cast<int>(items.size());
        if (count < parameter.minimumCount)
            return QStringLiteral("\"%1\" needs at least %2").arg(parameter.title).arg(parameter.minimumCount);
        if (parameter.maximumCount > 0 && count > parameter.maximumCount)
            return QStringLiteral("\"%1\" takes at most %2").arg(parameter.title).arg(parameter.maximumCount);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

ConfigurationForm::ConfigurationForm(const WidgetKind& kind, const WidgetConfiguration& current) : kind_(kind)
{
    for (const auto& parameter : kind.configurationSchema().parameters) {
        QJsonValue value = current.value(parameter.id);
        if (value.isUndefined()) value = QJsonValue::Null;
        fields_.push_back({parameter, value});
    }
}

std::vector<ConfigurationOption> ConfigurationForm::choices(int field, const QString& search) const
{
    if (field < 0 || field >= static_cast<int>(fields_.size())) return {};
    const auto& parameter = fields_[static_cast<std::size_t>(field)].parameter;
    if (parameter.type == ConfigurationParameter::Type::entityList || parameter.dynamicOptions)
        return kind_.options(parameter.id, parameter.searchable ? search : QString());
    return parameter.options;
}

QString ConfigurationForm::titleOf(int field, const QString& value) const
{
    if (field < 0 || field >= static_cast<int>(fields_.size())) return value;
    const auto& parameter = fields_[static_cast<std::size_t>(field)].parameter;
    for (const auto& option : parameter.options)
        if (option.value == value) return option.title;
    for (const auto& option : choices(field))
        if (option.value == value) return option.title;
    return value;
}

void ConfigurationForm::setValue(int field, const QJsonValue& value)
{
    if (field < 0 || field >= static_cast<int>(fields_.size())) return;
    fields_[static_cast<std::size_t>(field)].value = value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

std::optional<QString> ConfigurationForm::validationError() const
{
    for (const auto& field : fields_)
        if (auto problem = checkValue(field.parameter, field.value)) return problem;
    return std::nullopt;
}

WidgetConfiguration ConfigurationForm::configuration() const
{
    WidgetConfiguration result;
    for (const auto& field : fields_)
        if (!field.value.isNull()) result.insert(field.parameter.id, field.value);
    return result;
}

WidgetConfiguration ConfigurationForm::initialConfiguration(const WidgetKind& kind)
{
    WidgetConfiguration result;
    for (const auto& parameter : kind.configurationSchema().parameters) {
        QJsonValue value;
        if (parameter.dynamicOptions || parameter.type == ConfigurationParameter::Type::entityList)
            value = kind.defaultValue(parameter.id);
        if ((value.isNull() || value.isUndefined()) && parameter.defaultValue) value = *parameter.defaultValue;
        // A default the schema itself would refuse is left unset.
        if (!value.isNull() && !value.isUndefined() && !checkValue(parameter, value)) result.insert(parameter.id, value);
    }
    return result;
}

std::optional<QString> ConfigurationForm::validate(const WidgetKind& kind, const WidgetConfiguration& configuration)
{
    const auto schema = kind.configurationSchema();
    for (auto it = configuration.begin(); it != configuration.end(); ++it) {
        const auto parameter = std::find_if(schema.parameters.begin(), schema.parameters.end(),
                                            [&](const ConfigurationParameter& p) { return p.id == it.key(); });
        if (parameter == schema.parameters.end())
            return QStringLiteral("the kind %1 has no configuration parameter \"%2\"")
                .arg(kind.description().kind, it.key());
    }
    for (const auto& parameter : schema.parameters)
        if (auto problem = checkValue(parameter, configuration.value(parameter.id))) return problem;
    return std::nullopt;
}

} // namespace tirak::widgets
