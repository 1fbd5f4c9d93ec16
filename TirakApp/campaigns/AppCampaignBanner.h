#pragma once

// The campaign banner slot a page places where a banner of the maker's
// server may appear: a dark 6:1 box with rounded corners showing the banner
// (animated while in view), a loading placeholder with a moving sheen, the
// house banner, or nothing (1 px high and transparent when the server has
// switched the house banner off and nothing is shown). Self-contained: a host
// only chooses the placement and the language, and may hide it while
// something of its own covers the slot.

#include "TirakApp/campaigns/BannerSlotModel.h"
#include "TirakCore/views/kit/LastDrawn.h"

#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class QPainter;

namespace tirak {

class AppearanceSettings;
class BannerWindowAnchor;

class AppCampaignBanner : public QWidget {
    Q_OBJECT
public:
    // Narrower than this, a campaign picture's small print (about 1/50 of its
    // width) drops below 8 px: the slot stays empty instead.
    static constexpr int legibleWidth = 400;
    // Except for the calendar placement: it lives in the calendar page's side
    // column, 179 to 250 wide, and its artwork is made for that size.
    static constexpr int calendarColumnWidth = 179;

    // Over the live server, the system clock and the desktop's network state.
    AppCampaignBanner(BannerPlacement placement, bool persian, QWidget* parent = nullptr);
    // With another backend, clock and timers (tests, screenshots).
    AppCampaignBanner(BannerPlacement placement, bool persian, std::shared_ptr<BannerSlotBackend> backend,
                      std::shared_ptr<Clock> clock, std::shared_ptr<MainTimers> timers, QWidget* parent = nullptr);
    ~AppCampaignBanner() override;

    // The host's own visibility of the slot (false while something covers it).
    void setCampaignBannersVisible(bool visible);
    void setPersian(bool persian);
    // Stills the frame cycle and the sheen.
    void setReduceMotion(bool reduce);
    // Takes reduce motion from the desktop now and whenever it changes (the
    // live slot follows the process's settings from its construction).
    void followAppearance(const AppearanceSettings& settings);
    // Whether the house banner may fill the slot; follows the server's answer
    // stored in the preferences unless set here.
    void setDefaultBannerEnabled(bool enabled);
    bool defaultBannerEnabled() const { return defaultBannerEnabled_; }

    BannerSlotModel& model() { return *model_; }
    const BannerSlotModel& model() const { return *model_; }
    BannerWindowAnchor& anchor() { return *anchor_; }

    // The box within the widget: the largest 6:1 rectangle that fits, centred.
    QRect boxRect() const;
    // The box with `picture` filling it, or the placeholder and its sheen.
    void paintBox(QPainter& painter, const QRect& box, const std::optional<QImage>& picture) const;
    // Nothing is drawn and the slot is 1 px high (switched off, or too narrow to read).
    bool collapsed() const;
    // The placeholder's sheen runs.
    bool sheenRunning() const;
    // The picture drawn now (a banner frame or the house banner), if any.
    std::optional<QImage> drawnPicture() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static QColor boxColor();
    static QColor placeholderColor(bool dark);
    static QColor sheenColor(bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What a paint shows besides the box's size, the colours and the sheen's place.
    struct Drawing {
        bool collapsed = false;
        bool placeholder = false;
        bool houseBanner = false;
        bool sheen = false;
        std::shared_ptr<const BannerArtwork> artwork;
        std::optional<std::size_t> frame;

        bool operator==(const Drawing&) const = default;
    };

    Drawing drawing() const;
    void modelChanged();
    void syncAnimation();
    void advanceFrame();
    void updateAccessibility();
    void readDefaultBanner();
    bool legible() const { return width() >= readableFrom_; }
    // The house banner is off and the server shows nothing: the slot is 1 px at any width.
    bool switchedOff() const;
    void syncPageVisibility();

    bool persian_;
    int readableFrom_;
    bool reduceMotion_ = false;
    bool hostVisible_ = true;
    bool defaultBannerEnabled_ = true;
    std::optional<bool> defaultBannerOverride_;
    std::unique_ptr<BannerSlotModel> model_;
    BannerWindowAnchor* anchor_ = nullptr;

    // Frame cycle of the shown banner.
    std::optional<std::string> frameToken_;
    bool frameAnimated_ = false;
    std::size_t frameIndex_ = 0;
    std::optional<QImage> frame_;
    QTimer frameTimer_;
    std::uint64_t frameGeneration_ = 0;

    QVariantAnimation sheen_;
    bool wasSwitchedOff_ = false;
    // What the last change asked to be painted; a change that keeps it repaints nothing.
    LastDrawn<Drawing> drawn_;

    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::uint64_t preferenceSubscription_ = 0;
};

} // namespace tirak
