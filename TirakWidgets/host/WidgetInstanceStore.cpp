/*
 * Converts the list of placed widgets to a versioned JSON document and back, and reads and writes
 * that document as one file. Decoding separates entries it can use from those it cannot, and
 * encoding takes both groups, so the caller has to hand the unreadable ones back on each save.
 * Loading distinguishes a missing file, a usable one, one that cannot be read just now and a
 * damaged one; only the damaged one is moved aside.
 */
#include "TirakWidgets/host/WidgetInstanceStore.h"

#include "TirakCore/platform/SharedFile.h"
#include "TirakCore/platform/UserFolders.h"
#include "TirakWidgets/host/HostTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <chrono>
#include <system_error>

namespace tirak::widgets {

namespace fs = std::filesystem;

namespace {

// decode() accepts exactly this number, and load() treats a refused file as damaged. Raising it
// without also reading the old format would therefore set existing lists aside.
constexpr int fileVersion = 1;
// The limit given to the reader: 4 * 1024 * 1024 = 4,194,304 bytes.
constexpr std::size_t fileCap = 4 * 1024 * 1024;

} // namespace

WidgetInstanceStore::WidgetInstanceStore(fs::path file) : file_(std::move(file)) {}

fs::path WidgetInstanceStore::defaultFile()
{
    return configHome() / "tirak-widget-host" / "instances.json";
}

QByteArray WidgetInstanceStore::encode(const std::vector<WidgetInstance>& instances, const QJsonArray& unreadable)
{
    QJsonArray list;
    for (const auto& instance : instances) {
        list.append(QJsonObject{
            {QStringLiteral("id"), instance.id},
            {QStringLiteral("kind"), instance.kind},
            {QStringLiteral("family"), familyName(instance.family)},
            {QStringLiteral("configuration"), instance.configuration},
            {QStringLiteral("position"),
             QJsonObject{{QStringLiteral("x"), instance.position.x()}, {QStringLiteral("y"), instance.position.y()}}},
        });
    }
    // These go after the readable entries, so the order can change: a file with A, broken, B is
    // written back as A, B, broken.
    for (const auto& entry : unreadable) list.append(entry);
    const QJsonObject root{{QStringLiteral("version"), fileVersion}, {QStringLiteral("instances"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Faults in the document as a whole return nullopt and set `problem`, which may be null. A fault
// in a single entry does not fail the call; it is collected in the result, which may then hold no
// instances at all.
std::optional<DecodedInstances> WidgetInstanceStore::decode(const QByteArray& bytes, QString* problem)
{
    const auto fail = [&](QString why) -> std::optional<DecodedInstances> {
        if (problem) *problem = std::move(why);
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(hostText("not JSON: ", QStringLiteral("JSON نیست: ")) + error.errorString());
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QStringLiteral("instances")).isArray())
        return fail(hostText("no list of instances", QStringLiteral("فهرست ویجت\u200cها در آن نیست")));
    // A missing or non-numeric version reads as -1 and is refused like any other unknown number.
    if (root.value(QStringLiteral("version")).toInt(-1) != fileVersion)
        return fail(hostText("unknown file version", QStringLiteral("نسخهٔ پرونده ناشناخته است")));
    DecodedInstances result;
    QSet<QString> seen;
    int position = 0;
    for (const auto& item : root.value(QStringLiteral("instances")).toArray()) {
        // Counted before anything is skipped, so the number in a message is the entry's place in
        // the file, starting at 1.
        ++position;
        // An item that is not an object becomes an empty one, so the reads below yield empty
        // values and the check that follows rejects it.
        const QJsonObject object = item.toObject();
        WidgetInstance instance;
        instance.id = object.value(QStringLiteral("id")).toString();
        instance.kind = object.value(QStringLiteral("kind")).toString();
        const auto family = familyFromName(object.value(QStringLiteral("family")).toString());
        const QJsonValue configuration = object.value(QStringLiteral("configuration"));
        const QJsonObject place = object.value(QStringLiteral("position")).toObject();
        // A missing configuration is accepted and becomes an empty one, but a present value of
        // another type, such as a string or null, makes the entry unreadable. The position is not
        // checked.
        if (!item.isObject() || instance.id.isEmpty() || instance.kind.isEmpty() || !family
            || !(configuration.isObject() || configuration.isUndefined())) {
            // Only this widget is lost to the session; its entry stays in the file.
            result.unreadable.append(item);
            result.unreadableWhy << hostText("entry %1 (\"%2\") has no readable id, kind, family or configuration",
                                             QStringLiteral("مورد %1 («%2») شناسه، گونه، اندازه یا پیکربندی خوانا ندارد"))
                                        .arg(position)
                                        .arg(instance.id);
            continue;
        }
        // One window per id: a repeated id (an edit by hand) keeps its first widget.
        if (seen.contains(instance.id)) continue;
        // Only readable entries claim an id: a broken entry with id "a" does not shut out a good
        // "a" after it. A repeated readable entry is not added to the unreadable ones, so the next
        // save leaves it out.
        seen.insert(instance.id);
        instance.family = *family;
        instance.configuration = configuration.toObject();
        // A missing or non-numeric coordinate becomes 0, so an entry without a position lands at
        // (0, 0).
        instance.position = QPoint(place.value(QStringLiteral("x")).toInt(), place.value(QStringLiteral("y")).toInt());
        result.instances.push_back(std::move(instance));
    }
    return result;
}

// An empty `problem` means the list may be saved again, even if some entries were unreadable. A
// `problem` without `setAside` means the file is still in place, and the controller then blocks
// saving.
InstanceLoad WidgetInstanceStore::load() const
{
    InstanceLoad result;
    const FileContents contents = readFileContents(file_, fileCap);
    if (!contents.bytes && !contents.error) return result; // no widgets yet
    QString problem;
    if (contents.bytes) {
        if (auto decoded = decode(QByteArray::fromStdString(*contents.bytes), &problem)) {
            result.instances = std::move(decoded->instances);
            result.unreadable = std::move(decoded->unreadable);
            result.unreadableWhy = std::move(decoded->unreadableWhy);
            return result;
        }
    } else {
        problem = QString::fromStdString(contents.error->message);
        // Other read errors fall through and are handled like a file that does not decode.
        if (contents.error->kind == FileError::Kind::io) {
            // An I/O error may pass: the file stays where it is, and is not written over.
            result.problem = hostText("cannot read %1: %2", QStringLiteral("%1 خوانده نمی\u200cشود: %2"))
                                 .arg(QString::fromStdString(file_.string()), problem);
            return result;
        }
    }
    // Keep the damaged file for the user, as every store does; the next save starts a fresh one.
    std::error_code ec;
    const auto aside = moveAsideUnreadable(
        file_, std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()), ec);
    result.problem = hostText("the widget list %1 is damaged (%2)", QStringLiteral("فهرست ویجت\u200cها در %1 آسیب دیده است (%2)"))
                         .arg(QString::fromStdString(file_.string()), problem);
    // Without `setAside` the controller knows the damaged file still has its old name and does not
    // write over it.
    if (!aside)
        result.problem += hostText("; it could not be moved aside: %1", QStringLiteral("؛ نمی\u200cشود آن را کنار گذاشت: %1"))
                              .arg(QString::fromStdString(ec.message()));
    else
        result.setAside = *aside;
    return result;
}

// Returns the error text, or nullopt on success.
std::optional<QString> WidgetInstanceStore::save(const std::vector<WidgetInstance>& instances,
                                                const QJsonArray& unreadable) const
{
    std::error_code ec;
    // The folder may not exist before the first save. One that is already there is not an error,
    // so this can run each time.
    fs::create_directories(file_.parent_path(), ec);
    if (ec) return QString::fromStdString(ec.message());
    const QByteArray bytes = encode(instances, unreadable);
    // The view points into `bytes` without copying, so the array has to live until the write
    // returns.
    if (auto error = atomicWrite(file_, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        return QString::fromStdString(error->message);
    return std::nullopt;
}

} // namespace tirak::widgets
