/*
 * Builds the settings page once, in the constructor, as one card of sections inside a scroll area;
 * afterwards just the calendar rows are made anew. Language and colour scheme are read while
 * building, so the fixed texts keep the language they were made in. User choices go out through
 * AppState and its models, and the calendar model's signals come back to rebuildCalendars(), which
 * fills the rows from the model's current state. File dialogs, link opening and widget reloads go
 * through the Options callbacks, which get defaults where the caller left them empty.
 */
#include "TirakApp/settings/ToolsPage.h"

#include "TirakApp/calendar/CalendarConnectButton.h"
#include "TirakApp/campaigns/AppSupportForm.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/Headings.h"
#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/AppearanceControls.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace tirak {
namespace {

// Both strings must be null-terminated, since fromUtf16() is given no length.
QString text(bool fa, const char16_t* english, const char16_t* persian)
{
    return QString::fromUtf16(fa ? persian : english);
}

// Plain text format matters because QLabel otherwise guesses, and would render a value that looks
// like HTML as markup. A label made without a parent gets one when its layout is installed on a
// widget.
QLabel* plainLabel(const QString& value, const QFont& font, const QColor& color, QWidget* parent = nullptr)
{
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    // The palette is copied, changed in one role and set back, so the other roles keep the style's
    // colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Draws a filled circle 8 units wide as a 16 by 16 pixel image with a device pixel ratio of 2, so
// it stays sharp on dense screens. The painter works in the 8-unit coordinates.
QIcon dot(const QColor& color)
{
    const qreal ratio = 2;
    QImage image(QSize(8, 8) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels; without this fill the corners around the circle would
    // show them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    // Painting has to end before the image is turned into a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// Components outside 0 to 1 are pulled to the nearer end, so 1.2 becomes 1.0 and -0.1 becomes 0.0.
// The alpha is left at its default, opaque.
QColor colorOf(const CalendarColor& color)
{
    return QColor::fromRgbF(float(std::clamp(color.red, 0.0, 1.0)), float(std::clamp(color.green, 0.0, 1.0)),
                            float(std::clamp(color.blue, 0.0, 1.0)));
}

} // namespace

// The object name by which a calendar's checkbox can be found again after a rebuild: the
// identifier "home" gives "settings.calendar.home".
QString ToolsPage::calendarSwitchName(const std::string& calendarID)
{
    return QStringLiteral("settings.calendar.") + QString::fromStdString(calendarID);
}

// Default options leave the callbacks empty, so the constructor below fills in all three.
ToolsPage::ToolsPage(AppState& state, QWidget* parent) : ToolsPage(state, Options{}, parent) {}

// The state is kept by reference and must outlive the page. The order of the blocks below is the
// order of the sections on the card.
ToolsPage::ToolsPage(AppState& state, Options options, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , options_(std::move(options))
{
    // The three callbacks are filled in here where empty, so the later code calls them without a
    // check.
    if (!options_.openLink)
        options_.openLink = [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); };
    if (!options_.chooseSources) {
        // The language is read when the dialog opens. A cancelled dialog gives an empty path or
        // list, and so an empty result.
        options_.chooseSources = [this](bool folder) {
            const bool fa = state_.fa();
            std::vector<std::filesystem::path> chosen;
            if (folder) {
                const QString path = QFileDialog::getExistingDirectory(
                    this, text(fa, u"Calendar folder", u"پوشهٔ تقویم"), QDir::homePath());
                if (!path.isEmpty())
                    chosen.emplace_back(path.toStdString());
            } else {
                const QStringList paths = QFileDialog::getOpenFileNames(
                    this, text(fa, u"Calendar files", u"پرونده‌های تقویم"), QDir::homePath(),
                    text(fa, u"Calendars (*.ics)", u"تقویم‌ها (*.ics)"));
                for (const QString& path : paths)
                    chosen.emplace_back(path.toStdString());
            }
            return chosen;
        };
    }
    if (!options_.reloadWidgets) {
        // The widgets object is fetched once, while the page is built, and tested for null at each
        // call.
        options_.reloadWidgets = [widgets = state_.widgets()] {
            if (widgets)
                widgets->reloadAllTimelines();
        };
    }
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    setObjectName(QStringLiteral("settings.page"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* heading = new PageHeading(text(fa, u"Settings", u"تنظیمات"), this);
    auto* headingRow = new QVBoxLayout;
    headingRow->setContentsMargins(24, 20, 24, 8);
    headingRow->addWidget(heading, 0, Qt::AlignLeading);
    outer->addLayout(headingRow);

    auto* scroll = new QScrollArea(this);
    // The content takes the viewport's width, so long labels wrap instead of making the page
    // scroll sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 10, 24, 10);
    scroll->setWidget(content);
    // The scenery shows through; setWidget() turns the content's fill on.
    content->setAutoFillBackground(false);

    auto* card = new ScenicGlass(0, 16, content);
    card->setObjectName(QStringLiteral("settings.card"));
    card->setMaximumWidth(460);
    // Beside a stretch rather than aligned in the column: an aligned card's
    // height is asked at the column's whole width, wider than the card may be,
    // and its wrapped lines would take fewer rows there than they really do,
    // squeezing the rows above once the sources fold out.
    auto* cardRow = new QHBoxLayout;
    cardRow->addWidget(card);
    cardRow->addStretch(1);
    column->addLayout(cardRow);
    // The stretch takes the spare height, so the card sits at the top and has room to grow down.
    column->addStretch(1);

    auto* form = new QWidget;
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(20, 20, 20, 20);
    sections->setSpacing(18);
    // The form is still empty here; the sections below are added to its layout one by one.
    card->setContent(form);

    // 1. Appearance.
    appearance_ = new AppearanceControls(fa, state_.preferences(), options_.reloadWidgets, form);
    sections->addWidget(appearance_);
    // A refused write is said under the section; the system's reason is its tooltip.
    appearanceError_ = plainLabel(AppearanceControls::writeRefusedText(fa), TirakFonts::font(TextStyle::callout, fa),
                                  TirakColors::holiday(dark), form);
    appearanceError_->setObjectName(QStringLiteral("settings.appearance.error"));
    appearanceError_->hide();
    sections->addWidget(appearanceError_);
    // The line stays hidden until the first refusal. A later refusal replaces the reason and
    // leaves the line showing.
    connect(appearance_, &AppearanceControls::writeRefused, this, [this](const QString& reason) {
        appearanceError_->setToolTip(reason);
        // The tooltip needs a pointer; the accessible description gives the same reason to screen
        // readers.
        appearanceError_->setAccessibleDescription(reason);
        appearanceError_->show();
    });

    // 2. Language: each name in its own script.
    auto* languageForm = new QFormLayout;
    languageForm->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    language_ = new QComboBox(form);
    language_->setObjectName(QStringLiteral("settings.language"));
    language_->addItem(QStringLiteral("فارسی"), QStringLiteral("fa"));
    // The flag here follows the script of the name, not the page's language, so both names look
    // the same whichever language the page is in.
    language_->setItemData(0, TirakFonts::font(TextStyle::body, true), Qt::FontRole);
    language_->addItem(QStringLiteral("English"), QStringLiteral("en"));
    language_->setItemData(1, TirakFonts::font(TextStyle::body, false), Qt::FontRole);
    // Any language other than "en", an unset one included, gets the Persian font in the closed
    // picker.
    language_->setFont(TirakFonts::font(TextStyle::body, state_.language() != QLatin1String("en")));
    // findData() gives -1 when nothing matches, so an unset language leaves the picker blank
    // instead of showing the first entry as chosen.
    language_->setCurrentIndex(language_->findData(state_.language()));
    // activated comes from a user's choice and not from setCurrentIndex(), so putting the picker
    // back below does not start another write.
    connect(language_, &QComboBox::activated, this, [this](int index) {
        const QString code = language_->itemData(index).toString();
        // The page is rebuilt in the new language; let the picker's event end first.
        // A refused write leaves the language, which the picker then shows again.
        QMetaObject::invokeMethod(
            &state_,
            [state = &state_, code, picker = QPointer<QComboBox>(language_)] {
                // The queued call belongs to the state, not the page, so it still runs if the page
                // is deleted first. Setting the language can itself remove this page, which is why
                // the guarded pointer is tested after the call and not before it.
                state->setLanguage(code);
                if (picker) picker->setCurrentIndex(picker->findData(state->language()));
            },
            Qt::QueuedConnection);
    });
    auto* languageLabel = plainLabel(text(fa, u"App language", u"زبان برنامه"), TirakFonts::font(TextStyle::body, fa),
                                     TirakColors::ink(dark));
    languageForm->addRow(languageLabel, language_);
    // The picker fills the rest of its row, which lets it match the width of the menus in the
    // section above.
    languageForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    languageForm->setHorizontalSpacing(AppearanceControls::labelSpacing);
    sections->addLayout(languageForm);
    // One column of labels and one of menus through both sections.
    const int labels = std::max(appearance_->labelColumnWidth(), languageLabel->sizeHint().width());
    // The wider label column is used for both sections: with widths of 90 and 120, both get 120
    // and the menus start at the same place.
    appearance_->setLabelColumnWidth(labels);
    languageLabel->setMinimumWidth(labels);

    // 3. Support, when there is a server to send to.
    if (options_.supportButton && AppSupportButton::offered()) {
        // Made when the caller allows it and offered() agrees. No member keeps it; it is found by
        // its object name.
        auto* support = new AppSupportButton(fa, form);
        support->setObjectName(QStringLiteral("settings.support"));
        sections->addWidget(support, 0, Qt::AlignLeading);
    }

    // 4. Calendars.
    calendarSection_ = new QWidget(form);
    calendarSection_->setObjectName(QStringLiteral("settings.calendars"));
    auto* calendarColumn = new QVBoxLayout(calendarSection_);
    calendarColumn->setContentsMargins(0, 0, 0, 0);
    calendarColumn->setSpacing(8);
    calendarColumn->addWidget(plainLabel(text(fa, u"Calendars", u"تقویم\u200cها"),
                                         TirakFonts::font(TextStyle::headline, fa), TirakColors::ink(dark)));
    // The rows have a layout of their own, so a rebuild can empty it without touching the title
    // above or the buttons below.
    calendarRows_ = new QVBoxLayout;
    calendarRows_->setSpacing(6);
    calendarColumn->addLayout(calendarRows_);
    // The desktop's calendar programs are found by themselves; any other
    // calendar is a file or a folder of files the user points to.
    auto* sourceButtons = new QHBoxLayout;
    sourceButtons->setSpacing(8);
    addFiles_ = new QPushButton(text(fa, u"Add calendar files…", u"افزودن پرونده‌های تقویم…"));
    addFiles_->setObjectName(QStringLiteral("settings.calendars.addFiles"));
    addFolder_ = new QPushButton(text(fa, u"Add a calendar folder…", u"افزودن پوشهٔ تقویم…"));
    addFolder_->setObjectName(QStringLiteral("settings.calendars.addFolder"));
    for (QPushButton* button : {addFiles_, addFolder_}) {
        button->setFont(TirakFonts::font(TextStyle::callout, fa));
        sourceButtons->addWidget(button);
    }
    sourceButtons->addStretch(1);
    calendarColumn->addLayout(sourceButtons);
    // The flag passed to the chooser is false for files and true for a folder. After a cancelled
    // choice addSources() is still called, with an empty list.
    connect(addFiles_, &QPushButton::clicked, this,
            [this] { state_.calendars().addSources(options_.chooseSources(false)); });
    connect(addFolder_, &QPushButton::clicked, this,
            [this] { state_.calendars().addSources(options_.chooseSources(true)); });
    sections->addWidget(calendarSection_);
    PersonalCalendars& calendars = state_.calendars();
    // One loop variable can hold all five signals because they share one signature. Each leads to
    // a full rebuild, so a single change may rebuild the rows more than once.
    for (auto signal : {&PersonalCalendars::calendarsChanged, &PersonalCalendars::statusChanged,
                        &PersonalCalendars::selectedChanged, &PersonalCalendars::errorChanged,
                        &PersonalCalendars::readFailedChanged})
        connect(&calendars, signal, this, &ToolsPage::rebuildCalendars);
    // The signals tell of later changes; the rows for the present state have to be made here.
    rebuildCalendars();

    // 5. Sources of the holiday data, folded at first.
    sourcesToggle_ = new QToolButton(form);
    sourcesToggle_->setObjectName(QStringLiteral("settings.sources"));
    sourcesToggle_->setFont(TirakFonts::font(TextStyle::body, fa));
    sourcesToggle_->setCheckable(true);
    sourcesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sourcesToggle_->setAutoRaise(true);
    sourcesToggle_->setText(text(fa, u"Calendar sources", u"منابع تقویم"));
    // A chevron before the title, forward while folded (mirrored with the layout), down while open.
    const auto arrow = [this, dark](bool open) {
        // The lambda holds the page pointer and the scheme by value, because the copy in the
        // toggled connection is used after the constructor has returned.
        const char* glyph = open ? "symbol-chevron.down" : "symbol-chevron.forward";
        sourcesToggle_->setIcon(symbolIcon(glyph, TirakColors::muted(dark), 12));
    };
    // toggled is not emitted for the initial unchecked state, so the first icon is set by hand.
    arrow(false);
    sections->addWidget(sourcesToggle_, 0, Qt::AlignLeading);

    sourcesBody_ = new QWidget(form);
    auto* sourcesColumn = new QVBoxLayout(sourcesBody_);
    sourcesColumn->setContentsMargins(0, 0, 0, 0);
    QLabel* editions = plainLabel(
        text(fa, u"Iranian public holidays and selected occasions use the 1405 and 1406 editions.",
             u"تعطیلات و مناسبت\u200cهای ایران از تقویم\u200cهای رسمی ۱۴۰۵ و ۱۴۰۶ گرفته شده\u200cاند."),
        TirakFonts::font(TextStyle::callout, fa), TirakColors::muted(dark));
    // Wrapped at the card's width: its own guess of a width would widen the
    // card as it opens, to a width its first line only just fills.
    QSizePolicy wrapped = editions->sizePolicy();
    wrapped.setHorizontalPolicy(QSizePolicy::Ignored);
    editions->setSizePolicy(wrapped);
    sourcesColumn->addWidget(editions);
    auto* link = new QPushButton(text(fa, u"University of Tehran Calendar Center", u"مرکز تقویم دانشگاه تهران"),
                                 sourcesBody_);
    link->setObjectName(QStringLiteral("settings.sources.link"));
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(TirakFonts::font(TextStyle::callout, fa));
    QPalette linkPalette = link->palette();
    linkPalette.setColor(QPalette::ButtonText, TirakColors::jade(dark));
    link->setPalette(linkPalette);
    // The address goes through options_, so a caller can record or redirect it instead of opening
    // a browser.
    connect(link, &QPushButton::clicked, this,
            [this] { options_.openLink(QString::fromLatin1(calendarCentre)); });
    sourcesColumn->addWidget(link, 0, Qt::AlignLeading);
    // Matches the unchecked toggle; from here on, toggled changes the arrow and the body together.
    sourcesBody_->setVisible(false);
    sections->addWidget(sourcesBody_);
    connect(sourcesToggle_, &QToolButton::toggled, this, [this, arrow](bool open) {
        arrow(open);
        sourcesBody_->setVisible(open);
    });
}

// Empties the rows and makes them again from the model: a switch for each calendar, or a connect
// row without access, and then the error lines. The two error lines depend on neither the access
// nor each other, so both can show at once.
void ToolsPage::rebuildCalendars()
{
    // Taking from the front moves the rest up, so index 0 is right until takeAt() returns null.
    while (QLayoutItem* item = calendarRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() waits for the event loop, so the old row is hidden now or it would
            // show along with the new ones. Deleting it at once would be wrong: the rebuild can
            // start inside the click of the very checkbox being removed.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting the item does not delete its
        // widget.
        delete item;
    }
    const bool fa = state_.fa();
    const bool dark = AppColorScheme::isDark();
    PersonalCalendars& calendars = state_.calendars();
    if (calendars.hasFullAccess()) {
        // While the list is read, nothing is said of it.
        if (calendars.calendars().empty() && calendars.listKnown()) {
            auto* none = plainLabel(text(fa, u"No calendars available", u"تقویمی پیدا نشد"),
                                    TirakFonts::font(TextStyle::body, fa), TirakColors::muted(dark));
            none->setObjectName(QStringLiteral("settings.calendars.none"));
            calendarRows_->addWidget(none);
        }
        for (const PersonalCalendar& calendar : calendars.calendars()) {
            // The title is the file's own text: shown as it is, never as markup.
            auto* box = new QCheckBox(withoutMnemonic(QString::fromStdString(calendar.title)));
            box->setObjectName(calendarSwitchName(calendar.identifier));
            box->setIcon(dot(colorOf(calendar.color)));
            box->setFont(TirakFonts::font(TextStyle::subheadline, fa));
            box->setChecked(calendars.selected().contains(calendar.identifier));
            // The identifier is copied because the list behind the loop's reference may have
            // changed by the time the box is clicked.
            const std::string id = calendar.identifier;
            // clicked, unlike toggled, is not emitted by setChecked(), so filling in the stored
            // selection does not write it back.
            connect(box, &QCheckBox::clicked, this, [this, id] { state_.calendars().toggle(id); });
            calendarRows_->addWidget(box);
        }
    } else {
        // The label and button sit in one widget because the clearing loop handles widgets and not
        // nested layouts. Deleting the row removes both.
        auto* row = new QWidget;
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(plainLabel(text(fa, u"Personal events", u"رویدادهای شخصی"),
                                        TirakFonts::font(TextStyle::body, fa), TirakColors::ink(dark)));
        rowLayout->addStretch(1);
        auto* connectButton = new CalendarConnectButton(state_);
        connectButton->setObjectName(QStringLiteral("settings.calendars.connect"));
        rowLayout->addWidget(connectButton);
        calendarRows_->addWidget(row);
    }
    // Tested outside the access branches, so a failed connection is told under the connect row as
    // well.
    if (calendars.failure()) {
        auto* error = plainLabel(calendars.error(fa), TirakFonts::font(TextStyle::callout, fa), TirakColors::holiday(dark));
        error->setObjectName(QStringLiteral("settings.calendars.error"));
        calendarRows_->addWidget(error);
    }
    if (calendars.readFailed()) {
        auto* failed = plainLabel(PersonalCalendars::readFailedText(fa), TirakFonts::font(TextStyle::callout, fa),
                                  TirakColors::holiday(dark));
        failed->setObjectName(QStringLiteral("settings.calendars.readFailed"));
        calendarRows_->addWidget(failed);
    }
}

} // namespace tirak
