/*
 * Lays out the compatibility interface and swaps its pages as the application state changes. A
 * language change runs rebuild(), which throws away header and body and makes them again; a screen
 * change runs showScreen(), which replaces just the page below the picker. A click on the picker
 * does not touch the page itself: it calls AppState::navigate, and the page follows from the
 * state's signal. While no language is stored there is no picker and no page, and the code that
 * uses them checks for that. Text typed into a page has to live in the workspace or the state to
 * survive either path.
 */
#include "TirakApp/legacy/LegacyWorkspace.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/campaigns/AppSupportForm.h"
#include "TirakApp/legacy/LegacyBoardPage.h"
#include "TirakApp/legacy/LegacyCalendarPage.h"
#include "TirakApp/legacy/LegacyConverterPage.h"
#include "TirakApp/legacy/LegacyMarketPage.h"
#include "TirakApp/legacy/LegacyToolsPage.h"
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/state/AppState.h"
#include "TirakCore/storage/SharedSpace.h"
#include "TirakCore/views/common/SegmentLook.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace tirak {

namespace {

QString pick(bool fa, const char* persian, const char* english)
{
    return QString::fromUtf8(fa ? persian : english);
}

QScrollArea* scrolling(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of the content here and turns on the content's background
    // filling, so the two calls that turn filling off have to come after this one.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

LegacyWorkspace::LegacyWorkspace(AppState& state, QWidget* parent)
    : LegacyWorkspace(state, Options{}, parent)
{
}

LegacyWorkspace::LegacyWorkspace(AppState& state, Options options, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , options_(std::move(options))
{
    // The accessors for preferences, note and clock dereference these options without a check, so
    // each gap is filled here, before rebuild() makes the first page.
    if (!options_.sharedDefaults) options_.sharedDefaults = &SharedSpace::defaults();
    if (!options_.note) options_.note = &QuickNote::shared();
    if (!options_.clock) options_.clock = AppClock::system();
    // Needs the clock chosen just above, so a clock passed in the options also sets the
    // converter's first date.
    conversionDate = options_.clock->now();

    setObjectName(QStringLiteral("legacy.workspace"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(margin, margin, margin, margin);
    layout_->setSpacing(16);
    setMinimumSize(minimumWindowSize);

    // The choice may come from a control of the page area itself (the
    // language buttons, the settings page): it is rebuilt after that
    // control's signal has returned.
    connect(&state_, &AppState::languageChanged, this, &LegacyWorkspace::rebuild, Qt::QueuedConnection);
    connect(&state_, &AppState::screenChanged, this, &LegacyWorkspace::showScreen);
    rebuild();
}

LegacyWorkspace::~LegacyWorkspace() = default;

TirakColorMode LegacyWorkspace::colorMode() const { return TirakAppearance::colorMode(sharedDefaults()); }

AppCampaignBanner* LegacyWorkspace::campaignBanner(BannerPlacement placement, bool fa, QWidget* parent) const
{
    // Callers must expect null when banners are off. Otherwise a factory from the options wins
    // over the live slot, and its result is returned as it is.
    if (!options_.campaignBanners) return nullptr;
    if (options_.banner) return options_.banner(placement, fa, parent);
    return new AppCampaignBanner(placement, fa, parent);
}

void LegacyWorkspace::setColorMode(TirakColorMode mode)
{
    // Writes to the same preferences that colorMode() reads, so the next read gives the new mode;
    // nothing in this method restyles the widgets on show.
    sharedDefaults().set(std::string(TirakAppearance::colorModeKey), std::string(mode.rawValue()));
}

QAbstractButton* LegacyWorkspace::segment(Destination destination) const
{
    // Before the language choice there is no button group, and the group itself gives null for an
    // id it does not hold.
    return picker_ ? picker_->button(int(destination)) : nullptr;
}

void LegacyWorkspace::rebuild()
{
    const bool fa = state_.fa();
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));

    // Both are null on the first call, and deleting null does nothing. Later, deleting the body
    // takes the page, the language choice, the picker and the page area with it, so their pointers
    // are cleared at once. The loop that follows removes what the deleted widgets leave in the
    // layout, such as the stretch added under the language choice.
    delete header_;
    delete body_;
    page_ = nullptr;
    choice_ = nullptr;
    picker_ = nullptr;
    pageArea_ = nullptr;
    while (layout_->count() > 0) delete layout_->takeAt(0);

    header_ = new QWidget(this);
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(pick(fa, "لومارین!", "Lomarin!"), header_);
    title_->setObjectName(QStringLiteral("legacy.title"));
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = TirakFonts::font(22, QFont::Bold, fa);
    title_->setFont(titleFont);
    header->addWidget(title_);
    header->addStretch(1);
    if (AppSupportButton::offered()) header->addWidget(new AppSupportButton(fa, header_));
    toggle_ = new QPushButton(pick(fa, "English", "فارسی"), header_);
    toggle_->setObjectName(QStringLiteral("legacy.languageToggle"));
    // The target is worked out at the click from the current state: Persian goes to \"en\",
    // anything else to \"fa\". The button's own text names that target, not the language in use.
    connect(toggle_, &QPushButton::clicked, this,
            [this] { state_.setLanguage(state_.fa() ? QStringLiteral("en") : QStringLiteral("fa")); });
    header->addWidget(toggle_);
    layout_->addWidget(header_);

    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    if (state_.language().isEmpty()) {
        // The choice itself is the page: no header toggle beside it.
        toggle_->hide();
        choice_ = new QWidget(body_);
        choice_->setObjectName(QStringLiteral("legacy.languageChoice"));
        auto* column = new QVBoxLayout(choice_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        // The language is not known yet: the prompt in both.
        for (const auto& [prompt, persian] : {std::pair{"زبان را انتخاب کنید", true}, std::pair{"Choose your language", false}}) {
            auto* line = new QLabel(QString::fromUtf8(prompt), choice_);
            line->setObjectName(persian ? QStringLiteral("legacy.languagePrompt.fa") : QStringLiteral("legacy.languagePrompt.en"));
            line->setTextFormat(Qt::PlainText);
            // Both lines start where the buttons do, whatever their script.
            line->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
            tirakFont(line, persian ? TextStyle::headline : TextStyle::body, persian);
            column->addWidget(line);
        }
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        column->addLayout(row);
        for (const auto& [code, label] : {std::pair{"fa", "فارسی"}, std::pair{"en", "English"}}) {
            auto* button = new QPushButton(QString::fromUtf8(label), choice_);
            button->setObjectName(QStringLiteral("legacy.language.") + QLatin1String(code));
            // Each name in its own script; the taller script sets both buttons' height.
            tirakFont(button, TextStyle::body, QLatin1String(code) == QLatin1String("fa"));
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            connect(button, &QPushButton::clicked, this,
                    [this, code = QString::fromLatin1(code)] { state_.setLanguage(code); });
            row->addWidget(button);
        }
        row->addStretch(1);
        body->addWidget(choice_);
        layout_->addWidget(body_);
        layout_->addStretch(1);
        // Leaves picker_ and page_ null, which is how the other methods know that no language is
        // chosen. Storing one emits languageChanged, and the queued rebuild() then takes the path
        // below.
        return;
    }

    auto* pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(0);
    auto* label = new QLabel(pick(fa, "بخش", "Section"), body_);
    label->setTextFormat(Qt::PlainText);
    pickerRow->addWidget(label);
    pickerRow->addSpacing(8);
    picker_ = new QButtonGroup(body_);
    auto* track = new QWidget(body_);
    auto* segments = new QHBoxLayout(track);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    picker_->setExclusive(true);
    for (const Destination destination : allDestinations) {
        auto* button = new QPushButton(QString::fromStdString(title(destination, fa)), track);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("legacy.section.") +
                              QString::fromUtf8(rawValue(destination).data(), qsizetype(rawValue(destination).size())));
        // The destination's integer value is the button's id. segment() and showScreen() look
        // buttons up by it, and the click handler casts it back, so all of them must use the same
        // conversion.
        picker_->addButton(button, int(destination));
        segments->addWidget(button);
    }
    SegmentLook::apply(track, AppColorScheme::isDark());
    pickerRow->addWidget(track);
    pickerRow->addStretch(1);
    // idClicked comes from a user's click and not from setChecked(), so showScreen() can mark the
    // current segment without starting another navigation.
    connect(picker_, &QButtonGroup::idClicked, this,
            [this](int id) { state_.navigate(static_cast<Destination>(id), false); });
    body->addLayout(pickerRow);
    pageArea_ = new QVBoxLayout;
    pageArea_->setContentsMargins(0, 0, 0, 0);
    body->addLayout(pageArea_, 1);
    layout_->addWidget(body_, 1);
    // The new body has no page yet, and a language change emits no screenChanged, so the page is
    // filled in by hand. It needs picker_ and pageArea_, both set by now.
    showScreen();
}

void LegacyWorkspace::showScreen()
{
    // The screen can change while the language choice is still on show. Nothing is lost by
    // ignoring it: rebuild() reads the state's screen once the picker exists.
    if (!picker_) return;
    const Destination destination = state_.screen();
    if (auto* button = picker_->button(int(destination))) button->setChecked(true);
    // The old page is destroyed before its successor is made, so pointers to it or its children
    // end here. This happens on every screenChanged, and the new page starts from the workspace
    // and the state alone.
    delete page_;
    page_ = makePage(destination);
    pageArea_->addWidget(page_, 1);
}

QWidget* LegacyWorkspace::makePage(Destination destination)
{
    switch (destination) {
    case Destination::calendar: return scrolling(new LegacyCalendarPage(*this));
    case Destination::board: return new LegacyBoardPage(*this);
    case Destination::prices: return new LegacyMarketPage(*this);
    case Destination::converter: return new LegacyConverterPage(*this);
    case Destination::tools: return scrolling(new LegacyToolsPage(*this));
    }
    // Reached just for a value outside the listed destinations. An empty widget keeps showScreen()
    // free of a null check.
    return new QWidget;
}

} // namespace tirak
