#include "TirakWidgets/host/HostFonts.h"

#include "TirakCore/kit/TirakResources.h"

#include <QFontDatabase>
#include <QString>

#include <filesystem>
#include <mutex>

namespace tirak::widgets {

void registerBundledFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto folder = TirakResources::bundle().folder() / "fonts";
        std::error_code ec;
        for (const auto& item : std::filesystem::directory_iterator(folder, ec)) {
            if (item.path().extension() != ".ttf") continue;
            QFontDatabase::addApplicationFont(QString::fromStdString(item.path().string()));
        }
    });
}

} // namespace tirak::widgets
