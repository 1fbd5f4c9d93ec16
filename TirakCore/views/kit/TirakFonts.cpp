#include "TirakCore/views/kit/TirakFonts.h"

#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/kit/TirakType.h"
#include "TirakCore/platform/UserFolders.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QHash>
#include <QGuiApplication>
#include <QLocale>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace tirak {

namespace fs = std::filesystem;

namespace {

// Qt 6.4 cannot set the 'wght' axis, and fontconfig hands it only the default
// instance of a variable file, from which a bold is faked by smearing; the
// setup script therefore cuts one static file per weight of Vazirmatn and of
// Inter ("Inter-Variable-700.ttf"). Those are preferred when all nine exist,
// else the variable file is used as it is.
std::vector<fs::path> faceFiles(std::string_view name)
{
    const ResourceBundle& bundle = TirakResources::bundle();
    std::vector<fs::path> instances;
    for (const auto& row : TirakType::weights) {
        if (auto file = bundle.url(std::string(name) + "-" + std::to_string(row.axis), "ttf"))
            instances.push_back(*file);
    }
    if (instances.size() == TirakType::weights.size())
        return instances;
    if (auto file = bundle.url(name, "ttf"))
        return {*file};
    return {};
}

struct Families {
    QString vazirmatn;
    QString inter;
};

// The fontconfig file useBundledFontsOnly writes.
constexpr std::string_view bundledFontsConf = "tirak-bundled-fonts.conf";

// Whether useBundledFontsOnly ran (in this process, or in the one that
// started it): fontconfig then lists the bundle's faces and nothing else.
// Read from the environment it set, so every copy of this library in the
// process knows (the widget host and its plug-in each carry one).
bool bundledOnly()
{
    const char* file = std::getenv("FONTCONFIG_FILE");
    return file && fs::path(file).filename() == bundledFontsConf;
}

// The faces fontconfig is to see, the bundle's choice of each family.
std::vector<fs::path> bundledFaceFiles()
{
    std::vector<fs::path> files;
    for (const auto name : {TirakType::vazirmatn, TirakType::inter}) {
        const auto chosen = faceFiles(name);
        files.insert(files.end(), chosen.begin(), chosen.end());
    }
    return files;
}

std::string xmlText(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Links to the faces, the fontconfig file and fontconfig's cache, in `folder`.
bool writeFontSetup(const fs::path& folder, const fs::path& setup, const std::vector<fs::path>& files)
{
    std::error_code error;
    fs::create_directories(folder / "faces", error);
    for (const auto& file : files) {
        fs::create_symlink(file, folder / "faces" / file.filename(), error);
        if (error) return false;
    }
    std::ofstream conf(folder / bundledFontsConf);
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
         << "  <dir>" << xmlText((setup / "faces").string()) << "</dir>\n"
         << "  <cachedir>" << xmlText((setup / "cache").string()) << "</cachedir>\n"
         << "</fontconfig>\n";
    conf.close();
    return static_cast<bool>(conf);
}

// A setup kept in the user's cache, named after the faces' paths, sizes and
// times: fontconfig's cache of them then stays valid from one run to the
// next, where a setup made afresh had every face read again (a good part of
// a widget render command's run). Made under another name and renamed into
// place, so processes starting together never see half of it.
// The setups of other sets of faces (an earlier install's), and those an
// ended process left half made: only the current one is kept.
void removeOtherFontSetups(const fs::path& kept)
{
    std::error_code error;
    for (fs::directory_iterator it(kept.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("bundled-") || it->path() == kept) continue;
        const auto made = name.rfind(".new-");
        if (made != std::string::npos) {
            // Being made by a process still running.
            const pid_t maker = static_cast<pid_t>(std::atol(name.c_str() + made + 5));
            if (maker > 0 && (::kill(maker, 0) == 0 || errno == EPERM)) continue;
        }
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

std::optional<fs::path> keptFontSetup(const std::vector<fs::path>& files)
{
    std::error_code error;
    std::string identity;
    for (const auto& file : files) {
        const auto size = fs::file_size(file, error);
        if (error) return std::nullopt;
        const auto time = fs::last_write_time(file, error);
        if (error) return std::nullopt;
        identity += file.string() + '\n' + std::to_string(size) + '\n'
            + std::to_string(time.time_since_epoch().count()) + '\n';
    }
    const fs::path kept = cacheHome() / "lomarin" / "fonts"
        / ("bundled-" + QByteArray::number(qHash(QByteArray::fromStdString(identity), 0), 16).toStdString());
    if (fs::exists(kept / bundledFontsConf, error)) {
        removeOtherFontSetups(kept);
        return kept;
    }
    const fs::path made = kept.parent_path() / (kept.filename().string() + ".new-" + std::to_string(::getpid()));
    fs::remove_all(made, error);
    const bool written = writeFontSetup(made, kept, files);
    if (written) fs::rename(made, kept, error);
    fs::remove_all(made, error); // nothing left when renamed; another process's setup won otherwise
    if (!fs::exists(kept / bundledFontsConf, error)) return std::nullopt;
    removeOtherFontSetups(kept);
    return kept;
}

// Set by prepareFaces: fontconfig lists the bundle's faces as the only ones of their families.
std::atomic<bool> prepared{false};

// The family a face file names first: the file name's first word.
std::string familyOf(std::string_view name)
{
    return std::string(name.substr(0, name.find('-')));
}

bool isFontFile(const fs::path& file)
{
    const std::string extension = file.extension().string();
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

// The fontconfig set-up of prepareFaces: the desktop's configuration, the
// bundle's folders as font folders, its chosen faces accepted by file, every
// other face of their families rejected (a desktop copy, the variable file
// beside the cut instances). None when a path cannot be said in it.
std::optional<std::string> preparedConfiguration(const std::vector<fs::path>& chosen,
                                                 const std::set<std::string>& families)
{
    std::set<fs::path> folders;
    for (const fs::path& file : chosen)
        folders.insert(file.parent_path());
    std::string accepted;
    for (const fs::path& file : chosen)
        accepted += "<pattern><patelt name=\"file\"><string>" + xmlText(file.string()) + "</string></patelt></pattern>";
    std::string rejected;
    for (const std::string& family : families)
        rejected += "<pattern><patelt name=\"family\"><string>" + xmlText(family) + "</string></patelt></pattern>";
    std::string dirs;
    for (const fs::path& folder : folders) {
        dirs += "<dir>" + xmlText(folder.string()) + "</dir>";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            const fs::path& file = entry.path();
            if (!isFontFile(file) || std::find(chosen.begin(), chosen.end(), file) != chosen.end())
                continue;
            // Not read at all; a glob cannot name a path with its wildcards.
            if (file.string().find_first_of("*?") != std::string::npos)
                return std::nullopt;
            rejected += "<glob>" + xmlText(file.string()) + "</glob>";
        }
        if (error)
            return std::nullopt;
    }
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>" + dirs +
           "<selectfont><acceptfont>" + accepted + "</acceptfont><rejectfont>" + rejected +
           "</rejectfont></selectfont></fontconfig>\n";
}

// Whether `config` lists every chosen face and no other face of their families.
bool listsExactly(FcConfig* config, const std::vector<fs::path>& chosen, const std::set<std::string>& families)
{
    std::set<std::string> missing;
    for (const fs::path& file : chosen)
        missing.insert(file.string());
    FcFontSet* set = FcConfigGetFonts(config, FcSetSystem);
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        FcChar8* family = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        const std::string path(reinterpret_cast<const char*>(file));
        if (missing.erase(path) || std::find(chosen.begin(), chosen.end(), fs::path(path)) != chosen.end())
            continue;
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k)
            if (families.count(reinterpret_cast<const char*>(family)))
                return false;
    }
    return missing.empty();
}

QString registerFace(std::string_view name)
{
    if (bundledOnly() || prepared) {
        // Fontconfig has the faces already (the family is the file name's
        // first word); adding every file again as an application font cost
        // as much as reading them the first time.
        const QString word = QString::fromStdString(familyOf(name));
        for (const QString& family : QFontDatabase::families())
            if (family.compare(word, Qt::CaseInsensitive) == 0) return family;
    }
    QString family;
    for (const auto& file : faceFiles(name)) {
        const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
        if (id < 0)
            continue;
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
            family = families.front();
    }
    return family;
}

const Families& families()
{
    // Registered once, but only once there is an application to register
    // with: an early call must not leave the faces missing for good.
    static std::mutex mutex;
    static std::optional<Families> registered;
    static const Families none;
    std::lock_guard lock(mutex);
    if (!registered) {
        if (!QGuiApplication::instance())
            return none;
        Families f;
        f.vazirmatn = registerFace(TirakType::vazirmatn);
        f.inter = registerFace(TirakType::inter);
        registered = f;
    }
    return *registered;
}

qreal toPointSize(qreal pixelSize)
{
    // Sizes are logical pixels; Qt's point sizes assume 96 dpi for them.
    return pixelSize * 72.0 / 96.0;
}

} // namespace

void TirakFonts::prepareFaces()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (bundledOnly() || QCoreApplication::instance())
            return;
        std::vector<fs::path> chosen;
        std::set<std::string> families;
        for (const auto name : {TirakType::vazirmatn, TirakType::inter}) {
            const auto files = faceFiles(name);
            if (files.empty())
                return; // registerFonts says which is missing
            chosen.insert(chosen.end(), files.begin(), files.end());
            families.insert(familyOf(name));
        }
        const auto configuration = preparedConfiguration(chosen, families);
        if (!configuration)
            return;
        FcConfig* config = FcInitLoadConfig();
        if (!config)
            return;
        const bool ready =
            FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(configuration->c_str()), FcFalse) &&
            FcConfigBuildFonts(config) && listsExactly(config, chosen, families) && FcConfigSetCurrent(config);
        // The current configuration holds a reference of its own.
        FcConfigDestroy(config);
        prepared = ready;
    });
}

void TirakFonts::useBundledFontsOnly()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto files = bundledFaceFiles();
        fs::path folder;
        if (const auto kept = keptFontSetup(files)) {
            folder = *kept;
        } else {
            // The user's cache cannot be written: a setup of this process alone.
            std::error_code error;
            folder = fs::temp_directory_path(error) / ("tirak-fonts-" + std::to_string(::getpid()));
            fs::remove_all(folder, error);
            writeFontSetup(folder, folder, files);
            static const std::string remove = folder.string();
            std::atexit([] {
                std::error_code ignored;
                fs::remove_all(remove, ignored);
            });
        }
        const fs::path conf = folder / bundledFontsConf;
        ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
        // Made current here, fontconfig's own start (when Qt first lists the
        // fonts) is skipped: besides this file it parses every template
        // configuration of the system, which a render never uses.
        if (FcConfig* config = FcConfigCreate()) {
            if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(conf.c_str()), FcTrue) &&
                FcConfigBuildFonts(config))
                FcConfigSetCurrent(config);
            // The current configuration holds a reference of its own.
            FcConfigDestroy(config);
        }
    });
}

bool TirakFonts::registerFonts()
{
    const Families& f = families();
    return !f.vazirmatn.isEmpty() && !f.inter.isEmpty();
}

QString TirakFonts::family(bool persian)
{
    return persian ? families().vazirmatn : families().inter;
}

QFont TirakFonts::font(qreal pixelSize, int weight, bool persian, bool italic)
{
    const Families& f = families();
    QFont font;
    const QString& face = persian ? f.vazirmatn : f.inter;
    if (!face.isEmpty()) {
        QStringList list{face};
        // Persian glyphs inside Latin text come from Vazirmatn at the same weight.
        if (!persian && !f.vazirmatn.isEmpty())
            list.append(f.vazirmatn);
        font.setFamilies(list);
    }
    font.setPointSizeF(toPointSize(pixelSize));
    font.setWeight(QFont::Weight(TirakType::axis(weight)));
    font.setItalic(italic);
    return font;
}

qreal TirakFonts::pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::subheadline: return 11;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    return 13;
}

QFont TirakFonts::font(TextStyle style, bool persian)
{
    return font(pixelSize(style), style == TextStyle::headline ? QFont::Bold : QFont::Normal, persian);
}

QFont TirakFonts::font(const QFont& base, bool persian)
{
    if (base.fixedPitch() || base.styleHint() == QFont::Monospace || base.styleHint() == QFont::TypeWriter)
        return base;
    const Families& f = families();
    if ((persian ? f.vazirmatn : f.inter).isEmpty())
        return base;
    const qreal pixels = base.pixelSize() > 0 ? base.pixelSize() : base.pointSizeF() * 96.0 / 72.0;
    QFont result = font(pixels, base.weight(), persian, base.italic());
    result.setStyleStrategy(base.styleStrategy());
    return result;
}

QFont TirakFonts::editorFont(qreal pixelSize, bool persian)
{
    if (family(persian).isEmpty()) {
        QFont system;
        system.setPointSizeF(toPointSize(pixelSize));
        return system;
    }
    return font(pixelSize, QFont::Normal, persian);
}

QFont TirakFonts::statusFont(bool persian)
{
    const QFont desktop = QGuiApplication::font();
    if (!persian || families().vazirmatn.isEmpty())
        return desktop;
    QFont result = desktop;
    result.setFamilies({families().vazirmatn});
    result.setWeight(QFont::Medium);
    return result;
}

void tirakFont(QWidget* widget, const QFont& base, std::optional<bool> persian)
{
    const bool fa = persian.value_or(widget->locale().language() == QLocale::Persian);
    widget->setFont(TirakFonts::font(base, fa));
}

void tirakFont(QWidget* widget, TextStyle style, std::optional<bool> persian)
{
    const bool fa = persian.value_or(widget->locale().language() == QLocale::Persian);
    widget->setFont(TirakFonts::font(style, fa));
}

} // namespace tirak
