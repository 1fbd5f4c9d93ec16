/*
 * Keeps one note in memory and writes it to the preferences a short while after a change. A change
 * is pending until a write succeeds, and while it is, text arriving from the store is ignored.
 * When the application quits or the note is destroyed, a pending text is written at once, or to a
 * rescue file if the store refuses it. Text is cut to a byte limit on its way in, whether it is
 * typed or loaded.
 */
#include "TirakApp/note/QuickNote.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <QtDebug>

#include <fstream>

#include <algorithm>

namespace tirak {

QuickNote::QuickNote(std::shared_ptr<Preferences> preferences, QObject* parent)
    : QObject(parent), preferences_(preferences ? std::move(preferences) : Preferences::standard())
{
    timer_.setSingleShot(true);
    timer_.setInterval(saveDelayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { flush(); });
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { flushOrRescue(); });

    if (preferences_) {
        if (auto stored = preferences_->string(preferenceKey))
            text_ = clipped(QString::fromStdString(*stored));
        // The legacy workspace of the other process may write the same key.
        QPointer<QuickNote> self(this);
        subscription_ = preferences_->subscribe([self](const std::vector<std::string>& keys) {
            if (std::find(keys.begin(), keys.end(), preferenceKey) == keys.end())
                return;
            // The reload is queued to the application's thread and not run inside the store's
            // callback. The note may be gone by then, which the QPointer shows.
            QMetaObject::invokeMethod(
                qApp ? static_cast<QObject*>(qApp) : nullptr,
                [self] {
                    if (self)
                        self->reloadFromStore();
                },
                Qt::QueuedConnection);
        });
    }
}

QuickNote::~QuickNote()
{
    // Unsubscribing comes first, so the write below cannot call back into a note that is being
    // destroyed.
    if (preferences_)
        preferences_->unsubscribe(subscription_);
    flushOrRescue();
}

QuickNote& QuickNote::shared()
{
    // The application owns the note and deletes it, so the reference must not outlive the
    // application.
    static auto* note = new QuickNote(nullptr, QCoreApplication::instance());
    return *note;
}

// Returns whether the text was cut, not whether it changed; a cut text that equals the current one
// still gives true.
bool QuickNote::setText(const QString& text)
{
    const QString kept = clipped(text);
    const bool cut = kept.size() != text.size();
    if (kept == text_)
        return cut;
    text_ = kept;
    // Coalesce typing: the first change starts the clock, later ones ride along.
    pending_ = true;
    if (!timer_.isActive())
        timer_.start();
    Q_EMIT textChanged(text_);
    return cut;
}

bool QuickNote::flush()
{
    if (!pending_)
        return true;
    // Stopped before the write, so after a failure no timer is running and the next change can
    // start it again.
    timer_.stop();
    if (preferences_) {
        if (auto error = preferences_->set(preferenceKey, text_.toStdString())) {
            // No busy retry: the next change or the quit tries again, the text stays here.
            const bool first = !failure_;
            // A repeated failure renews the error without a signal; listeners hear only when
            // failing begins or ends.
            failure_ = std::move(error);
            if (first)
                Q_EMIT saveFailureChanged();
            return false;
        }
    }
    pending_ = false;
    if (failure_) {
        failure_.reset();
        Q_EMIT saveFailureChanged();
    }
    return true;
}

QString QuickNote::saveFailureText(bool fa)
{
    return fa ? QStringLiteral("یادداشت ذخیره نشد. متن همین\u200cجا می\u200cماند و با تغییر بعدی دوباره ذخیره می\u200cشود.")
              : QStringLiteral("The note couldn't be saved. The text stays here and is saved again with your next change.");
}

// An empty result means either that the text was saved or that the rescue file failed too; in the
// second case the change stays pending.
std::optional<std::filesystem::path> QuickNote::flushOrRescue()
{
    if (flush())
        return std::nullopt;
    const std::filesystem::path folder =
        rescueFolder_.empty() ? std::filesystem::path(QDir::homePath().toStdString()) : rescueFolder_;
    const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
    const std::filesystem::path file = folder / ("lomarin-quick-note-" + stamp + ".txt");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text_.toStdString();
    out.close();
    // Checked after closing, because buffered text may fail to reach the disk only then.
    if (!out) {
        qWarning().noquote() << "The quick note could not be saved and no rescue file could be written:"
                             << QString::fromStdString(failure_ ? failure_->message : std::string());
        return std::nullopt;
    }
    qWarning().noquote() << "The quick note could not be saved; its text is kept in"
                         << QString::fromStdString(file.string());
    // Quitting and then destroying the note both lead here; this keeps the second call from
    // writing another file.
    pending_ = false;
    return file;
}

void QuickNote::reloadFromStore()
{
    // Our own unsaved typing wins over a write that came in meanwhile.
    if (pending_ || !preferences_)
        return;
    // A missing key counts as empty text, so removing it elsewhere empties the note.
    const QString stored = clipped(QString::fromStdString(preferences_->string(preferenceKey).value_or(std::string())));
    if (stored == text_)
        return;
    text_ = stored;
    Q_EMIT textChanged(text_);
}

QString QuickNote::clipped(const QString& text, qsizetype bytes)
{
    // Fast path: UTF-16 length times three bounds the UTF-8 length.
    if (text.size() * 3 <= bytes)
        return text;
    // Three Persian letters take 6 bytes in UTF-8. With a limit of 5 the loop counts 2, then 4,
    // stops before 6 and keeps two letters.
    qsizetype used = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = text.at(i).unicode();
        qsizetype units = 1;
        qsizetype size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // A surrogate pair is counted as one character of 4 bytes, so the cut cannot fall between
        // its halves.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            units = 2;
            size = 4;
        }
        if (used + size > bytes)
            break;
        used += size;
        i += units;
    }
    return text.left(i);
}

} // namespace tirak
