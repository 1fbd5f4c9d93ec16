// The campaign banner slot (loading, a campaign banner, the house banner) and
// the support form (being filled in with a check message, and sent).

#include "tools/screenshots/Scene.h"

#include "TirakApp/campaigns/AppCampaignBanner.h"
#include "TirakApp/campaigns/AppSupportForm.h"
#include "TirakApp/campaigns/BannerArtwork.h"
#include "TirakCore/campaigns/SupportForm.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace tirak::screenshots {
namespace {

// A campaign picture as the server might send one.
std::shared_ptr<const BannerArtwork> sampleArtwork()
{
    // A new QImage holds undefined pixels, so the gradient has to cover the whole rectangle before
    // anything translucent is drawn on it.
    QImage image(1440, 240, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 1440, 240);
    fill.setColorAt(0, QColor(0x85, 0x51, 0x00));
    fill.setColorAt(1, QColor(0xFF, 0xA5, 0x0A));
    p.fillRect(image.rect(), fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    // Both circles run past the picture and are cut by its edge: this one spans y from -120 to
    // 240, the next from 140 to 380. With a brush alpha of 40 out of 255 they lighten the gradient
    // by about 16 percent, and more where they overlap. The headline's box ends at x 980, where
    // the second circle begins.
    p.drawEllipse(QPointF(1260, 60), 180, 180);
    p.drawEllipse(QPointF(1100, 260), 120, 120);
    p.setPen(Qt::white);
    p.setFont(TirakFonts::font(96, QFont::Bold, false));
    p.drawText(QRect(80, 20, 900, 130), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Gold week"));
    p.setFont(TirakFonts::font(40, QFont::Medium, false));
    p.drawText(QRect(84, 140, 900, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Live prices of 18k gold and coins"));
    // Painting has to be finished before the image is encoded; the painter would otherwise stay
    // active until the function returns.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The picture goes through PNG bytes in memory because BannerArtwork is built from encoded
    // bytes, not from a QImage.
    image.save(&buffer, "PNG");
    return BannerArtwork::fromBytes(bytes);
}

// Answers at once: an offer with the sample picture, or nothing.
class ImmediateBackend final : public BannerSlotBackend {
public:
    explicit ImmediateBackend(bool offer, std::shared_ptr<Clock> clock) : offer_(offer), clock_(std::move(clock)) {}

    // Calls done before it returns, on either branch, so a request and its answer need no turn of
    // the event loop. The stop token goes unused because nothing is left running that could be
    // stopped.
    void serve(BannerPlacement, std::stop_token, std::function<void(BannerResult<std::optional<BannerOffer>>)> done) override
    {
        if (!offer_) {
            done(std::optional<BannerOffer>());
            return;
        }
        // The last field is counted from the scene's clock, not the system's, so it lies one hour
        // ahead for whoever compares it with that same clock.
        done(std::optional(BannerOffer{"sample", "https://maker.example/gold.png", true, "Gold week",
                                       clock_->now() + std::chrono::hours(1)}));
    }
    void artwork(const BannerOffer&, std::stop_token, std::function<void(std::shared_ptr<const BannerArtwork>)> done) override
    {
        done(sampleArtwork());
    }
    void impression(const BannerOffer&, std::stop_token, std::function<void(bool)>) override {}
    void follow(const BannerOffer&, Present, std::stop_token, std::function<void(bool)>) override {}

private:
    bool offer_;
    std::shared_ptr<Clock> clock_;
};

// Timers that never fire: a still picture needs none.
class StillTimers final : public MainTimers {
public:
    // The callback is dropped, but the caller still gets a real handle to keep, not a null
    // pointer.
    std::unique_ptr<Handle> after(std::chrono::microseconds, std::function<void()>) override
    {
        return std::make_unique<Handle>();
    }
};

class Page : public QWidget {
public:
    explicit Page(bool dark) : dark_(dark) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), TirakColors::paper(dark_));
    }

private:
    bool dark_;
};

// The offer case decides what the backend answers. Loading and house get the same empty backend
// and differ in one thing: loading is left unconnected and out of view.
enum class BannerState { loading, offer, house };

std::unique_ptr<QWidget> bannerPage(const SceneContext& c, BannerState state)
{
    auto page = std::make_unique<Page>(c.dark());
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(20, 20, 20, 20);
    auto backend = std::make_shared<ImmediateBackend>(state == BannerState::offer, c.clock);
    // Created without a parent; adding it to the layout below makes the page its parent, so it is
    // freed with the page.
    auto* slot = new AppCampaignBanner(BannerPlacement::calendar, c.persian(), backend, c.clock,
                                       std::make_shared<StillTimers>());
    slot->setDefaultBannerEnabled(true);
    layout->addWidget(slot);
    layout->addStretch(1);
    if (state != BannerState::loading) {
        // In view long enough to fetch; the fetch answers at once.
        slot->model().setConnected(true);
        slot->model().setWindowVisible(true);
    }
    return page;
}

std::unique_ptr<QWidget> supportForm(const SceneContext& c, bool sent)
{
    // The handler reports the wanted outcome at once. It captures the flag by value, since it is
    // kept beyond this function together with the form.
    auto form = SupportForm::make(c.persian(), [sent](const SupportDraft&, const Uuid&, std::function<void(bool)> done) {
        done(sent);
    });
    if (sent) {
        form->setDraft({c.persian() ? QStringLiteral(u"سارا احمدی") : QStringLiteral("Sara Ahmadi"),
                        QStringLiteral("sara@example.com"), QStringLiteral("0912 345 6789"),
                        c.persian() ? QStringLiteral(u"قیمت سکه در ویجت ساعت دیر به\u200cروز می\u200cشود.")
                                    : QStringLiteral("The coin price on the clock widget updates late.")});
    } else {
        // Unlike the complete draft above, this one has an address whose domain has no dot and an
        // empty phone number, and it goes through the same send() below.
        form->setDraft({c.persian() ? QStringLiteral(u"سارا") : QStringLiteral("Sara"), QStringLiteral("sara@example"),
                        {},
                        c.persian() ? QStringLiteral(u"سلام! یک پیشنهاد برای تقویم دارم.")
                                    : QStringLiteral("Hello! I have an idea for the calendar.")});
    }
    // Sent before the view exists, so the view is built over a form that has already handled the
    // attempt.
    form->send();
    return std::make_unique<AppSupportForm>(form, [] {});
}

// The page keeps margins of 20, which leaves the slot 520 by 90. A picture of 1440 by 240 scaled
// to that width is about 87 high, so it fits.
const SceneRegistrar loading{{"banner-loading", {560, 130}, [](const SceneContext& c) {
                                  return bannerPage(c, BannerState::loading);
                              }}};
const SceneRegistrar offer{{"banner-offer", {560, 130}, [](const SceneContext& c) {
                                return bannerPage(c, BannerState::offer);
                            }}};
const SceneRegistrar house{{"banner-house", {560, 130}, [](const SceneContext& c) {
                                return bannerPage(c, BannerState::house);
                            }}};
const SceneRegistrar form{{"support-form", {440, 548}, [](const SceneContext& c) { return supportForm(c, false); }}};
const SceneRegistrar formSent{{"support-form-sent", {440, 548}, [](const SceneContext& c) { return supportForm(c, true); }}};

} // namespace
} // namespace tirak::screenshots
