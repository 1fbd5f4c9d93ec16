#pragma once

// The errors of the task store. Their texts are English only; both languages
// show them unchanged.

#include <stdexcept>
#include <string>

namespace tirak {

class TaskStoreError : public std::runtime_error {
public:
    enum class Kind {
        database,    // SQLite's own message, or "Cannot open the task board."
        emptyTitle,  // "Enter a task title."
        missing,     // "This task was removed."
        invalidData, // "A stored task could not be read."
        fileSystem,  // the folder of the database could not be made; the system's message
        dueDate,     // a stored due day did not decode; the decoder's message
    };

    TaskStoreError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    static TaskStoreError database(const std::string& message) { return {Kind::database, message}; }
    static TaskStoreError emptyTitle() { return {Kind::emptyTitle, "Enter a task title."}; }
    static TaskStoreError missing() { return {Kind::missing, "This task was removed."}; }
    static TaskStoreError invalidData() { return {Kind::invalidData, "A stored task could not be read."}; }

    Kind kind() const { return kind_; }
    std::string message() const { return what(); }

private:
    Kind kind_;
};

} // namespace tirak
