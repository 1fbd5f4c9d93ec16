#pragma once

// The three lanes of the task board, in board order.

#include <array>
#include <optional>
#include <string_view>

namespace tirak {

enum class TaskColumn { todo, inProgress, done };

inline constexpr std::array<TaskColumn, 3> allTaskColumns{TaskColumn::todo, TaskColumn::inProgress,
                                                          TaskColumn::done};

// The stored text of a lane: "todo", "inProgress", "done".
std::string_view rawValue(TaskColumn column);
// The lane of a stored text; any other text is no lane.
std::optional<TaskColumn> taskColumnFromRaw(std::string_view raw);

std::string_view title(TaskColumn column, bool persian);

// The lane after this one; none after done.
std::optional<TaskColumn> next(TaskColumn column);

} // namespace tirak
