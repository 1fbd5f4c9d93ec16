// The yardstick of the start-up benchmark: a bare Qt Widgets window that
// shows itself and ends once the event loop has run, as lomarin does under
// TIRAK_EXIT_WHEN_READY. With TIRAK_BENCH_STAY=1 it stays open: the anchor
// of the idle benchmarks, and of the page benchmarks of bench/startup.py:
// Ctrl+Shift+B and Ctrl+Shift+P switch between two bare pages, and with
// TIRAK_BENCH_TRAY=1 a click on its tray icon opens a bare panel.

#include "TirakApp/shell/FrameProbe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tirak::FrameProbe::installIfAsked();
    QMainWindow window;
    auto* pages = new QStackedWidget;
    pages->addWidget(new QLabel(QStringLiteral("Ready")));
    window.setCentralWidget(pages);
    window.resize(1100, 700);
    const auto page = [pages](const QString& text) {
        auto* label = new QLabel(text);
        pages->addWidget(label);
        pages->setCurrentWidget(label);
    };
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), &window), &QShortcut::activated,
                     [page] { page(QStringLiteral("Board")); });
    QObject::connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &window), &QShortcut::activated,
                     [page] { page(QStringLiteral("Prices")); });
    window.show();

    QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    panel.resize(420, 600);
    new QLabel(QStringLiteral("Panel"), &panel);
    QSystemTrayIcon tray;
    if (qgetenv("TIRAK_BENCH_TRAY") == "1") {
        QPixmap icon(22, 22);
        icon.fill(Qt::darkGreen);
        tray.setIcon(QIcon(icon));
        QObject::connect(&tray, &QSystemTrayIcon::activated, [&panel] { panel.setVisible(!panel.isVisible()); });
        tray.show();
    }

    if (qgetenv("TIRAK_BENCH_STAY") != "1") QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
