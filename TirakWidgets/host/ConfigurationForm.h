#pragma once

// The configuration of one widget as a form: its fields built from the kind's
// schema, the choices each offers, validation and the stored result. The
// configuration dialog and the render command both go through it.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <optional>
#include <vector>

namespace tirak::widgets {

struct ConfigurationField {
    ConfigurationParameter parameter;
    QJsonValue value; // null when unset
};

class ConfigurationForm {
public:
    ConfigurationForm(const WidgetKind& kind, const WidgetConfiguration& current);

    const std::vector<ConfigurationField>& fields() const { return fields_; }

    // The choices a field offers: the kind's offered options when they are
    // dynamic or an entity list, else the schema's options. `search` filters
    // entity lists through the kind's query.
    std::vector<ConfigurationOption> choices(int field, const QString& search = {}) const;
    // The title of a value of a field; the value itself when no choice names it.
    QString titleOf(int field, const QString& value) const;

    void setValue(int field, const QJsonValue& value);

    // The first problem of the form as the user would read it, or none.
    std::optional<QString> validationError() const;
    WidgetConfiguration configuration() const;

    // A new widget's configuration: fixed defaults and the kind's initial values.
    static WidgetConfiguration initialConfiguration(const WidgetKind& kind);
    // Checks a stored or given configuration against the kind's schema.
    static std::optional<QString> validate(const WidgetKind& kind, const WidgetConfiguration& configuration);

private:
    const WidgetKind& kind_;
    std::vector<ConfigurationField> fields_;
};

} // namespace tirak::widgets
