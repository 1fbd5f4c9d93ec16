/*
 * Shows a sentence, a path and a close button for one file copy, and stays hidden while it has
 * none. setCopy drives everything: it shows the widget, fills in the path and the accessible name,
 * and arms the sighting that leads to `shown`. A click on the button only emits `closed`; the note
 * stays until its owner calls setCopy with none.
 */
#include "TirakCore/views/portfolio/SetAsideNotice.h"

#include "TirakCore/views/common/ShownOnScreen.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tirak {

namespace {

bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

// A path on one line, always left to right and never broken: cut in its
// middle when narrower than the path, so that both the folder and the copy's
// dated name stay in view. It sits at the line's leading edge.
class PathLine : public QWidget {
public:
    explicit PathLine(QWidget* parent) : QWidget(parent)
    {
        setFont(TirakFonts::font(TextStyle::caption, false));
        // The width hint is ignored, so a long path neither widens the card nor keeps it from
        // shrinking.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setPath(const QString& path)
    {
        path_ = path;
        setToolTip(path);
        setAccessibleName(path);
        updateGeometry();
        update();
    }

    // Cut anew from the current width at each call, so painting and drawnPath agree after a
    // resize.
    QString drawn() const { return fontMetrics().elidedText(path_, Qt::ElideMiddle, width()); }

    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(path_) + 1, fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(TirakColors::muted(darkPalette(*this)));
        painter.setFont(font());
        // Forcing left to right also keeps the painter from mirroring the alignment, so the
        // leading side must be picked here: right in a Persian layout, left otherwise.
        const Qt::Alignment side = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        painter.drawText(rect(), int(side | Qt::AlignVCenter | Qt::TextForceLeftToRight | Qt::TextSingleLine),
                         drawn());
    }

private:
    QString path_;
};

} // namespace

SetAsideNotice::SetAsideNotice(Subject subject, bool fa, QWidget* parent)
    : QWidget(parent), subject_(subject), fa_(fa)
{
    setObjectName(subject == Subject::holdings ? QStringLiteral("portfolio.holdingsSetAside")
                                               : QStringLiteral("portfolio.historySetAside"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    sentence_ = new QLabel(sentence(subject, fa), this);
    sentence_->setTextFormat(Qt::PlainText);
    sentence_->setWordWrap(true);
    sentence_->setFont(TirakFonts::font(TextStyle::caption, fa));
    lines->addWidget(sentence_);
    auto* path = new PathLine(this);
    path_ = path;
    lines->addWidget(path);
    // A taller place leaves its room under the note, not between its lines.
    lines->addStretch(1);
    row->addLayout(lines, 1);

    close_ = new QToolButton(this);
    close_->setObjectName(objectName() + QStringLiteral(".close"));
    close_->setAutoRaise(true);
    close_->setIcon(symbolIcon("symbol-xmark", TirakColors::muted(darkPalette(*this)), 12));
    close_->setIconSize({12, 12});
    close_->setFixedSize(24, 24);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setAccessibleName(fa ? QStringLiteral("بستن") : QStringLiteral("Close"));
    close_->setToolTip(close_->accessibleName());
    row->addWidget(close_, 0, Qt::AlignTop);
    connect(close_, &QToolButton::clicked, this, [this] {
        if (!copy_) return;
        // Copied before the signal, because a receiver may call setCopy and change `copy_` while
        // others still read the argument.
        const SetAsideFile copy = *copy_;
        Q_EMIT closed(copy);
    });

    // Nothing to tell until a copy is set.
    sighting_ = new ShownOnScreen(sentence_, {});
    hide();
}

QString SetAsideNotice::sentence(Subject subject, bool fa)
{
    if (subject == Subject::holdings)
        return fa ? QStringLiteral("فهرست دارایی\u200cهای شما خوانده نشد و کنار گذاشته شد؛ فهرست تازه\u200cای شروع شد. "
                                   "نسخهٔ قبلی در این مسیر نگه داشته شده است:")
                  : QStringLiteral("Your holdings could not be read and were set aside; a new list was started. "
                                   "The old copy is kept at:");
    return fa ? QStringLiteral("تاریخچهٔ قیمت\u200cهای شما خوانده نشد و کنار گذاشته شد؛ تاریخچهٔ تازه\u200cای شروع شد. "
                               "نسخهٔ قبلی در این مسیر نگه داشته شده است:")
              : QStringLiteral("Your price history could not be read and was set aside; a new one was started. "
                               "The old copy is kept at:");
}

QString SetAsideNotice::shownPath(const std::filesystem::path& path)
{
    const QString full = QString::fromStdString(path.string());
    const QString home = QDir::homePath();
    if (home.size() > 1 && full.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + full.mid(home.size());
    return full;
}

void SetAsideNotice::setCopy(const std::optional<SetAsideFile>& copy)
{
    // Setting the same copy again must not rearm the sighting, or `shown` could be told again for
    // one copy.
    if (copy == copy_) return;
    copy_ = copy;
    // Must come before text() below, which is empty while the note is hidden and would leave the
    // accessible name blank.
    setVisible(copy_.has_value());
    if (!copy_) return;
    static_cast<PathLine*>(path_)->setPath(shownPath(copy_->keptAs));
    setAccessibleName(text());
    // The copy painted is the one told, even when another replaced it before the call.
    sighting_->rearm([this, painted = *copy_] { Q_EMIT shown(painted); });
}

QString SetAsideNotice::text() const
{
    // isHidden is true only for a note hidden itself, so the text is there even before the
    // surrounding window is shown.
    if (!copy_ || isHidden()) return {};
    return sentence_->text() + QLatin1Char(' ') + QChar(0x2066) + shownPath(copy_->keptAs) + QChar(0x2069);
}

// The cast holds because the constructor puts nothing but a PathLine in `path_`; the member is a
// plain QWidget since that class is local to this file.
QString SetAsideNotice::drawnPath() const { return static_cast<PathLine*>(path_)->drawn(); }

} // namespace tirak
