#pragma once

// What a view last drew, kept as the inputs of the drawing: most changes
// that reach a view leave them as they were, and then nothing is drawn again.

#include <optional>
#include <utility>

namespace tirak {

template <class Inputs>
class LastDrawn {
public:
    // Whether `now` differs from the inputs last drawn; they become `now`.
    bool changes(Inputs now)
    {
        if (last_ && *last_ == now)
            return false;
        last_ = std::move(now);
        return true;
    }
    // The next change draws whatever its inputs.
    void forget() { last_.reset(); }
    const std::optional<Inputs>& last() const { return last_; }

private:
    std::optional<Inputs> last_;
};

} // namespace tirak
