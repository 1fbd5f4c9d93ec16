/*
 * Builds a modal form from a widget kind's schema and keeps the edited values in a
 * ConfigurationForm instead of in the widgets. The constructor makes one editor per form field,
 * addressed by its index, and an editor's handlers write through form_.setValue and then call
 * revalidate. That call shows the first problem and switches OK on or off, so an accepted dialog
 * has passed the form's own checks. The caller reads the result from configuration() after
 * acceptance; cancelling needs no undo because the form holds its own values.
 */
#include "TirakWidgets/host/ConfigurationDialog.h"

#include "TirakWidgets/host/HostTexts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirak::widgets {

// form_ is filled in the initialiser list because the body builds its rows from it. The rows come
// before problem_ and buttons_ exist, so an editor must not cause a revalidate while it is being
// built.
ConfigurationDialog::ConfigurationDialog(const WidgetKind& kind, const WidgetConfiguration& current, QWidget* parent)
    : QDialog(parent), form_(kind, current)
{
    setObjectName(QStringLiteral("widget.configuration"));
    const ConfigurationSchema schema = kind.configurationSchema();
    setWindowTitle(schema.title.isEmpty() ? kind.description().displayName : schema.title);
    followHostLocale(*this);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    layout->addLayout(fields);
    for (int i = 0; i < static_cast<int>(form_.fields().size()); ++i) {
        const auto& field = form_.fields()[static_cast<std::size_t>(i)];
        auto* label = new QLabel(field.parameter.title);
        // Titles come from the kind, and plain text keeps any markup in them from being
        // interpreted.
        label->setTextFormat(Qt::PlainText);
        QWidget* editor = field.parameter.type == ConfigurationParameter::Type::entityList ? entityEditor(i)
                                                                                          : enumerationEditor(i);
        // The parameter id makes the editor findable by name. The inner lists of entity editors
        // share the names "chosen" and "results", so look them up below this widget.
        editor->setObjectName(QStringLiteral("widget.configuration.") + field.parameter.id);
        fields->addRow(label, editor);
    }
    problem_ = new QLabel;
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    layout->addWidget(problem_);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons_->button(QDialogButtonBox::Ok)->setText(hostText("OK", QStringLiteral("تأیید")));
    buttons_->button(QDialogButtonBox::Cancel)->setText(hostText("Cancel", QStringLiteral("انصراف")));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons_);
    // The first check runs once both the label and the buttons exist, so a stored configuration
    // that is already invalid opens with its problem shown and OK disabled.
    revalidate();
}

// Fills the box with titles as text and stored values as item data, then selects the entry for the
// form's value. The signal is connected last, so this first selection writes nothing to the form.
QWidget* ConfigurationDialog::enumerationEditor(int field)
{
    const auto& state = form_.fields()[static_cast<std::size_t>(field)];
    auto* box = new QComboBox;
    // An unset value with a default is that default; only one without a default can be chosen as none.
    if (state.parameter.optional && !state.parameter.defaultValue)
        box->addItem(hostText("None", QStringLiteral("هیچ\u200cکدام")), QString());
    const QString current = state.value.toString();
    // An unset value counts as listed, otherwise the step after the loop would add a blank entry
    // for it.
    bool listed = current.isEmpty();
    for (const auto& option : form_.choices(field)) {
        box->addItem(option.title, option.value);
        listed = listed || option.value == current;
    }
    // A stored value that is no longer offered still shows as itself.
    if (!listed) box->addItem(form_.titleOf(field, current), current);
    const QString shown = current.isEmpty() ? state.parameter.defaultValue.value_or(QString()) : current;
    // findData gives -1 when nothing matches, and max turns that into the first row. With entries
    // day, week and month and the value "week", row 1 is selected.
    box->setCurrentIndex(std::max(0, box->findData(shown)));
    connect(box, &QComboBox::currentIndexChanged, this, [this, box, field] {
        const QString value = box->currentData().toString();
        // The "None" entry carries an empty string, which is stored as null so that the
        // configuration leaves the parameter out.
        form_.setValue(field, value.isEmpty() ? QJsonValue() : QJsonValue(value));
        revalidate();
    });
    return box;
}

// The form's array is the single source: add and remove read it, store a changed copy and rebuild
// the chosen list from it. The lambdas capture pointers and the index by value, since they outlive
// this call inside the connections.
QWidget* ConfigurationDialog::entityEditor(int field)
{
    auto* editor = new QWidget;
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* chosen = new QListWidget;
    chosen->setObjectName(QStringLiteral("chosen"));
    chosen->setMaximumHeight(90);
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("search"));
    search->setPlaceholderText(hostText("Search", QStringLiteral("جستجو")));
    search->setVisible(form_.fields()[static_cast<std::size_t>(field)].parameter.searchable);
    auto* results = new QListWidget;
    results->setObjectName(QStringLiteral("results"));
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(hostText("Add", QStringLiteral("افزودن")));
    auto* remove = new QPushButton(hostText("Remove", QStringLiteral("حذف")));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addWidget(chosen);
    layout->addLayout(buttons);
    layout->addWidget(search);
    layout->addWidget(results);

    // An unset field reads as an empty list here, because toArray gives an empty array for null.
    const auto values = [this, field] {
        QStringList list;
        for (const auto& item : form_.fields()[static_cast<std::size_t>(field)].value.toArray()) list << item.toString();
        return list;
    };
    const auto showChosen = [this, field, chosen, values] {
        chosen->clear();
        for (const QString& value : values()) {
            auto* item = new QListWidgetItem(form_.titleOf(field, value), chosen);
            item->setData(Qt::UserRole, value);
        }
    };
    const auto showResults = [this, field, results, search] {
        results->clear();
        for (const auto& option : form_.choices(field, search->text())) {
            auto* item = new QListWidgetItem(option.subtitle.isEmpty() ? option.title
                                                                       : option.title + QStringLiteral(" — ") + option.subtitle,
                                             results);
            // The row shows title and subtitle, while the identifier that gets stored travels in
            // UserRole.
            item->setData(Qt::UserRole, option.value);
        }
    };
    const auto store = [this, field](const QStringList& list) {
        QJsonArray array;
        for (const QString& value : list) array.append(value);
        // An emptied list is a choice of nothing, which the count limits judge.
        form_.setValue(field, array);
        revalidate();
    };
    connect(search, &QLineEdit::textChanged, this, showResults);
    connect(add, &QPushButton::clicked, this, [=, this] {
        const auto* item = results->currentItem();
        if (!item) return;
        QStringList list = values();
        const int maximum = form_.fields()[static_cast<std::size_t>(field)].parameter.maximumCount;
        // A maximum of 0 means no limit. With a maximum of 3 and three items chosen, the click is
        // ignored and the list stays as it was.
        if (maximum > 0 && list.size() >= maximum) return;
        list << item->data(Qt::UserRole).toString();
        store(list);
        showChosen();
    });
    connect(remove, &QPushButton::clicked, this, [=] {
        const int row = chosen->currentRow();
        if (row < 0) return;
        QStringList list = values();
        // Rows match array positions because showChosen rebuilds them in array order. Removing by
        // row also takes out the right copy of a repeated value: row 2 of a, b, a leaves a, b.
        list.removeAt(row);
        store(list);
        showChosen();
    });
    showChosen();
    showResults();
    return editor;
}

// Must follow each change to the form, since OK's state is not computed anywhere else.
void ConfigurationDialog::revalidate()
{
    const auto problem = form_.validationError();
    problem_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value());
    if (buttons_) buttons_->button(QDialogButtonBox::Ok)->setEnabled(!problem);
}

} // namespace tirak::widgets
