#pragma once

// A real X desktop for tests of the programs: Xvfb on a free display, with a
// window manager and an XEmbed tray when asked, and what a user sees of it:
// windows by class, the tray's owner, pixels read back from the screen.

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tirak::testing {

class TestDesktop {
public:
    enum class Session { bare, windowManagerAndTray };

    explicit TestDesktop(Session session = Session::bare, QSize screen = {1024, 768});
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // Empty once everything asked for runs; else what is missing.
    const QString& error() const { return error_; }
    // ":N"
    const QString& name() const { return name_; }

    struct Window {
        unsigned id = 0;
        QRect frame; // on the screen
        bool viewable = false;
    };
    // Every window below the root whose class (instance or class name) is `wmClass`.
    std::vector<Window> windows(const QString& wmClass) const;
    // The screen's pixels in `area`; or, given a window, that window's own
    // pixels in `area` of it, with their alpha for a translucent (32-bit)
    // window.
    QImage grab(const QRect& area, unsigned window = 0) const;
    // The window the window manager made active, 0 when none.
    unsigned activeWindow() const;
    bool trayRunning() const;

    // Runs xdotool with `arguments` on this display.
    bool xdotool(const QStringList& arguments) const;

private:
    QString start(const QString& program, const QStringList& arguments, QProcess& process);

    QString error_;
    QString name_;
    QProcess server_;
    QProcess windowManager_;
    QProcess tray_;
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// Checks `done` until it holds or `limit` passes; the last result.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60));

// The WCAG contrast ratio of two colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The lowest contrast that `text`, laid with its alpha over a pixel of `area`
// of `background`, has against that pixel.
double leastContrast(const QImage& background, const QRect& area, const QColor& text);

// The commonest colour of the image, and the colour of its text: the colour
// farthest in contrast from the background that covers at least `inkShare` of
// the image (glyph strokes, not their anti-aliased edges).
struct TextColours {
    QColor background;
    QColor ink;
    double share = 0; // of the background
};
TextColours textColours(const QImage& image, double inkShare = 0.004);

} // namespace tirak::testing
