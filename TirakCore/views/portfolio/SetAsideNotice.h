#pragma once

// The note that a portfolio file could not be read and was set aside: a
// sentence in the user's words ("your holdings", "your price history"), then
// the kept copy's path as the place to find it, on a line of its own, left to
// right and never broken (elided in the middle when narrow, whole in its
// tooltip), and a button that closes the note. It says `shown` once it has
// been on screen with a copy, `closed` when the user closes it.

#include "TirakCore/storage/SetAsideFiles.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace tirak {

class ShownOnScreen;

class SetAsideNotice : public QWidget {
    Q_OBJECT
public:
    enum class Subject { holdings, history };

    SetAsideNotice(Subject subject, bool fa, QWidget* parent = nullptr);

    // Shows the note of `copy`; hidden while none.
    void setCopy(const std::optional<SetAsideFile>& copy);
    const std::optional<SetAsideFile>& copy() const { return copy_; }

    // The sentence before the path.
    static QString sentence(Subject subject, bool fa);
    // The path as shown: the home folder as "~".
    static QString shownPath(const std::filesystem::path& path);
    // The whole note as read aloud: the sentence, then the path isolated
    // left to right (U+2066 … U+2069); empty while hidden.
    QString text() const;
    // The path as drawn at the current width.
    QString drawnPath() const;
    QToolButton* closeButton() const { return close_; }

Q_SIGNALS:
    void shown(const SetAsideFile& copy);
    void closed(const SetAsideFile& copy);

private:
    Subject subject_;
    bool fa_;
    std::optional<SetAsideFile> copy_;
    QLabel* sentence_ = nullptr;
    QWidget* path_ = nullptr;
    QToolButton* close_ = nullptr;
    ShownOnScreen* sighting_ = nullptr;
};

} // namespace tirak
