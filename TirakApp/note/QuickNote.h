#pragma once

// The quick note: one plain-text note kept in the application's own
// preferences under "tirak.quickNote.text". The panel's note page and the
// legacy workspace's note editor share one instance. Typing is written out
// within a second (coalesced), and whatever is pending is written on quit.
// A failed write keeps the text in memory and is tried again with the next
// change; a write that still fails on quit leaves the text in a rescue file.

#include "TirakCore/platform/Preferences.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>

namespace tirak {

class QuickNote : public QObject {
    Q_OBJECT
public:
    static constexpr const char* preferenceKey = "tirak.quickNote.text";
    // Longest note kept, in UTF-8 bytes; longer text is cut at a character boundary.
    static constexpr qsizetype maximumBytes = 1024 * 1024;
    // Longest wait between a change and its write.
    static constexpr int saveDelayMs = 300;

    // Reads the note from `preferences` (the standard store when null). A
    // pending change is written on the application's quit and on destruction.
    explicit QuickNote(std::shared_ptr<Preferences> preferences = nullptr, QObject* parent = nullptr);
    ~QuickNote() override;

    // The instance the panel and the legacy workspace share.
    static QuickNote& shared();

    const QString& text() const { return text_; }
    // Keeps at most maximumBytes and schedules the write; true when the text
    // had to be cut.
    bool setText(const QString& text);

    bool hasPendingSave() const { return pending_; }
    bool hasScheduledSave() const { return timer_.isActive(); }
    // Writes a pending change now; false when the store refused it (the
    // change stays pending and is tried again with the next change).
    bool flush();
    // Why the last write failed; none once a write succeeds.
    const std::optional<FileError>& saveFailure() const { return failure_; }
    // What the note's editors say while writes fail.
    static QString saveFailureText(bool fa);

    // Where the text goes when it cannot be saved on quit (the home folder unless set).
    void setRescueFolder(std::filesystem::path folder) { rescueFolder_ = std::move(folder); }
    // On quit: a pending change that the store still refuses is written to
    // a rescue file in the rescue folder; its path, or none when nothing needed it.
    std::optional<std::filesystem::path> flushOrRescue();

    // Cuts `text` to at most `bytes` UTF-8 bytes without splitting a character.
    static QString clipped(const QString& text, qsizetype bytes = maximumBytes);

Q_SIGNALS:
    // The note changed (typed here, or written by the other program).
    void textChanged(const QString& text);
    // A write failed after the ones before it had worked, or worked after a failure.
    void saveFailureChanged();

private:
    void reloadFromStore();

    std::shared_ptr<Preferences> preferences_;
    Preferences::SubscriptionToken subscription_ = 0;
    QString text_;
    QTimer timer_;
    bool pending_ = false;
    std::optional<FileError> failure_;
    std::filesystem::path rescueFolder_;
};

} // namespace tirak
