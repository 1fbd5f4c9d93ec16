/*
 * Builds a widget's quote for an entry and words it for drawing, for speech and for links. The
 * drawn and the spoken secondary line share one placeholder test, so a line left out of the
 * drawing is left out of the speech too. Every text follows the quote's own language flag.
 */
#include "TirakWidgets/faces/quotes/WidgetQuote.h"

#include <QStringList>

#include <array>
#include <string_view>

namespace tirak::widgets {

namespace {

QString pick(bool persian, const char* english, const char* farsi)
{
    return persian ? QString::fromUtf8(farsi) : QString::fromUtf8(english);
}

QString text(const std::string& value) { return QString::fromStdString(value); }

// A secondary line that is only a placeholder ("— toman") is neither drawn nor read.
bool isPlaceholder(const std::optional<std::string>& line)
{
    // An absent line counts as a placeholder, so a false result also means the optional may be
    // dereferenced.
    return !line || QString::fromStdString(*line).startsWith(QChar(0x2014));
}

struct ShortName {
    std::string_view id;
    const char* persian;
};

// Where the compact Persian names are too long for a widget.
constexpr std::array<ShortName, 8> persianShortNames{{
    {"GBP", "پوند"},
    {"RUB", "روبل"},
    {"CAD", "دلار کانادا"},
    {"AUD", "دلار استرالیا"},
    {"CHF", "فرانک"},
    {"INR", "روپیه هند"},
    {"XAG", "اونس نقره"},
    {"BRENT", "نفت برنت"},
}};

} // namespace

WidgetQuote WidgetQuote::of(const TirakEntry& entry, const MarketInstrument& item)
{
    return {item, MarketPriceDisplay::quote(item, entry.market, entry.fiat, entry.when, entry.persian), entry.persian};
}

std::optional<QString> WidgetQuote::shownSecondary() const
{
    if (isPlaceholder(price.secondary)) return std::nullopt;
    return text(*price.secondary);
}

QString WidgetQuote::spoken() const
{
    const QString separator = persian ? QStringLiteral("\u060C ") : QStringLiteral(", ");
    const QString name = text(item.name(persian));
    // Without a quote time the label ends here; amounts, age and change are not looked at.
    if (!available()) return name + separator + unavailableText(persian);

    QStringList parts{name, text(price.accessibilityPrimary())};
    if (price.primaryNote) parts << text(*price.primaryNote);
    const bool hasSecondary = !isPlaceholder(price.secondary);
    if (hasSecondary) {
        // Guarded by the plain secondary text, so accessibilitySecondary() must hold a value
        // whenever that one does.
        const auto& secondary = price.accessibilitySecondary();
        parts << text(*secondary);
    }
    // At most one age note is read. A stale price outranks a stale conversion rate, which matters
    // only when the converted line is read as well.
    if (price.isStale)
        parts << pick(persian, "Delayed price", "نرخ قدیمی");
    else if (hasSecondary && price.secondaryIsStale)
        parts << pick(persian, "Delayed conversion rate", "نرخ تبدیل قدیمی");
    if (price.change) parts << changeBasis(*this) + QLatin1Char(' ') + text(*price.change);
    return parts.join(separator);
}

QString changeBasis(const WidgetQuote& quote)
{
    // The source is tested before the kind, so a crypto price from this source also reads as a
    // 24-hour change.
    if (quote.price.localSource == LocalRateSource::nerkhAra) return pick(quote.persian, "24-hour change", "تغییر ۲۴ ساعته");
    if (quote.item.kind() == MarketInstrument::Kind::crypto)
        return pick(quote.persian, "Change since previous quote", "تغییر از نرخ قبلی");
    return pick(quote.persian, "Change from previous trading day", "تغییر نسبت به روز معاملاتی قبل");
}

QString unavailableText(bool persian) { return pick(persian, "Unavailable", "در دسترس نیست"); }

QString widgetInstrumentName(const MarketInstrument& item, bool persian)
{
    if (persian) {
        const std::string id = item.id();
        // Ids must match exactly; one not in the table, such as "EUR", falls through to the
        // compact name.
        for (const auto& entry : persianShortNames)
            if (entry.id == id) return QString::fromUtf8(entry.persian);
    }
    return text(item.compactName(persian));
}

const QUrl& pricesURL()
{
    static const QUrl url(QStringLiteral("lomarin://prices"));
    return url;
}

QUrl priceURL(const MarketInstrument& item)
{
    // Encoded by hand: QUrl would leave "/" and "%" in a path as they are.
    const QByteArray id = QUrl::toPercentEncoding(QString::fromStdString(item.id()));
    // "A/B #1" becomes "A%2FB%20%231", plain ASCII that fromLatin1 keeps intact; strict parsing
    // then applies none of QUrl's tolerant corrections.
    return QUrl(QStringLiteral("lomarin://prices/") + QString::fromLatin1(id), QUrl::StrictMode);
}

} // namespace tirak::widgets
