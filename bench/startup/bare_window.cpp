// The yardstick of the start-up benchmark: a bare Qt Widgets window that
// shows itself and ends once the event loop has run, as lomarin does under
// TIRAK_EXIT_WHEN_READY. With TIRAK_BENCH_STAY=1 it stays open: the anchor
// of the idle benchmarks.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Ready")));
    window.resize(1100, 700);
    window.show();
    if (qgetenv("TIRAK_BENCH_STAY") != "1") QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
