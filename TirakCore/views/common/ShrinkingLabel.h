#pragma once

// One line of plain text that shrinks its font down to a minimum scale when
// its box is too narrow, and elides what still does not fit. Never wraps.

#include <QColor>
#include <QRectF>
#include <QWidget>

namespace tirak {

class ShrinkingLabel : public QWidget {
    Q_OBJECT
public:
    explicit ShrinkingLabel(qreal minScale = 1, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    // Left to right whatever the layout direction: amounts and codes.
    void setForceLeftToRight(bool ltr);
    // The direction the text reads in; by default its first letter's. A
    // caption that mixes scripts reads in its language's ("فولاد · Toman per
    // share" keeps the symbol first in English).
    void setTextDirection(Qt::LayoutDirection direction);
    // The direction the current text is drawn in.
    Qt::LayoutDirection readingDirection() const;
    // Cuts after the last whole word that fits ("≈ 10.2 billion…"), for
    // texts whose last word is a unit that half a word would misname.
    void setElidesWholeWords(bool whole);
    // A pill of `color` behind the drawn text, which keeps it off a picture
    // behind the label; the text then sits `backingPadding` inside the label.
    void setBacking(const QColor& color);
    static constexpr int backingPadding = 4;

    // The font scale and the text drawn at a given width.
    qreal scaleFor(qreal width) const;
    QString drawnText(qreal width) const;
    // Where the text (or its pill) is drawn at the current size; empty when blank.
    QRectF drawnArea() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString elided(const QFont& font, qreal width) const;
    QFont scaledFont(qreal scale) const;
    // The text's advance in the label's font, measured once per text and font.
    qreal naturalWidth() const;

    QString text_;
    QColor color_;
    qreal minScale_;
    Qt::Alignment alignment_ = Qt::AlignLeading;
    Qt::LayoutDirection direction_ = Qt::LayoutDirectionAuto;
    bool wholeWords_ = false;
    QColor backing_;
    mutable qreal natural_ = -1;
};

// Drops the directional isolates U+2066…U+2069: drawn text is laid out as an
// explicit left-to-right run instead, because the text engine does not keep
// a currency sign inside an isolate on its own side.
QString withoutIsolates(QString text);
// The text between U+2066 and U+2069, for accessible, copied and tooltip texts.
QString leftToRightIsolated(const QString& text);
// A user's or a feed's text for a button or an action: its "&" stays a
// character instead of marking a keyboard shortcut ("R&D", "S&P 500").
QString withoutMnemonic(const QString& text);

} // namespace tirak
