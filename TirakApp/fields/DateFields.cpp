/*
 * Lays out three text fields for year, month and day, each under its own label, whose language,
 * font and alignment setPersian() switches. Arrays of three run in step, index 0 for the year to 2
 * for the day. Texts pass in and out as typed, with no check here that they form a date.
 */
#include "TirakApp/fields/DateFields.h"

#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tirak {
namespace {

const char* const persianLabels[3] = {"سال", "ماه", "روز"};
const char* const englishLabels[3] = {"Year", "Month", "Day"};
const char* const names[3] = {"year", "month", "day"};

} // namespace

DateFields::DateFields(bool prominent, QWidget* parent)
    : QWidget(parent)
    , prominent_(prominent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(prominent ? 12 : 8);
    for (int i = 0; i < 3; ++i) {
        auto* column = new QVBoxLayout;
        column->setSpacing(5);
        labels_[i] = new QLabel(this);
        labels_[i]->setTextFormat(Qt::PlainText);
        fields_[i] = new QLineEdit(this);
        fields_[i]->setObjectName(QStringLiteral("dateFields.") + QLatin1String(names[i]));
        fields_[i]->setLayoutDirection(Qt::LeftToRight);
        if (prominent)
            fields_[i]->setMinimumHeight(34);
        // textEdited reports typing only, not setText(), so setTexts() can fill the fields without
        // raising edited.
        connect(fields_[i], &QLineEdit::textEdited, this, &DateFields::edited);
        column->addWidget(labels_[i]);
        column->addWidget(fields_[i]);
        row->addLayout(column, 1);
    }
    // Needs every label and field in place, as it touches all six.
    setPersian(false);
}

void DateFields::setPersian(bool persian)
{
    for (int i = 0; i < 3; ++i) {
        const QString label = QString::fromUtf8(persian ? persianLabels[i] : englishLabels[i]);
        labels_[i]->setText(label);
        tirakFont(labels_[i], TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::Medium, persian),
                  persian);
        QPalette palette = labels_[i]->palette();
        // The colour is read at this moment, so a later change between dark and light needs
        // another call.
        palette.setColor(QPalette::WindowText, TirakColors::muted(AppColorScheme::isDark()));
        labels_[i]->setPalette(palette);
        fields_[i]->setPlaceholderText(label);
        fields_[i]->setAccessibleName(label);
        tirakFont(fields_[i], prominent_ ? TextStyle::title3 : TextStyle::body, persian);
        // The fields stay left-to-right, so AlignRight is not mirrored and means the right edge.
        fields_[i]->setAlignment((persian ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
}

// A field that already holds the text is left alone, because setText() would move the cursor to
// the end while someone types.
void DateFields::setTexts(const QString& year, const QString& month, const QString& day)
{
    const QString texts[3] = {year, month, day};
    for (int i = 0; i < 3; ++i)
        if (fields_[i]->text() != texts[i])
            fields_[i]->setText(texts[i]);
}

QString DateFields::year() const { return fields_[0]->text(); }
QString DateFields::month() const { return fields_[1]->text(); }
QString DateFields::day() const { return fields_[2]->text(); }

} // namespace tirak
