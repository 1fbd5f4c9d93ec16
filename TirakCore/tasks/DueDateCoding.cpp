/*
 * Converts an optional due day to JSON text and back; encoding passes an absent day through as no
 * value, while decoding needs a day and throws TaskStoreError for text it cannot turn into one.
 */
#include "TirakCore/tasks/DueDateCoding.h"

#include "TirakCore/tasks/TaskStoreError.h"

namespace tirak {

std::optional<std::string> encodeDueDate(const std::optional<CivilDay>& day)
{
    if (!day) return std::nullopt;
    return dumpJson(day->toJson());
}

CivilDay decodeDueDate(std::string_view text)
{
    const auto json = parseJson(text);
    if (!json) throw TaskStoreError(TaskStoreError::Kind::dueDate, "A stored due day is not JSON.");
    auto decoded = CivilDay::fromJson(*json);
    if (auto* error = std::get_if<CivilDay::DecodingError>(&decoded))
        throw TaskStoreError(TaskStoreError::Kind::dueDate, error->message);
    return std::get<CivilDay>(decoded);
}

} // namespace tirak
