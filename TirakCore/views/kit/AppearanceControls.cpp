/*
 * Builds the appearance section of the settings and keeps it in step with the stored preferences.
 * The constructor fills the controls, shows the stored values through load() and only then
 * connects them, so from there on each change goes straight to store(). A successful change of
 * theme or widget style also asks the widget host to reload. When a write is refused, store()
 * calls load() again with the controls' signals blocked and reports the reason through
 * writeRefused().
 */
#include "TirakCore/views/kit/AppearanceControls.h"

#include "TirakCore/kit/TirakTheme.h"
#include "TirakCore/platform/Preferences.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/kit/TirakImages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tirak {

namespace {

// The length is passed along because a string_view need not end in a null byte.
QString qt(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A symbol from the bundle drawn in the label colour, then the text.
QWidget* labelWithSymbol(const QString& text, const char* symbol, bool persian)
{
    // The row is made without a parent; the form layout it is added to gives it one, and with it
    // an owner.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    const qreal ratio = 2;
    // The image is 32 by 32 real pixels. With a ratio of 2 the painter still works in 16 by 16
    // units, so the symbol stays sharp on dense screens.
    QImage image(QSize(16, 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    if (auto art = TirakImages::shared().image(symbol, "svg")) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        art->paint(painter, QRectF(0, 0, 16, 16));
        // SourceIn keeps the alpha of what is already drawn and replaces its colour, so the fill
        // tints the symbol and leaves the surroundings transparent. If the symbol is not found,
        // the blank image still holds its place and the texts stay aligned.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRectF(0, 0, 16, 16), TirakColors::ink(AppColorScheme::isDark()));
    }
    icon->setPixmap(QPixmap::fromImage(image));
    icon->setAccessibleName(QString());
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirakFonts::font(TextStyle::body, persian));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

void AppearanceControls::reloadAllWidgetTimelines()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A host that is not running is not an error; nobody waits for the answer.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("app.tirak.WidgetHost"),
                                                       QStringLiteral("/app/tirak/WidgetHost"),
                                                       QStringLiteral("app.tirak.WidgetHost"),
                                                       QStringLiteral("ReloadAllTimelines"));
    // By default a call may make the bus start the service it is addressed to; a host that is not
    // running has no timelines to reload.
    call.setAutoStartService(false);
    bus.asyncCall(call);
}

// An empty `reloadWidgets` is replaced by the call on the session bus, so the member can be called
// without a check. `defaults` is kept as a reference and must outlive the controls.
AppearanceControls::AppearanceControls(bool persian, Preferences& defaults, std::function<void()> reloadWidgets,
                                       QWidget* parent)
    : QWidget(parent)
    , persian_(persian)
    , defaults_(defaults)
    , reloadWidgets_(reloadWidgets ? std::move(reloadWidgets) : std::function<void()>(&reloadAllWidgetTimelines))
{
    setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(QLocale(persian ? QStringLiteral("fa_IR") : QStringLiteral("en_US")));
    auto* outer = new QVBoxLayout(this);
    auto* header = new QLabel(persian ? QStringLiteral("ظاهر") : QStringLiteral("Appearance"));
    header->setTextFormat(Qt::PlainText);
    header->setFont(TirakFonts::font(TextStyle::headline, persian));
    outer->addWidget(header);

    auto* form = new QFormLayout;
    // Leading means left in English and right in Persian, following the layout direction set
    // above.
    form->setLabelAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    outer->addLayout(form);

    colorMode_ = new QComboBox;
    colorMode_->setObjectName(QStringLiteral("appearance.colorMode"));
    // The translated title is shown, while the raw value rides along as item data and is what gets
    // stored, so a preference does not depend on the language. load() selects by the enum's
    // number, so allCases() must list the modes in that numeric order.
    for (const TirakColorMode mode : TirakColorMode::allCases())
        colorMode_->addItem(qt(mode.title(persian)), qt(mode.rawValue()));
    form->addRow(labelWithSymbol(persian ? QStringLiteral("حالت نمایش") : QStringLiteral("Color mode"),
                                 "symbol-circle.lefthalf.filled", persian),
                 colorMode_);

    theme_ = new QComboBox;
    theme_->setObjectName(QStringLiteral("appearance.theme"));
    // The same rule of order holds for the themes.
    for (const TirakTheme theme : TirakTheme::allCases())
        theme_->addItem(qt(theme.title(persian)), qt(theme.rawValue()));
    form->addRow(labelWithSymbol(persian ? QStringLiteral("تم پس\u200cزمینه") : QStringLiteral("Background theme"),
                                 "symbol-photo.on.rectangle", persian),
                 theme_);

    // Adds each box to the outer layout as it is made, so the order of the calls below is the
    // order on screen, beneath the form.
    const auto makeSwitch = [&](const QString& text, const char* name) {
        auto* box = new QCheckBox(text);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(TirakFonts::font(TextStyle::body, persian));
        outer->addWidget(box);
        return box;
    };
    simpleApp_ = makeSwitch(persian ? QStringLiteral("ظاهر سادهٔ برنامه") : QStringLiteral("Simple app appearance"),
                            "appearance.simpleApp");
    simplePriceCards_ = makeSwitch(persian ? QStringLiteral("ظاهر سادهٔ کارت\u200cهای قیمت")
                                           : QStringLiteral("Simple price cards"),
                                   "appearance.simplePriceCards");
    simpleWidgets_ = makeSwitch(persian ? QStringLiteral("ظاهر سادهٔ ویجت\u200cها")
                                        : QStringLiteral("Simple widget appearance"),
                                "appearance.simpleWidgets");
    outer->addStretch(1);
    for (auto* combo : {colorMode_, theme_})
        combo->setFont(TirakFonts::font(TextStyle::body, persian));

    load();

    // Every change is written at once; the first showing of the values is no change.
    connect(colorMode_, &QComboBox::currentIndexChanged, this, [this] {
        // Colour mode, the app switch and the price card switch are only written; they ask for no
        // widget reload.
        store(TirakAppearance::colorModeKey, colorMode_->currentData().toString().toStdString());
    });
    connect(theme_, &QComboBox::currentIndexChanged, this, [this] {
        // Set before the write. If the write is refused, load() sets both the choice and this
        // description back to the stored theme.
        theme_->setAccessibleDescription(theme_->currentText());
        if (store(TirakAppearance::themeKey, theme_->currentData().toString().toStdString())) reloadWidgets_();
    });
    connect(simpleApp_, &QCheckBox::toggled, this,
            [this](bool on) { store(TirakAppearance::simpleAppKey, on); });
    connect(simplePriceCards_, &QCheckBox::toggled, this,
            [this](bool on) { store(TirakAppearance::simplePriceCardsKey, on); });
    connect(simpleWidgets_, &QCheckBox::toggled, this, [this](bool on) {
        // A refused write changed nothing the widgets could show, so there is no reload then.
        if (store(TirakAppearance::simpleWidgetsKey, on)) reloadWidgets_();
    });
}

QString AppearanceControls::writeRefusedText(bool persian)
{
    return persian ? QStringLiteral("تنظیم ظاهر ذخیره نشد.") : QStringLiteral("The appearance setting could not be saved.");
}

bool AppearanceControls::store(std::string_view key, const PreferenceValue& value)
{
    // `set` hands back a failure, or nothing when the value was written.
    const auto failure = defaults_.set(std::string(key), value);
    if (!failure) return true;
    // The controls show what is stored, which the refused write left as it was.
    const QSignalBlocker colorMode(colorMode_);
    // Without the blockers, putting the old value back would emit the change signals and start
    // another write from inside this one. They last until the function returns, so they still hold
    // while writeRefused() is handled.
    const QSignalBlocker theme(theme_);
    const QSignalBlocker simpleApp(simpleApp_);
    const QSignalBlocker simplePriceCards(simplePriceCards_);
    const QSignalBlocker simpleWidgets(simpleWidgets_);
    load();
    // Sent after load(), so a receiver that looks at the controls finds the stored values. The
    // signal is the section's own and is not held back by the blockers on its controls.
    Q_EMIT writeRefused(QString::fromStdString(failure->message));
    return false;
}

// Blocks no signals itself. The constructor calls it before connecting and store() calls it under
// blockers; any other caller must block them too, or each control that changes would write its
// value back.
void AppearanceControls::load()
{
    // The enum's number serves as the index, so the first mode, number 0, selects the first item.
    colorMode_->setCurrentIndex(int(TirakAppearance::colorMode(defaults_)));
    theme_->setCurrentIndex(int(TirakAppearance::theme(defaults_)));
    theme_->setAccessibleDescription(theme_->currentText());
    simpleApp_->setChecked(TirakAppearance::simpleApp(defaults_));
    simplePriceCards_->setChecked(TirakAppearance::simplePriceCards(defaults_));
    simpleWidgets_->setChecked(TirakAppearance::simpleWidgets(defaults_));
}

} // namespace tirak
