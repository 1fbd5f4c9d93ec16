#pragma once

// For the start-up and page benchmarks (bench/startup.py) and the test of a
// quit at the first paint (FirstPaintQuitTest) only, when
// TIRAK_BENCH_FRAMES=1: prints "painted <ms>" once the first window has been
// painted (milliseconds since the probe was installed), and after the first
// input "frame <ms> <w> <h> <spinner>" for every window paint, measured from
// the latest key or button press, with the size of the area its widgets
// painted and 1 when a busy indicator was among them (so a spinner's turn
// tells itself from a page's paint). With TIRAK_BENCH_STALLS=1 as well, a
// 5 ms beat on the GUI thread prints "stall <ms> <at>" whenever it came more
// than 20 ms late: the GUI thread was busy or blocked that long (<at>: ms
// since the probe was installed). Header-only and Qt-only so the bare anchor
// program uses the same probe.

#include <QApplication>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QEvent>
#include <QPaintEvent>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace tirak {

class FrameProbe final : public QObject {
public:
    // Installs the probe on the application when the variable asks for it.
    static void installIfAsked()
    {
        if (qEnvironmentVariableIntValue("TIRAK_BENCH_FRAMES") != 1)
            return;
        auto* probe = new FrameProbe(qApp);
        qApp->installEventFilter(probe);
        if (qEnvironmentVariableIntValue("TIRAK_BENCH_STALLS") == 1)
            probe->beat();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // A shortcut is taken before its key press is delivered.
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            input_.start();
            break;
        case QEvent::Paint:
            // Not a hidden page drawn ahead off screen.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isVisible()) {
                auto* widget = static_cast<QWidget*>(watched);
                const QRect area = static_cast<QPaintEvent*>(event)->region().boundingRect();
                area_ |= area.translated(widget->mapTo(widget->window(), QPoint(0, 0)));
                spinner_ |= QByteArrayView(widget->metaObject()->className()).endsWith("BusyIndicator");
            }
            break;
        case QEvent::Expose:
        case QEvent::UpdateRequest:
            // A window's paint: the widgets are drawn while this event is
            // handled; the zero timer fires once it is over.
            if (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))
                QTimer::singleShot(0, this, [this] { report(); });
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit FrameProbe(QObject* parent) : QObject(parent) { sinceStart_.start(); }

    void beat()
    {
        auto* beat = new QTimer(this);
        beat->setTimerType(Qt::PreciseTimer);
        beat->setInterval(beatInterval);
        connect(beat, &QTimer::timeout, this, [this] {
            const double at = double(sinceStart_.nsecsElapsed()) / 1e6;
            const double late = at - lastBeat_ - beatInterval;
            lastBeat_ = at;
            if (late > 20) {
                std::printf("stall %.2f %.2f\n", late, at);
                std::fflush(stdout);
            }
        });
        lastBeat_ = double(sinceStart_.nsecsElapsed()) / 1e6;
        beat->start();
    }

    void report()
    {
        if (!painted_) {
            painted_ = true;
            std::printf("painted %.2f\n", double(sinceStart_.nsecsElapsed()) / 1e6);
        } else if (input_.isValid()) {
            std::printf("frame %.2f %d %d %d\n", double(input_.nsecsElapsed()) / 1e6, area_.width(), area_.height(),
                        int(spinner_));
        }
        std::fflush(stdout);
        area_ = QRect();
        spinner_ = false;
    }

    static constexpr int beatInterval = 5; // ms

    QElapsedTimer sinceStart_;
    double lastBeat_ = 0; // ms since start
    QElapsedTimer input_;
    bool painted_ = false;
    QRect area_; // painted since the last report, in window coordinates
    bool spinner_ = false;
};

} // namespace tirak
