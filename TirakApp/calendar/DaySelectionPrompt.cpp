/*
 * A word-wrapped, muted label whose text, font and colour are chosen once, at construction, so
 * another language or colour scheme needs a new prompt.
 */
#include "TirakApp/calendar/DaySelectionPrompt.h"

#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

namespace tirak {

DaySelectionPrompt::DaySelectionPrompt(bool persian, QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("calendar.selectDay"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(QString::fromUtf8(persian ? "برای دیدن برنامه، یک روز را انتخاب کنید." : "Select a day to see its agenda."));
    setFont(TirakFonts::font(TextStyle::callout, persian));
    // Leading rather than left, so the text starts on the right in a right-to-left layout.
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, TirakColors::muted(AppColorScheme::isDark()));
    setPalette(colors);
}

} // namespace tirak
