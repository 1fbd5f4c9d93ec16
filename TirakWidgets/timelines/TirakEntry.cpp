#include "TirakWidgets/timelines/TirakEntry.h"

#include "TirakCore/market/MarketFavorites.h"
#include "TirakWidgets/timelines/WidgetWorld.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

namespace tirak::widgets {

namespace {

// 10:00 today in the zone; a skipped hour moves forward, a zone Qt cannot
// read gives `fallback`.
Date tenOClock(const CivilDay& day, const TimeZoneID& zone, Date fallback)
{
    const auto gregorian = day.gregorian();
    const QDate date(static_cast<int>(gregorian.year), static_cast<int>(gregorian.month),
                     static_cast<int>(gregorian.day));
    const QTimeZone qtZone(QByteArray::fromStdString(zone.id));
    const QDateTime at(date, QTime(10, 0), qtZone.isValid() ? qtZone : QTimeZone::utc());
    if (!at.isValid()) return fallback;
    return Date(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
}

} // namespace

TirakEntry::TirakEntry(Date date, CivilDay day)
    : when(date)
    , day(day)
    , market(MarketSnapshot::empty())
    , fiat(FiatSnapshot::empty())
    , favorites(MarketFavorites::initial().items)
    , selectedPrices({MarketInstrument::fiat(FiatCurrency::usd), MarketInstrument::fiat(FiatCurrency::eur),
                      MarketInstrument::fiat(FiatCurrency::aed)})
    , instrument(MarketInstrument::crypto(CryptoAsset::usdt))
{
}

TirakEntry TirakEntry::starting(const WidgetWorld& world, Date date)
{
    TirakEntry entry(date, world.dayOf(date));
    entry.persian = world.isPersian();
    entry.favorites = world.favorites();
    return entry;
}

TirakEntry TirakEntry::sample(const WidgetWorld& world, const MarketInstrument& instrument)
{
    const Date now = world.now();
    const TimeZoneID zone = world.zone();
    TirakEntry entry = starting(world, now);
    entry.market = MarketSnapshot::preview(now);
    entry.fiat = FiatSnapshot::preview(now);
    entry.instrument = instrument;
    const bool fa = entry.persian;

    const Date start = tenOClock(entry.day, zone, now);
    entry.events.emplace_back("gallery-event", fa ? "جلسهٔ طراحی" : "Design review", start, start + std::chrono::seconds(1800),
                              false, "177C70", std::nullopt, zone);

    const auto card = [&](const char* english, const char* persian, TaskColumn column, std::optional<CivilDay> due) {
        BoardTask task;
        task.id = Uuid::random();
        task.title = fa ? persian : english;
        task.column = column;
        task.dueDate = due;
        task.position = 0;
        entry.cards.push_back(std::move(task));
    };
    card("Prepare weekly report", "آماده\u200cکردن گزارش هفتگی", TaskColumn::inProgress, std::nullopt);
    card("Plan the weekend", "برنامه\u200cریزی سفر", TaskColumn::todo, entry.day);
    card("Book tickets", "رزرو بلیت", TaskColumn::done, std::nullopt);
    return entry;
}

TirakEntry TirakEntry::at(const WidgetWorld& world, Date date) const
{
    TirakEntry copy = *this;
    copy.when = date;
    copy.day = world.dayOf(date);
    return copy;
}

} // namespace tirak::widgets
