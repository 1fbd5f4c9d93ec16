/*
 * Turns a board task into keyed JSON and back, and prints tasks and columns to a stream. Writing
 * leaves out an absent due day and reading accepts that gap, so a task without one survives the
 * round trip. Any other missing or unreadable member rejects the whole task.
 */
#include "TirakCore/tasks/BoardTask.h"

#include <ostream>

namespace tirak {

Json BoardTask::toJson() const
{
    Json json = Json::object();
    json["id"] = id.toString();
    json["title"] = title;
    json["column"] = std::string(rawValue(column));
    if (dueDate) json["dueDate"] = dueDate->toJson();
    json["position"] = jsonNumber(position);
    return json;
}

std::optional<BoardTask> BoardTask::fromJson(const Json& json)
{
    const auto idText = stringValue(member(json, "id"));
    const auto id = idText ? Uuid::fromString(*idText) : std::nullopt;
    const auto title = stringValue(member(json, "title"));
    const auto columnText = stringValue(member(json, "column"));
    const auto column = columnText ? taskColumnFromRaw(*columnText) : std::nullopt;
    const auto position = int64Value(member(json, "position"));
    // These test whether a value was read, not the value itself, so position 0, the first place in
    // a lane, is accepted.
    if (!id || !title || !column || !position) return std::nullopt;
    BoardTask task{*id, *title, *column, std::nullopt, *position};
    // A due day that is present but unreadable rejects the task, so that a damaged date does not
    // pass for no date.
    if (const Json* due = member(json, "dueDate")) {
        const auto decoded = CivilDay::fromJson(*due);
        if (!std::holds_alternative<CivilDay>(decoded)) return std::nullopt;
        task.dueDate = std::get<CivilDay>(decoded);
    }
    return task;
}

std::ostream& operator<<(std::ostream& out, TaskColumn column) { return out << rawValue(column); }

std::ostream& operator<<(std::ostream& out, const BoardTask& task)
{
    out << '{' << task.id << " \"" << task.title << "\" " << task.column << ' ';
    if (task.dueDate)
        out << *task.dueDate;
    else
        out << '-';
    return out << ' ' << task.position << '}';
}

} // namespace tirak
