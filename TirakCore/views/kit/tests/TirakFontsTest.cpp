#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/testing/ChildProcess.h"
#include "TirakCore/testing/TempDir.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/testing/ViewTesting.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>

#include <fontconfig/fontconfig.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace tirak {
namespace {

// How much ink a line of text leaves: heavier weights leave more.
int inkOf(const QFont& font, const QString& text)
{
    const QImage image = viewtesting::paint({480, 64}, [&](QPainter& p) {
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, 480, 64), Qt::AlignCenter, text);
    });
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += qAlpha(image.pixel(x, y));
    return ink;
}

TEST(TirakFonts, BothFacesRegisterFromTheBundle)
{
    viewtesting::application();
    ASSERT_TRUE(TirakFonts::registerFonts());
    EXPECT_EQ(TirakFonts::family(true), "Vazirmatn");
    EXPECT_EQ(TirakFonts::family(false), "Inter");
    EXPECT_EQ(QFontInfo(TirakFonts::font(13, QFont::Normal, true)).family(), "Vazirmatn");
    EXPECT_EQ(QFontInfo(TirakFonts::font(13, QFont::Normal, false)).family(), "Inter");
}

TEST(TirakFonts, EveryWeightDrawsItsOwnInstance)
{
    viewtesting::application();
    for (const bool persian : {true, false}) {
        const QString text = persian ? QStringLiteral("لومارین تقویم") : QStringLiteral("Lomarin calendar");
        int previous = 0;
        for (int weight = 100; weight <= 900; weight += 100) {
            const int ink = inkOf(TirakFonts::font(28, weight, persian), text);
            EXPECT_GT(ink, previous) << "persian " << persian << " weight " << weight;
            previous = ink;
        }
    }
}

TEST(TirakFonts, LatinTextFallsBackToVazirmatnForPersianGlyphs)
{
    viewtesting::application();
    const QFont latin = TirakFonts::font(20, QFont::DemiBold, false);
    EXPECT_EQ(latin.families(), (QStringList{"Inter", "Vazirmatn"}));
    // The Persian word is drawn (not as empty boxes) inside Latin text.
    EXPECT_NEAR(inkOf(latin, QStringLiteral("تقویم")), inkOf(TirakFonts::font(20, QFont::DemiBold, true), QStringLiteral("تقویم")),
                inkOf(latin, QStringLiteral("تقویم")) / 10);
}

TEST(TirakFonts, BaseFontKeepsSizeWeightAndItalics)
{
    viewtesting::application();
    QFont base;
    base.setPointSizeF(7.5); // 10 px
    base.setWeight(QFont::DemiBold);
    base.setItalic(true);
    const QFont mapped = TirakFonts::font(base, false);
    EXPECT_EQ(mapped.families().value(0), "Inter");
    EXPECT_DOUBLE_EQ(mapped.pointSizeF(), 7.5);
    EXPECT_EQ(mapped.weight(), QFont::DemiBold);
    EXPECT_TRUE(mapped.italic());

    QFont mono("monospace");
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    EXPECT_EQ(TirakFonts::font(mono, true), mono);
}

TEST(TirakFonts, HeadlineIsBoldAndOtherStylesRegular)
{
    viewtesting::application();
    EXPECT_EQ(TirakFonts::font(TextStyle::headline, true).weight(), QFont::Bold);
    EXPECT_EQ(TirakFonts::font(TextStyle::body, true).weight(), QFont::Normal);
    EXPECT_DOUBLE_EQ(TirakFonts::font(TextStyle::body, false).pointSizeF(), 13 * 0.75);
}

TEST(TirakFonts, StatusFontIsTheDesktopsInEnglish)
{
    viewtesting::application();
    EXPECT_EQ(TirakFonts::statusFont(false), QGuiApplication::font());
    const QFont persian = TirakFonts::statusFont(true);
    EXPECT_EQ(persian.families().value(0), "Vazirmatn");
    EXPECT_EQ(persian.weight(), QFont::Medium);
}

// The font files this process has read so far.
std::set<std::string> mappedFaces()
{
    std::ifstream maps("/proc/self/maps");
    std::set<std::string> faces;
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find('/');
        if (at != std::string::npos && (line.ends_with(".ttf") || line.ends_with(".otf")))
            faces.insert(line.substr(at));
    }
    return faces;
}

// A program's start: faces prepared, then the application; the text of both
// languages in three weights drawn. Fails when a face came from anywhere but
// the bundle's cut instances (args[0] is the desktop's font folder).
TIRAK_CHILD_ROLE("draw-prepared-faces")
{
    TirakFonts::prepareFaces();
    int argc = 1;
    char name[] = "faces";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    if (!TirakFonts::registerFonts())
        return 2;
    QImage image(600, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    for (const bool persian : {false, true}) {
        for (const int weight : {QFont::Normal, QFont::Medium, QFont::Bold}) {
            painter.setFont(TirakFonts::font(15, weight, persian));
            painter.drawText(image.rect(), persian ? QStringLiteral("لومارین ۲۴") : QStringLiteral("Lomarin 24"));
        }
    }
    painter.end();
    int bundled = 0;
    for (const std::string& face : mappedFaces()) {
        const bool variable = face.ends_with("-Variable.ttf");
        if (face.starts_with(args.at(0)) || variable) {
            std::cerr << "drawn with " << face << '\n';
            return 3;
        }
        bundled += face.find("Tirak_TirakCore.bundle") != std::string::npos;
    }
    return bundled >= 6 ? 0 : 4;
}

// Where the desktop has its own copies of both families, the program still
// draws every weight with the bundle's instance of it, and fontconfig keeps
// what it read of the bundle's folder for the next start.
TEST(TirakFonts, PreparedFacesAreTheBundlesAndKeptInFontconfigsCache)
{
    testing::TempDir dir;
    const std::filesystem::path desktop = dir / "desktop";
    std::filesystem::create_directories(desktop);
    for (const char* name : {"Inter-Variable", "Vazirmatn-Variable"}) {
        const auto file = TirakResources::bundle().url(name, "ttf");
        ASSERT_TRUE(file);
        std::filesystem::copy_file(*file, desktop / file->filename());
    }
    const std::filesystem::path cache = dir / "cache";
    testing::writeFile(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + desktop.string() +
                                               "</dir><cachedir>" + cache.string() + "</cachedir></fontconfig>\n");
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto child = testing::ChildProcess::start("draw-prepared-faces", {desktop.string()},
                                                  {"FONTCONFIG_FILE=" + (dir / "fonts.conf").string()});
        EXPECT_EQ(child.wait(), 0);
    }
    int cacheFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cache))
        cacheFiles += entry.path().filename().string().find(".cache-") != std::string::npos;
    EXPECT_EQ(cacheFiles, 2) << "one for the desktop's folder, one for the bundle's";
}

// A headless render's set-up: the fontconfig file it points at must load.
TIRAK_CHILD_ROLE("use-bundled-fonts-only")
{
    TirakFonts::useBundledFontsOnly();
    const char* file = std::getenv("FONTCONFIG_FILE");
    if (!file) return 2;
    FcConfig* config = FcConfigCreate();
    const bool loaded = FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file), FcTrue);
    FcConfigDestroy(config);
    return loaded ? 0 : 3;
}

// The bundled faces' set-up lives in one folder of the user's cache: an
// earlier install's is removed, and a cache path that XML would misread
// still makes a valid fontconfig file.
TEST(TirakFonts, BundledSetupKeepsOneFolderAndItsFileLoadsWhateverThePath)
{
    testing::TempDir dir;
    const std::filesystem::path cache = dir / "cache & <more>";
    const std::filesystem::path fonts = cache / "lomarin" / "fonts";
    std::filesystem::create_directories(fonts / "bundled-0ld" / "faces");
    testing::writeFile(fonts / "bundled-0ld" / "tirak-bundled-fonts.conf", "<fontconfig/>");
    // Left half made by a process that has ended.
    std::filesystem::create_directories(fonts / "bundled-0ld.new-999999999");

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        auto child = testing::ChildProcess::start("use-bundled-fonts-only", {},
                                                  {"XDG_CACHE_HOME=" + cache.string(), "FONTCONFIG_FILE="});
        EXPECT_EQ(child.wait(), 0) << "the fontconfig file did not load";
        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(fonts))
            kept.push_back(entry.path().filename().string());
        ASSERT_EQ(kept.size(), 1u) << ::testing::PrintToString(kept);
        EXPECT_TRUE(kept.front().starts_with("bundled-")) << kept.front();
        EXPECT_NE(kept.front(), "bundled-0ld");
    }
}

} // namespace
} // namespace tirak
