/*
 * Builds the language choice once, in the constructor: a glass card holding a column of mark, two
 * texts and two buttons, centred in the view by stretches. The compact flag picks the measures and
 * the look at that moment picks the text colours; neither is read again here. A click does not
 * change the language itself but emits languageChosen with the button's code, leaving the rest to
 * the receiver.
 */
#include "TirakApp/shell/WelcomeView.h"

#include "TirakApp/style/BrandMark.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/GlassButton.h"
#include "TirakApp/style/SurfaceLook.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tirak {
namespace {

// The label has no parent yet; the layout it joins hands it to a widget, which then owns it. The
// colour goes into WindowText, the palette role a QLabel draws its text with.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// `persian` picks the font for this button's own text, not for the application's language, since
// both buttons are on show before one is chosen.
QPushButton* languageButton(const QString& text, bool persian, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(TirakFonts::font(TextStyle::body, persian));
    button->setMinimumWidth(72);
    lomarinDesktopGlassButton(button, ControlSize::large);
    return button;
}

} // namespace

WelcomeView::WelcomeView(bool compact, QWidget* parent) : QWidget(parent), compact_(compact)
{
    setObjectName(QStringLiteral("welcome"));
    const WelcomeMeasures measures = WelcomeMeasures::of(compact);
    const bool dark = SurfaceLook::current().dark;

    auto* card = new ScenicGlass(0, 22);
    card->setObjectName(QStringLiteral("welcome.card"));
    card->setAccessibleName(QStringLiteral("Lomarin!"));
    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(measures.margin, measures.margin, measures.margin, measures.margin);
    stack->setSpacing(measures.spacing);

    stack->addWidget(new BrandMark(measures.markSize), 0, Qt::AlignHCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = plainLabel(QStringLiteral("زبان را انتخاب کنید"),
                             TirakFonts::font(measures.titleSize, QFont::DemiBold, true), TirakColors::ink(dark));
    title->setObjectName(QStringLiteral("welcome.title"));
    auto* subtitle = plainLabel(QStringLiteral("Choose your language"), TirakFonts::font(TextStyle::body, false),
                                TirakColors::muted(dark));
    subtitle->setObjectName(QStringLiteral("welcome.subtitle"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    stack->addLayout(texts);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    persian_ = languageButton(QStringLiteral("فارسی"), true, QStringLiteral("welcome.fa"));
    english_ = languageButton(QStringLiteral("English"), false, QStringLiteral("welcome.en"));
    buttons->addStretch();
    buttons->addWidget(persian_);
    buttons->addWidget(english_);
    buttons->addStretch();
    stack->addLayout(buttons);

    card->setContent(content);
    // With the card's layout margins at zero, the stack's margins make the padding: 22 at full
    // size, 12 when compact.
    card->layout()->setContentsMargins(0, 0, 0, 0);
    // Fixed keeps the card at its size hint, so the extra room of a large window goes around it.
    card->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch();
    outer->addWidget(card, 0, Qt::AlignCenter);
    outer->addStretch();

    connect(persian_, &QPushButton::clicked, this, [this] { Q_EMIT languageChosen(QStringLiteral("fa")); });
    connect(english_, &QPushButton::clicked, this, [this] { Q_EMIT languageChosen(QStringLiteral("en")); });
}

} // namespace tirak
