#pragma once

// One task of the board.

#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/storage/Uuid.h"
#include "TirakCore/tasks/TaskColumn.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace tirak {

struct BoardTask {
    Uuid id;
    std::string title;
    TaskColumn column = TaskColumn::todo;
    std::optional<CivilDay> dueDate;
    std::int64_t position = 0; // 0-based place within its lane

    bool operator==(const BoardTask&) const = default;

    // Keyed coding: "id" (UUID text), "title", "column" (raw value), "dueDate"
    // (the day's coding, only when present) and "position".
    Json toJson() const;
    // None when a member is missing or unreadable, or the due day does not exist.
    static std::optional<BoardTask> fromJson(const Json& json);
};

std::ostream& operator<<(std::ostream& out, const BoardTask& task);
std::ostream& operator<<(std::ostream& out, TaskColumn column);

} // namespace tirak
