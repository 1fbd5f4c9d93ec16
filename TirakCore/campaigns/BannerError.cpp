/*
 * Turns verdicts and errors into short text for streams, with the message in brackets when there
 * is one.
 */
#include "TirakCore/campaigns/BannerError.h"

#include <ostream>

namespace tirak {

std::string_view toString(BannerFailure failure)
{
    switch (failure) {
    case BannerFailure::invalid: return "invalid";
    case BannerFailure::inactive: return "inactive";
    case BannerFailure::retryable: return "retryable";
    }
    // Reached only when the value is none of the enumerators, for example after a cast from an
    // integer.
    return "invalid";
}

std::ostream& operator<<(std::ostream& out, BannerFailure failure)
{
    return out << toString(failure);
}

std::ostream& operator<<(std::ostream& out, const BannerError& error)
{
    switch (error.kind) {
    // The verdict is printed only for this kind; in the others that field is just a filler.
    case BannerError::Kind::failure: out << error.failure; break;
    case BannerError::Kind::transport: out << "transport: " << error.cause; break;
    case BannerError::Kind::decoding: out << "decoding"; break;
    case BannerError::Kind::cancelled: out << "cancelled"; break;
    case BannerError::Kind::unavailable: out << "unavailable"; break;
    }
    if (!error.message.empty()) out << " (" << error.message << ')';
    return out;
}

} // namespace tirak
