#pragma once

// Why the holdings could not be read or written.

#include <stdexcept>
#include <string>

namespace tirak {

class PortfolioStorageError : public std::runtime_error {
public:
    enum class Kind {
        amount,   // the quantity is not acceptable for the instrument
        document, // the file has another version, or holds an invalid position
        decoding, // the file is not a holdings document (bad JSON, a key missing)
        file,     // the folder or the file could not be read or written
    };

    PortfolioStorageError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    static PortfolioStorageError amount() { return {Kind::amount, "The quantity is not acceptable for the instrument."}; }
    static PortfolioStorageError document() { return {Kind::document, "The holdings file is not a valid document."}; }

    Kind kind() const { return kind_; }
    std::string message() const { return what(); }

private:
    Kind kind_;
};

} // namespace tirak
