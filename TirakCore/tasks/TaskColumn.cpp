/*
 * Looks up a lane's stored text and titles in one table, and steps from one lane to the next.
 */
#include "TirakCore/tasks/TaskColumn.h"

namespace tirak {

namespace {

struct ColumnRow {
    TaskColumn column;
    std::string_view raw;
    std::string_view persian;
    std::string_view english;
};

// Entries must keep the order of the enum's values, since row() uses the value as an index: done
// is 2 and finds the third entry.
constexpr std::array<ColumnRow, 3> columnTable{{
    {TaskColumn::todo, "todo", "برای انجام", "To Do"},
    {TaskColumn::inProgress, "inProgress", "در حال انجام", "In Progress"},
    {TaskColumn::done, "done", "انجام\u200cشده", "Done"},
}};

const ColumnRow& row(TaskColumn column) { return columnTable[static_cast<size_t>(column)]; }

} // namespace

std::string_view rawValue(TaskColumn column) { return row(column).raw; }

std::optional<TaskColumn> taskColumnFromRaw(std::string_view raw)
{
    // The match is exact: "done" finds its lane, "Done" or an empty text finds none.
    for (const auto& entry : columnTable)
        if (entry.raw == raw) return entry.column;
    return std::nullopt;
}

std::string_view title(TaskColumn column, bool persian)
{
    return persian ? row(column).persian : row(column).english;
}

std::optional<TaskColumn> next(TaskColumn column)
{
    switch (column) {
    case TaskColumn::todo: return TaskColumn::inProgress;
    case TaskColumn::inProgress: return TaskColumn::done;
    case TaskColumn::done: return std::nullopt;
    }
    // Reached only by a value outside the three lanes, such as one made by a cast.
    return std::nullopt;
}

} // namespace tirak
