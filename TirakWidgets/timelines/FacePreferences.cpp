#include "TirakWidgets/timelines/FacePreferences.h"

#include <algorithm>

namespace tirak::widgets {

SurfacePreferences readSurfacePreferences(const Preferences& defaults)
{
    return {TirakAppearance::theme(defaults), TirakAppearance::simpleWidgets(defaults)};
}

FacePreferences::FacePreferences(std::shared_ptr<Preferences> defaults, Reader read)
    : defaults_(std::move(defaults)), read_(std::move(read))
{
    subscription_ = defaults_->subscribe([this](const std::vector<std::string>& keys) {
        const auto ours = [](const std::string& key) {
            return key == TirakAppearance::themeKey || key == TirakAppearance::simpleWidgetsKey;
        };
        if (std::any_of(keys.begin(), keys.end(), ours)) invalidate();
    });
}

FacePreferences::~FacePreferences() { defaults_->unsubscribe(subscription_); }

SurfacePreferences FacePreferences::current() const
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        if (values_) return *values_;
        generation = generation_;
    }
    // Read without the lock: a read that notices a change calls back into invalidate().
    const SurfacePreferences read = read_(*defaults_);
    std::lock_guard lock(mutex_);
    // A change reported meanwhile may be newer than what was read: read again next time.
    if (generation_ == generation) values_ = read;
    return read;
}

void FacePreferences::invalidate()
{
    std::lock_guard lock(mutex_);
    values_.reset();
    ++generation_;
}

} // namespace tirak::widgets
