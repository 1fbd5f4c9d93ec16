// The tray icon at the sizes trays ask for, with and without an hourly move,
// and the About panel.

#include "tools/screenshots/Scene.h"

#include "TirakApp/commands/AboutPanel.h"
#include "TirakApp/status/StatusTitle.h"
#include "TirakApp/status/TrayIconArt.h"
#include "TirakCore/calendar/CivilDay.h"
#include "TirakCore/calendar/TimeZoneID.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QPainter>

namespace tirak::screenshots {
namespace {

void paintTray(QPainter& painter, const QRect& rect, const SceneContext& c)
{
    const CivilDay today = CivilDay::from(c.now, TimeZoneID{"Asia/Tehran"});
    const bool persian = c.persian();
    const QColor ink = TirakColors::ink(c.dark());
    // A tray bar in each of the two usual colours, the icons on it at 16 to 48 pixels.
    const std::optional<QColor> moves[] = {std::nullopt, QColor(0x2e, 0xa0, 0x5a), QColor(0xd9, 0x3b, 0x3b)};
    int y = rect.top() + 12;
    for (const QColor bar : {QColor(0x2b, 0x2b, 0x30), QColor(0xee, 0xee, 0xec)}) {
        painter.fillRect(QRect(rect.left(), y, rect.width(), 64), bar);
        int x = rect.left() + 12;
        for (const auto& move : moves) {
            for (const int size : {16, 22, 24, 32, 48}) {
                painter.drawImage(QPoint(x, y + (64 - size) / 2), TrayIconArt::draw(today.day(), persian, move, size));
                x += size + 10;
            }
            x += 18;
        }
        y += 76;
    }
    // The tooltip's text under the bars.
    painter.setPen(ink);
    painter.setFont(TirakFonts::font(13, 400, persian));
    const StatusTitle title = StatusTitle::make(today, persian ? std::optional<std::string>("fa") : "en");
    const QRect textBox(rect.left() + 12, y, rect.width() - 24, 24);
    const Qt::Alignment align = Qt::AlignAbsolute | (persian ? Qt::AlignRight : Qt::AlignLeft);
    painter.drawText(textBox, align | Qt::AlignVCenter, title.toolTip);
    painter.drawText(textBox.translated(0, 26), align | Qt::AlignVCenter, title.title);
}

const SceneRegistrar tray{{"status-tray-icon", {720, 220}, {}, paintTray}};

const SceneRegistrar about{{"status-about", {440, 420}, [](const SceneContext& c) {
                                auto panel = std::make_unique<AboutPanel>(c.persian());
                                panel->setWindowFlags(Qt::Widget);
                                return panel;
                            }}};

} // namespace
} // namespace tirak::screenshots
