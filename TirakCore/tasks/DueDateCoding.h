#pragma once

// The due day as the task table keeps it: NULL, or the compact JSON text of
// the day's coding.

#include "TirakCore/calendar/CivilDay.h"

#include <optional>
#include <string>
#include <string_view>

namespace tirak {

std::optional<std::string> encodeDueDate(const std::optional<CivilDay>& day);

// Throws TaskStoreError (dueDate) with the decoder's message, "Invalid Persian
// civil date." for a day that does not exist.
CivilDay decodeDueDate(std::string_view text);

} // namespace tirak
