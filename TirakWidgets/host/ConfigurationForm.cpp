/*
 * Holds a widget's configuration as a list of schema parameters paired with JSON values, and
 * checks such values against the schema. The constructor reads the stored configuration into
 * fields, setValue changes them, and configuration() writes the set ones back out. One helper,
 * checkValue, decides for the live form, for a new widget's defaults and for a stored
 * configuration, so the three cannot disagree. Null stands for unset throughout, and an unset
 * parameter is absent from the result.
 */
#include "TirakWidgets/host/ConfigurationForm.h"

#include "TirakWidgets/host/HostTexts.h"

#include <QJsonArray>

#include <algorithm>

namespace tirak::widgets {

namespace {

// Returns the problem as text for the user, or nothing when the value is acceptable. Null and
// undefined are treated alike, so callers may pass the lookup of a missing key directly.
std::optional<QString> checkValue(const ConfigurationParameter& parameter, const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined()) {
        if (parameter.optional) return std::nullopt;
        return hostText("\"%1\" needs a value", QStringLiteral("«%1» مقدار می\u200cخواهد")).arg(parameter.title);
    }
    switch (parameter.type) {
    case ConfigurationParameter::Type::enumeration: {
        if (!value.isString())
            return hostText("\"%1\" takes a text value", QStringLiteral("«%1» یک متن می\u200cگیرد")).arg(parameter.title);
        const QString text = value.toString();
        // An empty option list accepts any text, as there is nothing to compare with. Value and
        // title go into one arg call, so a "%2" inside the value is not replaced by the title.
        if (!parameter.options.empty()
            && std::none_of(parameter.options.begin(), parameter.options.end(),
                            [&](const ConfigurationOption& option) { return option.value == text; }))
            return hostText("\"%1\" is not a value of \"%2\"", QStringLiteral("«%1» از مقدارهای «%2» نیست"))
                .arg(text, parameter.title);
        return std::nullopt;
    }
    case ConfigurationParameter::Type::entityList: {
        const QString notAList =
            hostText("\"%1\" takes a list of identifiers", QStringLiteral("«%1» فهرستی از شناسه\u200cها می\u200cگیرد"))
                .arg(parameter.title);
        if (!value.isArray()) return notAList;
        const QJsonArray items = value.toArray();
        for (const auto& item : items)
            if (!item.isString()) return notAList;
        // Both limits are inclusive: with a minimum of 1 and a maximum of 3, lists of one to three
        // items pass. A maximum of 0 or less sets no upper limit, and repeated identifiers count
        // separately.
        const auto count = static_cast<int>(items.size());
        if (count < parameter.minimumCount)
            return hostText("\"%1\" needs at least %2", QStringLiteral("«%1» دست\u200cکم %2 مورد می\u200cخواهد"))
                .arg(parameter.title, hostNumber(parameter.minimumCount));
        if (parameter.maximumCount > 0 && count > parameter.maximumCount)
            return hostText("\"%1\" takes at most %2", QStringLiteral("«%1» دست\u200cبالا %2 مورد می\u200cگیرد"))
                .arg(parameter.title, hostNumber(parameter.maximumCount));
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

// Keeps a reference to the kind, which must therefore outlive the form. Stored keys that the
// schema does not name get no field and so vanish from configuration().
ConfigurationForm::ConfigurationForm(const WidgetKind& kind, const WidgetConfiguration& current) : kind_(kind)
{
    for (const auto& parameter : kind.configurationSchema().parameters) {
        QJsonValue value = current.value(parameter.id);
        if (value.isUndefined()) value = QJsonValue::Null;
        fields_.push_back({parameter, value});
    }
}

// An index out of range offers nothing. The search text is dropped unless the parameter is
// searchable, so other fields get their full list whatever is passed.
std::vector<ConfigurationOption> ConfigurationForm::choices(int field, const QString& search) const
{
    if (field < 0 || field >= static_cast<int>(fields_.size())) return {};
    const auto& parameter = fields_[static_cast<std::size_t>(field)].parameter;
    if (parameter.type == ConfigurationParameter::Type::entityList || parameter.dynamicOptions)
        return kind_.options(parameter.id, parameter.searchable ? search : QString());
    return parameter.options;
}

// Looks in the schema's fixed options first, which needs no query, and then in the unfiltered
// choices. An identifier the kind no longer offers comes back unchanged, so the caller still has
// something to show.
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

// Stores without checking, so the form can pass through invalid states while it is edited;
// validationError judges them. Undefined becomes null because configuration() tests for null
// alone.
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

// An empty array is not null and is kept, which separates a list emptied by the user from one
// never set.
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
        // The kind's own initial value wins over the schema's default. The schema default is text,
        // so for an entity list checkValue refuses it as not being a list and the parameter stays
        // unset.
        if ((value.isNull() || value.isUndefined()) && parameter.defaultValue) value = *parameter.defaultValue;
        // A default the schema itself would refuse is left unset.
        if (!value.isNull() && !value.isUndefined() && !checkValue(parameter, value)) result.insert(parameter.id, value);
    }
    return result;
}

// Unknown keys are reported first, then the schema's parameters in their order. Unlike the
// constructor, which drops an unknown key silently, this refuses it.
std::optional<QString> ConfigurationForm::validate(const WidgetKind& kind, const WidgetConfiguration& configuration)
{
    const auto schema = kind.configurationSchema();
    for (auto it = configuration.begin(); it != configuration.end(); ++it) {
        const auto parameter = std::find_if(schema.parameters.begin(), schema.parameters.end(),
                                            [&](const ConfigurationParameter& p) { return p.id == it.key(); });
        if (parameter == schema.parameters.end())
            return hostText("the kind %1 has no configuration parameter \"%2\"",
                            QStringLiteral("گونهٔ %1 پیکربندی «%2» ندارد"))
                .arg(kind.description().kind, it.key());
    }
    // A key missing from the configuration reads as undefined, so a required parameter that was
    // never stored is reported here.
    for (const auto& parameter : schema.parameters)
        if (auto problem = checkValue(parameter, configuration.value(parameter.id))) return problem;
    return std::nullopt;
}

} // namespace tirak::widgets
