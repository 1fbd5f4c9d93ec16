/*
 * Turns HTTP error kinds and errors into text: both stream operators end in toString, so a timeout
 * prints as "timedOut: " and its message.
 */
#include "TirakCore/platform/HttpClient.h"

#include <ostream>

namespace tirak {

std::string_view toString(HttpErrorKind kind)
{
    switch (kind) {
    case HttpErrorKind::invalidURL: return "invalidURL";
    case HttpErrorKind::notAllowed: return "notAllowed";
    case HttpErrorKind::timedOut: return "timedOut";
    case HttpErrorKind::cancelled: return "cancelled";
    case HttpErrorKind::tooLarge: return "tooLarge";
    case HttpErrorKind::network: return "network";
    }
    // Reached only by a value that names no enumerator, such as one cast from an integer.
    return "unknown";
}

std::ostream& operator<<(std::ostream& out, HttpErrorKind kind)
{
    return out << toString(kind);
}

std::ostream& operator<<(std::ostream& out, const HttpError& error)
{
    return out << error.kind << ": " << error.message;
}

} // namespace tirak
