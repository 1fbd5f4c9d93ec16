// Memory over live language switches: the main window (the calendar on show,
// the task board and the prices visited once) and the panel, switched
// Persian -> English -> Persian 31 times. A switch rebuilds the pages, and
// what the old ones held must go with them, so after the first round trip
// (which makes what every later one reuses: fonts, pictures, formats) none
// should grow. Prints, per round trip, the heap in use (malloc), the
// anonymous memory (RssAnon) and the widgets alive, then the growth per
// round trip from the first to the last. Goal: 0 widgets and about 0 KB.
//
//     cmake --build build/release --target bench_language_switch
//     QT_QPA_PLATFORM=offscreen build/release/bin/bench_language_switch [ROUND_TRIPS]

#include "TirakApp/shell/MainWindow.h"
#include "TirakApp/shell/PopoverShell.h"
#include "TirakApp/shell/tests/ShellFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

using namespace tirak;

namespace {

struct Footprint {
    double heapKiB = 0;
    double anonKiB = 0;
    qsizetype widgets = 0;
};

double statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').front().toDouble();
    }
    return 0;
}

// What the switch left once its deferred deletions and the pool's work are done.
Footprint settled()
{
    for (int pass = 0; pass < 3; ++pass) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
    return {double(mallinfo2().uordblks) / 1024, statusKiB("RssAnon:"), QApplication::allWidgets().size()};
}

} // namespace

int main(int argc, char** argv)
{
    const int roundTrips = argc > 1 ? std::atoi(argv[1]) : 31;
    // Pictures processed on disk go to a cache of the benchmark's own.
    const QByteArray cache = QDir::tempPath().toUtf8() + "/tirak-bench-language-cache";
    ::setenv("XDG_CACHE_HOME", cache.constData(), 1);

    testing::ShellFixture fixture;
    AppState& state = fixture.make("fa");
    {
        MainWindow window(state);
        window.resize(1100, 720);
        window.show();
        PopoverShell panel(state);
        for (Destination visited : {Destination::board, Destination::prices, Destination::calendar}) {
            state.navigate(visited, false);
            QCoreApplication::processEvents();
        }
        std::vector<Footprint> trips;
        for (int trip = 0; trip < roundTrips; ++trip) {
            for (const char* language : {"en", "fa"}) {
                state.setLanguage(QString::fromLatin1(language));
                QCoreApplication::processEvents();
            }
            trips.push_back(settled());
            std::printf("round trip %2d  heap %9.0f KiB  anon %9.0f KiB  widgets %5lld\n", trip + 1,
                        trips.back().heapKiB, trips.back().anonKiB, static_cast<long long>(trips.back().widgets));
        }
        if (trips.size() > 1) {
            const Footprint& first = trips.front();
            const Footprint& last = trips.back();
            const double after = double(trips.size() - 1);
            std::printf("growth per round trip after the first: heap %.1f KiB, anon %.1f KiB, widgets %.2f "
                        "(goal 0)\n",
                        (last.heapKiB - first.heapKiB) / after, (last.anonKiB - first.anonKiB) / after,
                        double(last.widgets - first.widgets) / after);
        }
    }
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
