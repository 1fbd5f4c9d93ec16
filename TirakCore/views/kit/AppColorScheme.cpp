/*
 * Turns the app's named colours into a QPalette, applies it to the application and tells widgets
 * that hold colours of their own when to set them again. applyToApplication() records the
 * appearance and sets the palette; the resulting events reach one shared filter on the application
 * and a follower on each registered widget. Both routes end in the follower's callback, which
 * receives the appearance from isDark(). The QApplication must exist before the first widget is
 * registered.
 */
#include "TirakCore/views/kit/AppColorScheme.h"

#include "TirakCore/views/kit/TirakColors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <atomic>
#include <utility>

namespace tirak {

namespace {
// -1 nothing applied yet, 0 light, 1 dark.
std::atomic<int> applied{-1};

// The application hears of every new application palette, whoever sets it.
// A widget whose palette a style sheet pins hears nothing itself.
class ApplicationPalette : public QObject {
    Q_OBJECT
public:
    static ApplicationPalette& shared()
    {
        // Created on first use and owned by the application object, which must exist by then
        // because the constructor installs the filter on it.
        static auto* watch = new ApplicationPalette(qApp);
        return *watch;
    }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object sees events bound for other objects too. Comparing
        // `watched` gives one signal per change instead of one for each receiver.
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
            Q_EMIT changed();
        return false;
    }

private:
    explicit ApplicationPalette(QObject* application) : QObject(application) { application->installEventFilter(this); }
};

// A child of its widget, so it goes when the widget goes, and a queued call still waiting for it
// is dropped. One palette change can reach it twice, directly and through the queued signal, so
// the callback must bear being repeated.
class PaletteFollower : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void(bool dark)> repaint)
        : QObject(widget), repaint_(std::move(repaint))
    {
        widget->installEventFilter(this);
        // Once the new palette has reached every widget: children under a
        // sheet take its colours on their own turn.
        connect(&ApplicationPalette::shared(), &ApplicationPalette::changed, this, &PaletteFollower::repaint,
                Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange) repaint();
        return false;
    }

private:
    void repaint()
    {
        // The repaint sets the widget's own palette or sheet, which comes back here.
        if (repainting_) return;
        // Setting a palette sends PaletteChange at once, inside the callback; without this flag
        // the two would call each other without end.
        repainting_ = true;
        repaint_(AppColorScheme::isDark());
        repainting_ = false;
    }

    std::function<void(bool dark)> repaint_;
    bool repainting_ = false;
};
} // namespace

QPalette AppColorScheme::palette(bool dark)
{
    const QColor paper = TirakColors::paper(dark);
    const QColor card = TirakColors::card(dark);
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QColor accent = TirakColors::jade(dark);
    const QColor panel = TirakColors::panel(dark);
    const QColor line = TirakColors::line(dark);

    QPalette p;
    // Active and inactive windows get the same colours, so nothing shifts when a window loses
    // focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, paper);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, card);
        p.setColor(group, QPalette::AlternateBase, panel);
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, panel);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::ToolTipBase, card);
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::Highlight, TirakColors::selectedFill(dark));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, accent);
        p.setColor(group, QPalette::Light, card.lighter(120));
        p.setColor(group, QPalette::Midlight, panel);
        p.setColor(group, QPalette::Mid, line);
        // darker(130) divides the brightness by 1.3, so a value of 130 becomes 100.
        p.setColor(group, QPalette::Dark, line.darker(130));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, paper);
    p.setColor(QPalette::Disabled, QPalette::Base, card);
    p.setColor(QPalette::Disabled, QPalette::Button, panel);
    // Disabled controls keep their surfaces, set above, and show their state by muted text alone.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Highlight, line);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, card);
    return p;
}

void AppColorScheme::applyToApplication(bool dark)
{
    // Stored before the palette is set: setPalette() sends its events at once, and followers ask
    // isDark() while it runs. The other way round they would repaint in the old appearance.
    applied = dark ? 1 : 0;
    QApplication::setPalette(palette(dark));
}

bool AppColorScheme::isDark()
{
    const int known = applied.load();
    if (known >= 0)
        return known == 1;
    // Reached only before anything was applied. Lightness runs from 0 to 255: a window of 32, 32,
    // 32 gives 32 and is dark, one of 240, 240, 240 gives 240 and is light.
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool AppColorScheme::isDark(const QWidget& widget)
{
    return widget.palette().color(QPalette::Window).lightness() < 128;
}

void AppColorScheme::followPalette(QWidget* widget, std::function<void(bool dark)> repaint)
{
    // Not a leak: the widget owns the follower, so `widget` must not be null. Nothing is called
    // here, so the caller sets the first colours itself, and a second call for the same widget
    // adds a second follower.
    new PaletteFollower(widget, std::move(repaint));
}

} // namespace tirak

#include "AppColorScheme.moc"
