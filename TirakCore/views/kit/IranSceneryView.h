#pragma once

// A page's backdrop: the current theme's illustration for one place of the
// application, behind every other child. Follows the theme and simple-app
// preferences (also when the other program writes them), its palette's
// light or dark, and the desktop's transparency and contrast wishes.

#include "TirakCore/kit/TirakTheme.h"

#include <QImage>
#include <QWidget>

namespace tirak {

class AppearanceSettings;
class Preferences;

class IranSceneryView : public QWidget {
    Q_OBJECT
public:
    IranSceneryView(IranScene scene, bool overMaterial, Preferences& defaults, AppearanceSettings& appearance,
                    QWidget* parent = nullptr);
    ~IranSceneryView() override;

    void setScene(IranScene scene);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IranScene scene_;
    bool overMaterial_;
    Preferences& defaults_;
    AppearanceSettings& appearance_;
    std::uint64_t subscription_ = 0;
    // The page as last drawn, rescaled only when its size or inputs change.
    QImage cached_;
    QString cachedKey_;
};

} // namespace tirak
