/*
 * Runs a separate X display for a test: an Xvfb server and, unless the session is bare, openbox
 * and trayer on it, with a wait for the one to work before the next starts. A step that fails
 * leaves its text in error_ and ends the setup. The test then looks at the display through one xcb
 * connection, which finds windows and copies pixels, and acts on it through xdotool. Without a
 * connection the queries return empty results. The colour functions at the end work on plain
 * images, such as those grab returns, and need no display.
 */
#include "TirakCore/testing/DesktopTesting.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tirak::testing {

// Owns the xcb connection. The pointer is null until the constructor has a display to connect to,
// which is what the query methods test for. xcb_connect returns an object even when it fails, and
// that one has to be released with xcb_disconnect too.
struct TestDesktop::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    ~Connection()
    {
        if (c) xcb_disconnect(c);
    }
};

namespace {

// xcb allocates replies with malloc and leaves them to the caller to free. A null reply, from a
// failed request or a lost connection, passes through as an empty pointer, so callers test the
// result before reading it.
template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return {reply, &std::free};
}

// The 0 asks the server to create the atom if no client has used the name yet, so XCB_ATOM_NONE
// comes back only when the request itself fails. Each call is a round trip to the server.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const auto reply = owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// WM_CLASS holds "instance\0class\0".
QStringList windowClass(xcb_connection_t* c, xcb_window_t window)
{
    // The length is counted in 32-bit units, so 256 reads up to 1024 bytes. A window without the
    // property still gets a reply, of length zero, and ends up with an empty list.
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (!reply) return {};
    const QByteArray raw(static_cast<const char*>(xcb_get_property_value(reply.get())),
                         xcb_get_property_value_length(reply.get()));
    // The closing zero byte makes split return an empty last part, which is dropped: "a\0B\0"
    // gives "a", "B" and "", and the list keeps the first two.
    QStringList names;
    for (const auto& part : raw.split('\0'))
        if (!part.isEmpty()) names << QString::fromLatin1(part);
    return names;
}

} // namespace

TestDesktop::TestDesktop(Session session, QSize screen) : connection_(std::make_unique<Connection>())
{
    // Xvfb picks a free display and writes its number on the given descriptor.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        error_ = QStringLiteral("Xvfb is missing (scripts/setup installs it)");
        return;
    }
    // Descriptor 1 is the server's standard output, which the loop below reads. A screen of 1280
    // by 800 becomes "1280x800x24", the last number being the colour depth.
    server_.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    if (!server_.waitForStarted(10'000)) {
        error_ = QStringLiteral("Xvfb did not start");
        return;
    }
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    // The number is complete only with its newline: it may come in pieces, and "1" could be the
    // start of "12". The loop also ends when the server exits, so a failed start does not use up
    // the 30 seconds.
    while (!number.contains('\n') && timer.elapsed() < 30'000 && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(1000);
        number += server_.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        error_ = QStringLiteral("Xvfb did not report its display");
        return;
    }
    // "12\n" becomes ":12", the form that both xcb_connect and the DISPLAY variable take.
    name_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    connection_->c = xcb_connect(name_.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(connection_->c)) {
        error_ = QStringLiteral("cannot connect to ") + name_;
        return;
    }
    connection_->root = xcb_setup_roots_iterator(xcb_get_setup(connection_->c)).data->root;
    if (session == Session::bare) return;

    error_ = start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")}, windowManager_);
    if (!error_.isEmpty()) return;
    // A started process does not yet manage windows. The window manager sets this property on the
    // root window when it takes over, so its presence shows that the tray, started next, will find
    // a manager.
    const xcb_atom_t check = atom(connection_->c, "_NET_SUPPORTING_WM_CHECK");
    const bool managed = waitFor([&] {
        const auto reply = owned(xcb_get_property_reply(
            connection_->c, xcb_get_property(connection_->c, 0, connection_->root, check, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        return reply && xcb_get_property_value_length(reply.get()) > 0;
    });
    if (!managed) {
        error_ = QStringLiteral("openbox did not take the display");
        return;
    }
    // A tray along the top right edge, as wide as its icons.
    error_ = start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                    QStringLiteral("--widthtype"), QStringLiteral("request"), QStringLiteral("--height"),
                    QStringLiteral("28"), QStringLiteral("--SetDockType"), QStringLiteral("true"),
                    QStringLiteral("--SetPartialStrut"), QStringLiteral("true"), QStringLiteral("--tint"),
                    QStringLiteral("0x303030"), QStringLiteral("--transparent"), QStringLiteral("true"),
                    QStringLiteral("--alpha"), QStringLiteral("0")},
                   tray_);
    if (error_.isEmpty() && !waitFor([&] { return trayRunning(); }))
        error_ = QStringLiteral("trayer did not take the tray");
}

// Returns an empty string on success and the error text otherwise, ready to be stored in error_.
// The display is set only in the child's environment, so this process and its other children keep
// their own DISPLAY.
QString TestDesktop::start(const QString& program, const QStringList& arguments, QProcess& process)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) return program + QStringLiteral(" is missing (scripts/setup installs it)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(path, arguments);
    return process.waitForStarted(10'000) ? QString() : program + QStringLiteral(" did not start");
}

TestDesktop::~TestDesktop()
{
    // Our connection closes first, then the tray, the window manager and the server end in that
    // order, so the clients are stopped before the display they depend on. A process that ignores
    // terminate for 10 seconds is killed.
    connection_.reset();
    for (QProcess* process : {&tray_, &windowManager_, &server_}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(10'000)) {
            process->kill();
            process->waitForFinished(10'000);
        }
    }
}

// A system tray announces itself by owning this selection, whose S0 stands for screen 0. An owner
// therefore means that icons can dock, which a running trayer process alone would not show.
bool TestDesktop::trayRunning() const
{
    xcb_connection_t* c = connection_->c;
    if (!c) return false;
    const auto reply = owned(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "_NET_SYSTEM_TRAY_S0")), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

std::vector<TestDesktop::Window> TestDesktop::windows(const QString& wmClass) const
{
    std::vector<Window> found;
    xcb_connection_t* c = connection_->c;
    if (!c) return found;
    // The whole tree is walked, because a window manager puts application windows inside frames of
    // its own and the root's children alone would miss them. The order found is that of the walk,
    // not the stacking order.
    std::vector<xcb_window_t> pending{connection_->root};
    while (!pending.empty()) {
        const xcb_window_t parent = pending.back();
        pending.pop_back();
        const auto tree = owned(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
        // A window can be destroyed between two requests. Its reply is then null, and it is
        // skipped here and below instead of ending the search.
        if (!tree) continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            // Queued before the class is compared, so that a match inside a window of another
            // class, such as a frame, is still found.
            pending.push_back(window);
            if (!windowClass(c, window).contains(wmClass)) continue;
            const auto attributes =
                owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
            const auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            // The geometry reply gives a position relative to the parent, which may be a frame, so
            // the window's own corner is translated to root coordinates. A window at (1, 20) in a
            // frame at (100, 50) without borders is reported at (101, 70).
            const auto origin = owned(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, window, connection_->root, 0, 0), nullptr));
            if (!attributes || !geometry || !origin) continue;
            // Viewable means that the window and all its ancestors are mapped, so a mapped window
            // in a hidden frame counts as not visible.
            found.push_back({window, QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height),
                             attributes->map_state == XCB_MAP_STATE_VIEWABLE});
        }
    }
    return found;
}

unsigned TestDesktop::activeWindow() const
{
    xcb_connection_t* c = connection_->c;
    if (!c) return 0;
    const auto reply = owned(xcb_get_property_reply(
        c, xcb_get_property(c, 0, connection_->root, atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1), nullptr));
    // A missing property still yields a reply, with no value in it, so the length is checked
    // before the value is read as a window id.
    if (!reply || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t))) return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The area is relative to the given window, or to the whole screen when window is 0. The server
// refuses an area that reaches outside, and the result is then a null image.
QImage TestDesktop::grab(const QRect& area, unsigned window) const
{
    xcb_connection_t* c = connection_->c;
    if (!c || area.isEmpty()) return {};
    const auto reply = owned(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window ? window : connection_->root, int16_t(area.x()),
                      int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u),
        nullptr));
    // 24- and 32-bit windows both come as 32-bit pixels, blue first, as
    // QImage's RGB32 on this little-endian machine; a 32-bit window's alpha
    // is premultiplied.
    if (!reply || (reply->depth != 24 && reply->depth != 32)) return {};
    const QImage view(xcb_get_image_data(reply.get()), area.width(), area.height(), area.width() * 4,
                      reply->depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The view only points into the reply, which is freed on return, so the pixels have to be
    // copied.
    return view.copy();
}

bool TestDesktop::xdotool(const QStringList& arguments) const
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty()) return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program still running after 30 seconds counts as failed, and the QProcess destructor then
    // kills it.
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// Sleeps without running the event loop, so a condition that depends on Qt events of this thread
// has to process them itself. The condition is asked before the first sleep and once more after
// the limit, so the wait can exceed the limit by a sleep and the time the check takes.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count()) return done();
        QThread::msleep(100);
    }
    return true;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The order of the arguments does not matter, and alpha is ignored, so translucent colours
// have to be blended first.
double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& colour) {
        const auto channel = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
    };
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

double leastContrast(const QImage& background, const QRect& area, const QColor& text)
{
    const qreal a = text.alphaF();
    // 21 is the largest ratio there is, so any pixel can lower it; an empty area returns it
    // unchanged.
    double least = 21;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor behind = background.pixelColor(x, y);
            // Translucent text is mixed with the pixel behind it before comparing. Black at alpha
            // 0.5 over white is drawn as mid grey, with a ratio of about 4 instead of 21.
            const QColor drawn = QColor::fromRgbF(text.redF() * a + behind.redF() * (1 - a),
                                                  text.greenF() * a + behind.greenF() * (1 - a),
                                                  text.blueF() * a + behind.blueF() * (1 - a));
            least = std::min(least, contrastRatio(drawn, behind));
        }
    return least;
}

TextColours textColours(const QImage& image, double inkShare)
{
    QHash<QRgb, int> counts;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        // The top byte of an RGB32 pixel carries no colour, so it is set to one value; otherwise
        // equal colours could be counted apart.
        for (int x = 0; x < pixels.width(); ++x) ++counts[line[x] | 0xff000000u];
    }
    TextColours colours;
    int most = 0;
    // The most frequent colour is taken as the background. On a tie the hash order decides, which
    // is not fixed.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            colours.background = QColor::fromRgb(it.key());
        }
    }
    const double total = double(pixels.width()) * pixels.height();
    colours.share = total > 0 ? most / total : 0;
    // If no colour passes the tests below, ink stays equal to the background, which tells the
    // caller that no text stood out.
    colours.ink = colours.background;
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Rare colours, such as the blended shades at glyph edges, are left out. In a 100 by 20
        // image with inkShare 0.01, a colour needs at least 20 of the 2000 pixels to count as ink.
        if (it.value() < inkShare * total) continue;
        const double ratio = contrastRatio(QColor::fromRgb(it.key()), colours.background);
        if (ratio > best) {
            best = ratio;
            colours.ink = QColor::fromRgb(it.key());
        }
    }
    return colours;
}

} // namespace tirak::testing
