/*
 * Turns an instrument and its displayed quote into the short English or Persian captions around a
 * price, and into the colour of its movement. The captions for change, time and status are chains
 * of early returns, so the order of their tests decides which wording wins when a quote meets
 * several conditions. Nothing is remembered between calls; flags, source and times are taken as
 * they stand in the MarketPriceDisplay.
 */
#include "TirakCore/views/prices/PriceLabels.h"

#include "TirakCore/rates/MarketTime.h"
#include "TirakCore/views/kit/TirakColors.h"

#include <memory>

namespace tirak {

namespace {

QString pick(bool fa, const char* en, const char* persian)
{
    return fa ? QString::fromUtf8(persian) : QString::fromUtf8(en);
}

} // namespace

QString marketUnit(const MarketInstrument& item, bool fa)
{
    switch (item.kind()) {
    case MarketInstrument::Kind::fiat:
    case MarketInstrument::Kind::crypto:
        return QString::fromStdString(item.id());
    case MarketInstrument::Kind::metal:
        switch (*item.asMetal()) {
        case MetalAsset::gold18k: return pick(fa, "Per gram", "هر گرم");
        case MetalAsset::emami:
        case MetalAsset::halfCoin:
        case MetalAsset::quarterCoin: return pick(fa, "Per coin", "هر قطعه");
        case MetalAsset::worldOunce: return pick(fa, "Indicative price per troy ounce", "نرخ مرجع هر اونس تروا");
        }
        break;
    case MarketInstrument::Kind::listed: {
        const ListedInstrument& listed = *item.asListed();
        // The label is a string view, which need not end in a null, so its length is passed along.
        const std::string_view unit = listed.unit.label(fa);
        return QString::fromStdString(listed.symbol) + QStringLiteral(" \u00B7 ")
               + QString::fromUtf8(unit.data(), qsizetype(unit.size()));
    }
    }
    // Reached by a metal asset that no inner case names; the caller then gets an empty unit.
    return {};
}

QString marketChangeLabel(const MarketInstrument& item, const MarketPriceDisplay& quote, bool fa)
{
    const ListedInstrument* listed = item.asListed();
    // The source is tested before the kind, so a currency quoted by nerkhAra reads as a 24-hour
    // change, while one from nerkhsanj falls through to the previous trading day.
    if ((listed && listed->group == ListedGroup::commodity) || quote.localSource == LocalRateSource::nerkhAra)
        return pick(fa, "24-hour change", "تغییر ۲۴ ساعته");
    if (item.kind() == MarketInstrument::Kind::crypto)
        return pick(fa, "Change since previous quote", "تغییر از نرخ قبلی");
    return pick(fa, "Change from previous trading day", "تغییر نسبت به روز معاملاتی قبل");
}

QString marketTimeLabel(const MarketInstrument& item, const MarketPriceDisplay& quote, bool fa)
{
    // A quote without a time of day is settled first, since the wordings below name a time.
    if (!quote.hasQuoteTime) return pick(fa, "Closing date", "تاریخ نرخ پایانی");
    if (quote.isPublicationTime) return pick(fa, "Bulletin published (Tehran)", "زمان انتشار نرخ\u200cها (تهران)");
    if (quote.localSource == LocalRateSource::nerkhAra)
        return pick(fa, "Market reading (Tehran)", "زمان مشاهدهٔ بازار (تهران)");
    if (item.kind() == MarketInstrument::Kind::crypto) return pick(fa, "Quote time", "زمان نرخ");
    if (item.kind() == MarketInstrument::Kind::listed) return pick(fa, "Quote time (Tehran)", "زمان نرخ (تهران)");
    if (item.asMetal() == MetalAsset::worldOunce && quote.usesSpotTimestamp)
        return pick(fa, "Spot quote time (Tehran)", "زمان نرخ جهانی (تهران)");
    return pick(fa, "Board time (Tehran)", "زمان انتشار تابلو (تهران)");
}

QString marketQuoteStatus(const MarketInstrument& item, const MarketPriceDisplay& quote,
                          std::optional<Date> checkedAt, bool fa)
{
    if (!quote.asOf) return pick(fa, "No quote available.", "نرخی در دسترس نیست.");
    if (item.asMetal() == MetalAsset::worldOunce && !quote.usesSpotTimestamp)
        return pick(fa, "The Tehran board does not publish a separate time for its ounce price.",
                    "این نرخ از تابلوی تهران است. تابلو برای اونس زمان جداگانه\u200cای اعلام نمی\u200cکند.");
    // Tested before the ages, so a carried-over price is explained as saved even when it was fresh
    // at the check.
    if (quote.cachedOnly)
        return pick(fa, "Showing the saved price. The last check returned no newer usable quote.",
                    "قیمت ذخیره\u200cشده را می\u200cبینید. در آخرین بررسی نرخ معتبر تازه\u200cتری نرسید.");
    // A quote still fresh at the last check (even one checked before its own
    // time) has only aged since.
    if (checkedAt && quote.hasQuoteTime && *checkedAt - *quote.asOf <= std::chrono::seconds(360))
        return pick(fa, "This quote has aged since the last check.", "از زمان آخرین بررسی، این نرخ قدیمی شده است.");
    // A quote 3980 seconds old at the check lands here; one 40 seconds old then is within the 360
    // of the test above. A quote without a time of day, or with no known check, lands here too.
    return pick(fa, "The last check found no newer published quote.", "در آخرین بررسی، نرخ جدیدتری منتشر نشده بود.");
}

QString marketQuoteDate(const MarketInstrument& item, Date date, bool withTime, bool fa)
{
    if (item.kind() != MarketInstrument::Kind::crypto)
        return QString::fromStdString(marketQuoteTime(date, withTime, fa));
    // Crypto trades around the clock: its times are the user's, in the zone
    // the desktop is set to now.
    const std::unique_ptr<icu::TimeZone> local(icu::TimeZone::detectHostTimeZone());
    // detectHostTimeZone hands over a new zone object, which the unique_ptr frees after the text
    // is made.
    return QString::fromStdString(marketQuoteTime(date, withTime, fa, *local));
}

QColor marketMovementColor(const MarketPriceDisplay& quote, bool dark)
{
    return quote.movementColor ? TirakColors::resolve(*quote.movementColor, dark) : TirakColors::muted(dark);
}

} // namespace tirak
