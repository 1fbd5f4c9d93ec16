/*
 * Each overridden call keeps its arguments as a record at the end of the matching public vector
 * and returns without answering. The test then finds the record by call order and runs the stored
 * `done` itself, with the result it wants and as late as it wants. The kept stop token shows
 * whether the caller has asked to stop in the meantime. Records stay in place after being
 * answered, so the vector sizes count the calls made.
 */
#pragma once

// A banner backend that records every call and answers only when the test says.

#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakApp/campaigns/BannerSlotBackend.h"
#include "TirakCore/testing/ImageFixtures.h"

#include <vector>

namespace tirak::testing {

class FakeBannerBackend final : public BannerSlotBackend {
public:
    struct Serve {
        BannerPlacement placement;
        std::stop_token stop;
        std::function<void(BannerResult<std::optional<BannerOffer>>)> done;
    };
    struct Art {
        BannerOffer offer;
        std::stop_token stop;
        std::function<void(std::shared_ptr<const BannerArtwork>)> done;
    };
    struct Impression {
        BannerOffer offer;
        std::stop_token stop;
        std::function<void(bool)> done;
    };
    struct Follow {
        BannerOffer offer;
        Present present;
        std::stop_token stop;
        std::function<void(bool)> done;
    };

    void serve(BannerPlacement placement, std::stop_token stop,
               std::function<void(BannerResult<std::optional<BannerOffer>>)> done) override
    {
        serves.push_back({placement, stop, std::move(done)});
    }
    void artwork(const BannerOffer& offer, std::stop_token stop,
                 std::function<void(std::shared_ptr<const BannerArtwork>)> done) override
    {
        artworks.push_back({offer, stop, std::move(done)});
    }
    void impression(const BannerOffer& offer, std::stop_token stop, std::function<void(bool)> done) override
    {
        impressions.push_back({offer, stop, std::move(done)});
    }
    void follow(const BannerOffer& offer, Present present, std::stop_token stop, std::function<void(bool)> done) override
    {
        follows.push_back({offer, std::move(present), stop, std::move(done)});
    }

    static std::shared_ptr<const BannerArtwork> picture()
    {
        // Built on the first call and shared afterwards, so every caller holds the same pointer.
        static const auto art = BannerArtwork::fromBytes(QByteArray::fromStdString(pngBytes(60, 10)));
        return art;
    }

    // Another call of the same kind may reallocate its vector: move `done` out of the record
    // before running it if the answer can lead to a new request.
    std::vector<Serve> serves;
    std::vector<Art> artworks;
    std::vector<Impression> impressions;
    std::vector<Follow> follows;
};

} // namespace tirak::testing
