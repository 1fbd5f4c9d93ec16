/*
 * Turns a press on a widget into a change of the task board or of the price rotation. Each intent
 * packs its fields into the parameters of a `WidgetIntent`, and `from` reads them back under the
 * same keys, so a key renamed in one place must be renamed in the other. `from` checks little:
 * values that make no sense are turned away in `perform`, which logs or ignores them and still
 * reports success.
 */
#include "TirakWidgets/intents/WidgetIntents.h"

#include "TirakCore/tasks/TaskColumn.h"
#include "TirakCore/widgetkit/TirakWidgetKind.h"

#include <QJsonArray>
#include <QLoggingCategory>

#include <exception>

namespace tirak::widgets {

namespace {

Q_LOGGING_CATEGORY(intentLog, "tirak.widgets.intents")

QString kindText(std::string_view kind) { return QString::fromUtf8(kind.data(), static_cast<qsizetype>(kind.size())); }

} // namespace

AdvanceTask::AdvanceTask(const BoardTask& card)
    : task(QString::fromStdString(card.id.toString()))
    , currentStage(QString::fromUtf8(rawValue(card.column).data()))
{
}

AdvanceTask AdvanceTask::from(const WidgetIntent& intent)
{
    AdvanceTask advance;
    advance.task = intent.parameters.value(QStringLiteral("task")).toString();
    advance.currentStage = intent.parameters.value(QStringLiteral("currentStage")).toString();
    return advance;
}

WidgetIntent AdvanceTask::intent() const
{
    return {name, {{QStringLiteral("task"), task}, {QStringLiteral("currentStage"), currentStage}}};
}

IntentResult AdvanceTask::perform(const WidgetWorld& world) const
{
    // Spaces around the id are dropped before parsing, and the log gets at most 64 characters of a
    // bad one.
    const auto id = Uuid::fromString(task.trimmed().toStdString());
    if (!id) {
        qCWarning(intentLog) << "advance ignored: not a task id:" << task.left(64);
        return {};
    }
    const auto column = taskColumnFromRaw(currentStage.toStdString());
    // An empty optional differs from both values, so an unknown stage is turned away together with
    // `done`, and `*column` below has a value.
    if (column != TaskColumn::todo && column != TaskColumn::inProgress) {
        qCWarning(intentLog) << "advance ignored: stage cannot move on:" << currentStage.left(32);
        return {};
    }
    try {
        world.advanceTask(*id, *column);
    } catch (const std::exception& error) {
        return {false, QString::fromUtf8(error.what())};
    } catch (...) {
        return {false, QStringLiteral("the task board could not be written")};
    }
    // Reached only when the write did not throw, so the widgets reload after the board has
    // changed.
    world.reloadKind(kindText(TirakWidgetKind::board));
    world.reloadKind(kindText(TirakWidgetKind::calendar));
    return {};
}

NextWidgetPrice::NextWidgetPrice(const TirakEntry& entry)
    : current(QString::fromStdString(entry.instrument.id()))
{
    for (const auto& instrument : entry.selectedPrices) prices << QString::fromStdString(instrument.id());
}

NextWidgetPrice NextWidgetPrice::from(const WidgetIntent& intent)
{
    NextWidgetPrice next;
    // A missing or non-array parameter gives an empty list, which `perform` treats as nothing to
    // do.
    for (const auto& id : intent.parameters.value(QStringLiteral("prices")).toArray())
        if (id.isString()) next.prices << id.toString();
    next.current = intent.parameters.value(QStringLiteral("current")).toString();
    return next;
}

WidgetIntent NextWidgetPrice::intent() const
{
    return {name, {{QStringLiteral("prices"), QJsonArray::fromStringList(prices)}, {QStringLiteral("current"), current}}};
}

IntentResult NextWidgetPrice::perform(PriceRotationStore& store) const
{
    std::vector<MarketInstrument> items;
    // Ids that do not parse are skipped; the rotation moves on among the rest.
    for (const auto& id : prices)
        if (const auto instrument = MarketInstrument::fromID(id.toStdString())) items.push_back(*instrument);
    const auto shown = MarketInstrument::fromID(current.toStdString());
    // An empty list fails this test too, so `advance` gets at least one item and a shown price
    // that is among them.
    if (!shown || std::find(items.begin(), items.end(), *shown) == items.end()) return {};
    store.advance(items, *shown);
    return {};
}

} // namespace tirak::widgets
