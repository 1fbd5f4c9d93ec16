#pragma once

// The form of one widget's configuration, generated from its kind's schema:
// a choice list per enumeration, and for an entity list the chosen items with
// a search over the kind's query.

#include "TirakWidgets/host/ConfigurationForm.h"

#include <QDialog>

class QDialogButtonBox;
class QLabel;

namespace tirak::widgets {

class ConfigurationDialog : public QDialog {
    Q_OBJECT

public:
    ConfigurationDialog(const WidgetKind& kind, const WidgetConfiguration& current, QWidget* parent = nullptr);

    WidgetConfiguration configuration() const { return form_.configuration(); }
    ConfigurationForm& form() { return form_; }

private:
    QWidget* enumerationEditor(int field);
    QWidget* entityEditor(int field);
    void revalidate();

    ConfigurationForm form_;
    QLabel* problem_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

} // namespace tirak::widgets
