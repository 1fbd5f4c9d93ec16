/*
 * Looks up Persian texts in two fixed tables keyed by the English text, one for the gallery and
 * one for configuration forms. The gallery lookup picks the language itself, from the stored
 * choice or else the system's, while the configuration lookup is told by its caller. Both fall
 * back to the key, so a missing translation shows English rather than nothing.
 */
#include "TirakWidgets/catalog/WidgetTexts.h"

#include "TirakWidgets/timelines/WidgetWorld.h"

#include <QHash>

namespace tirak::widgets {

namespace {

// The key has to match the name or description a kind passes letter for letter. Rewording an
// English text without changing its key here silently turns that text back to English.
const QHash<QString, QString>& persianGallery()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("Lomarin! Calendar"), QStringLiteral("تقویم لومارین!")},
        {QStringLiteral("See this week or month in the Persian calendar, with your agenda in larger sizes."),
         QStringLiteral("این هفته یا این ماه را در تقویم خورشیدی ببینید، و در اندازه\u200cهای بزرگ\u200cتر برنامه\u200cهایتان را.")},
        {QStringLiteral("Single Price"), QStringLiteral("تک\u200cقیمت")},
        {QStringLiteral("Follow one currency, cryptocurrency, gold or coin price."),
         QStringLiteral("قیمت یک ارز، رمزارز، طلا یا سکه را دنبال کنید.")},
        {QStringLiteral("Market Prices"), QStringLiteral("قیمت\u200cهای بازار")},
        {QStringLiteral("Three market prices you choose for this widget."),
         QStringLiteral("سه قیمت بازار که برای این ویجت انتخاب می\u200cکنید.")},
        {QStringLiteral("Calendar and Markets"), QStringLiteral("تقویم و بازار")},
        {QStringLiteral("The Persian month and three market prices you choose."),
         QStringLiteral("ماه خورشیدی و سه قیمت بازار به انتخاب شما.")},
        {QStringLiteral("Task Board"), QStringLiteral("تخته کارها")},
        {QStringLiteral("See your tasks and move them to the next stage."),
         QStringLiteral("کارهایتان را ببینید و به مرحلهٔ بعد ببرید.")},
        {QStringLiteral("Digital Clock & Prices"), QStringLiteral("ساعت دیجیتال و قیمت\u200cها")},
        {QStringLiteral("Analog Clock & Prices"), QStringLiteral("ساعت عقربه\u200cای و قیمت\u200cها")},
        {QStringLiteral("Your device time and one to three market prices."),
         QStringLiteral("ساعت دستگاه شما و یک تا سه قیمت بازار.")},
        {QStringLiteral("Price List"), QStringLiteral("فهرست قیمت")},
        {QStringLiteral("Three prices over rotating artwork from your Lomarin theme."),
         QStringLiteral("سه قیمت روی تصویرهای چرخان پوستهٔ لومارین شما.")},
        {QStringLiteral("Rotating Prices"), QStringLiteral("قیمت\u200cهای چرخان")},
        {QStringLiteral("Cycle through three to five prices, or tap the arrow to advance."),
         QStringLiteral("سه تا پنج قیمت را به نوبت ببینید، یا با پیکان به قیمت بعدی بروید.")},
    };
    return table;
}

// Kept apart from the gallery's table because the two are chosen by different rules; a text used
// in both places needs an entry in each.
const QHash<QString, QString>& persianConfiguration()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("Appearance"), QStringLiteral("ظاهر")},
        {QStringLiteral("Background style"), QStringLiteral("سبک پس\u200cزمینه")},
        {QStringLiteral("Follow Device"), QStringLiteral("پیروی از دستگاه")},
        {QStringLiteral("Light"), QStringLiteral("روشن")},
        {QStringLiteral("Dark"), QStringLiteral("تیره")},
        {QStringLiteral("Follow App"), QStringLiteral("مانند برنامه")},
        {QStringLiteral("Illustrated"), QStringLiteral("تصویری")},
        {QStringLiteral("Simple"), QStringLiteral("ساده")},
        {QStringLiteral("Widget appearance"), QStringLiteral("ظاهر ویجت")},
        {QStringLiteral("Choose a price"), QStringLiteral("انتخاب قیمت")},
        {QStringLiteral("Market instrument"), QStringLiteral("دارایی بازار")},
        {QStringLiteral("Choose three prices"), QStringLiteral("انتخاب سه قیمت")},
        {QStringLiteral("First price"), QStringLiteral("قیمت اول")},
        {QStringLiteral("Second price"), QStringLiteral("قیمت دوم")},
        {QStringLiteral("Third price"), QStringLiteral("قیمت سوم")},
        {QStringLiteral("Fourth price"), QStringLiteral("قیمت چهارم")},
        {QStringLiteral("Fifth price"), QStringLiteral("قیمت پنجم")},
        {QStringLiteral("Choose clock prices"), QStringLiteral("انتخاب قیمت\u200cهای ساعت")},
        {QStringLiteral("Prices"), QStringLiteral("قیمت\u200cها")},
        {QStringLiteral("Choose rotating prices"), QStringLiteral("انتخاب قیمت\u200cهای چرخان")},
    };
    return table;
}

} // namespace

QString widgetGalleryText(const QString& key, const std::optional<QString>& chosen, const QString& systemLanguage)
{
    // A stored choice wins over the system: with "en" stored on a "fa" system the English key
    // comes back.
    const QString language = chosen.value_or(systemLanguage);
    if (language == QStringLiteral("fa")) return persianGallery().value(key, key);
    return key;
}

QString widgetGalleryText(const WidgetWorld& world, const QString& key)
{
    // The world's systemLanguage is a callable that may be unset. Without it the stored choice
    // alone can bring Persian, and otherwise the key is shown.
    return widgetGalleryText(key, world.chosenLanguage(), world.systemLanguage ? world.systemLanguage() : QString());
}

// The language is the caller's decision; no preference is read here.
QString configurationText(const QString& key, bool persian)
{
    return persian ? persianConfiguration().value(key, key) : key;
}

} // namespace tirak::widgets
