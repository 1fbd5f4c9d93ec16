#pragma once

// The quick note: one plain-text note kept in the application's own
// preferences under "tirak.quickNote.text". The panel's note page and the
// legacy workspace's note editor share one instance. Typing is written out
// within a second (coalesced), and whatever is pending is written on quit.

#include "TirakCore/platform/Preferences.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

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
    // Writes a pending change now; false when the store refused it (the
    // change stays pending and is tried again).
    bool flush();

    // Cuts `text` to at most `bytes` UTF-8 bytes without splitting a character.
    static QString clipped(const QString& text, qsizetype bytes = maximumBytes);

Q_SIGNALS:
    // The note changed (typed here, or written by the other program).
    void textChanged(const QString& text);

private:
    void reloadFromStore();

    std::shared_ptr<Preferences> preferences_;
    Preferences::SubscriptionToken subscription_ = 0;
    QString text_;
    QTimer timer_;
    bool pending_ = false;
};

} // namespace tirak
