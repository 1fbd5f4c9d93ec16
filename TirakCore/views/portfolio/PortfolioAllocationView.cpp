/*
 * Draws the portfolio's division as a ring with a legend and lets the user choose one holding. The
 * view owns the state, the allocation and the choice, and setSummary() and choose() both end in
 * refresh(), which updates the centre labels, the legend and the menu. The ring stores no data of
 * its own and asks the view for its wedges at every paint, while the legend is handed a copy.
 * Mouse, keyboard, accessibility and menu input all lead to choose(), the one place that changes
 * the choice and announces it.
 */
#include "TirakCore/views/portfolio/PortfolioAllocationView.h"

#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/ArtworkPainters.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace tirak {

namespace {

namespace Dial = PortfolioAllocationDial;

// Judged from the window colour, whose lightness runs from 0 to 255. Painting code asks again each
// time, so the ring and the legend follow a palette change at their next repaint.
bool darkPalette(const QWidget& widget) { return widget.palette().color(QPalette::Window).lightness() < 128; }

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The remainder is handled first because the lines after it dereference key.item. A holding
// without a fixed colour gets its own hue at one common saturation and brightness, so that such
// arcs look like a set; a hue of 180 becomes 0.5.
QColor wedgeColor(const Dial::Key& key, bool dark)
{
    if (key.isRemainder()) return TirakColors::resolve(TirakPalette::Allocation::remainder, dark);
    if (const auto fixed = Dial::fixedColor(*key.item)) return TirakColors::resolve(*fixed, dark);
    return QColor::fromHsvF(float(Dial::hue(*key.item)) / 360.0f, 0.53f, 0.71f);
}

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// For widgets that are only looked at: clicks fall through to whatever lies beneath, and the Tab
// key passes them by.
void decorative(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setFocusPolicy(Qt::NoFocus);
}

// The grey ring of the waiting state.
class WaitingRing : public QWidget {
public:
    explicit WaitingRing(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(PortfolioAllocationView::ringSide, PortfolioAllocationView::ringSide);
        decorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = width();
        // The pen is centred on the ellipse, so the rectangle is inset by half the line. Without
        // that the outer half of the ring would be cut off at the widget's edge.
        const qreal line = 0.13 * side;
        painter.setPen(QPen(withAlpha(TirakColors::muted(darkPalette(*this)), 0.16), line));
        painter.drawEllipse(QRectF(line / 2, line / 2, side - line, side - line));
    }
};

// The ring of arcs; its centre label is a child laid over it.
class AllocationDial : public QWidget {
public:
    AllocationDial(PortfolioAllocationView* view, QWidget* parent) : QWidget(parent), view_(view)
    {
        setObjectName(QStringLiteral("portfolio.allocation.chart"));
        setFixedSize(PortfolioAllocationView::ringSide, PortfolioAllocationView::ringSide);
        // Fixed, because child widgets inherit the direction: the labels in the centre would
        // otherwise be mirrored in a right-to-left app.
        setLayoutDirection(Qt::LeftToRight);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }

    PortfolioAllocationView* view() const { return view_; }

protected:
    // Takes the wedges from the view at each paint, so a plain update() is enough after a change.
    // The arc is marked as chosen by comparing ids with the selected wedge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = darkPalette(*this);
        const qreal side = width();
        const auto wedges = view_->wedges();
        const auto selected = Dial::selectedWedge(wedges, view_->choice());
        for (const auto& arc : Dial::arcs(wedges)) {
            const bool chosen = selected && selected->id == arc.wedge.id;
            // The band runs from 0.67 of the half side out to k. The circle is its middle line and
            // the pen covers its thickness. With a side of 102 a chosen arc has diameter 85.17 and
            // width 16.83, reaching from radius 34.17 to 51, the widget's edge; the others stop at
            // 47.94. The inner edge is the same for all.
            const qreal k = chosen ? 1 : 0.94;
            const qreal diameter = (k + 0.67) * side / 2;
            const qreal lineWidth = (k - 0.67) * side / 2;
            const QRectF circle((side - diameter) / 2, (side - diameter) / 2, diameter, diameter);
            const QColor color = wedgeColor(arc.wedge.id, dark);
            // The gradient spans the whole ring and not the single arc, so all wedges are shaded
            // as if lit from the same side.
            QLinearGradient gradient(0, 0, 0, side);
            gradient.setColorAt(0, color.lighter(112));
            gradient.setColorAt(1, color.darker(106));
            painter.setOpacity(chosen ? 1 : 0.69);
            // Flat caps end each arc exactly at its share; round or square ones would run into the
            // neighbours.
            QPen pen(QBrush(gradient), lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.setPen(pen);
            // Qt counts degrees anticlockwise from three o'clock; turns run clockwise from twelve.
            const int start = qRound((90 - arc.start * 360) * 16);
            // Negative spans run clockwise. An arc from 0.25 to 0.5 of a turn starts at 0, three
            // o'clock, and spans -1440 sixteenths of a degree, ending at six o'clock.
            const int span = -qRound((arc.end - arc.start) * 360 * 16);
            // A share below 1/11520 of a turn rounds to a span of zero and is skipped.
            if (span != 0) painter.drawArc(circle, start, span);
        }
    }

    // The centre labels let the mouse through, so clicks on them arrive here too, already in the
    // ring's own coordinates, which is what clickRing() expects.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) view_->clickRing(event->position());
    }

    // The arrow keys do the same as the accessibility actions. Other keys go to the base class,
    // which leaves them for the parent widget to handle.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) return view_->step(1);
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) return view_->step(-1);
        QWidget::keyPressEvent(event);
    }

private:
    PortfolioAllocationView* view_;
};

// Presents the ring to screen readers as a slider: its value is the description of the selection,
// and increase and decrease step through the holdings.
class DialAccessible : public QAccessibleWidget {
public:
    explicit DialAccessible(AllocationDial* dial) : QAccessibleWidget(dial, QAccessible::Slider) {}

    // The cast holds because the constructor accepts nothing but an AllocationDial.
    PortfolioAllocationView* view() const { return static_cast<AllocationDial*>(widget())->view(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return qt(Dial::title(view()->fa()));
        if (t == QAccessible::Value) return view()->selectionDescription();
        return QAccessibleWidget::text(t);
    }
    // The centre labels are real child widgets and would otherwise be read out as well, repeating
    // what the value already says.
    int childCount() const override { return 0; }
    QStringList actionNames() const override { return {increaseAction(), decreaseAction()}; }
    void doAction(const QString& name) override
    {
        if (name == increaseAction()) view()->step(1);
        if (name == decreaseAction()) view()->step(-1);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt offers this factory every object that needs an interface, and null passes the object on. The
// type is tested by dynamic_cast because AllocationDial has no Q_OBJECT, so the class name handed
// in cannot identify it.
QAccessibleInterface* dialAccessibleFactory(const QString&, QObject* object)
{
    if (auto* dial = dynamic_cast<AllocationDial*>(object)) return new DialAccessible(dial);
    return nullptr;
}

// The legend: the title with a chevron over one line per wedge (dot, name,
// share), painted; the whole rectangle is a button that opens the holdings menu.
class Legend : public QWidget {
public:
    // The menu is taken as a reference to the view's pointer, because the view creates the menu
    // only after the legend. A copied pointer would stay null for good.
    Legend(QMenu*& menu, bool fa, QWidget* parent) : QWidget(parent), menu_(menu), fa_(fa)
    {
        setObjectName(QStringLiteral("portfolio.allocation.legend"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The height depends on the number of wedges, so the layout has to be told as well as the
    // painting.
    void setWedges(std::vector<Dial::Wedge> wedges)
    {
        wedges_ = std::move(wedges);
        updateGeometry();
        update();
    }

    // popup() returns at once, and the choice arrives later through the actions. In a
    // right-to-left layout the menu is moved left by its own width so that it lines up with the
    // legend's right edge: for a legend 200 wide and a menu 150 wide the anchor is x = 199 - 150 =
    // 49.
    void open()
    {
        if (!menu_) return;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QPoint anchor = rtl ? rect().bottomRight() : rect().bottomLeft();
        if (rtl) anchor.rx() -= menu_->sizeHint().width();
        menu_->popup(mapToGlobal(anchor));
    }

    // Has to agree with the distances used in paintEvent(). For three wedges, with a heading of 20
    // and lines of 16, the height is 20 + 2 + 3 * 21 = 85; painting puts the lines at 27, 48 and
    // 69, and the last ends at 85.
    QSize sizeHint() const override
    {
        const QFontMetrics heading(headingFont());
        const QFontMetrics line(lineFont());
        const QFontMetrics share(shareFont());
        int width = heading.horizontalAdvance(qt(Dial::title(fa_))) + 6 + 11;
        for (const auto& wedge : wedges_)
            width = std::max(width, 7 + 7 + line.horizontalAdvance(qt(Dial::name(wedge.id, fa_))) + 4 +
                                        share.horizontalAdvance(qt(Dial::percent(wedge.fraction))));
        return {width, headingHeight() + 2 + int(wedges_.size()) * (lineHeight() + 5)};
    }
    // The legend may become narrower than its text, since names are shortened when painted, but it
    // never gives up height.
    QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = darkPalette(*this);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // A run `width` wide, `x` from the leading edge.
        auto place = [&](qreal x, qreal y, qreal width, qreal height) {
            // Mirrors a run for right-to-left: in a legend 200 wide, the dot at x = 0 with width 7
            // lands at 193. this-> is needed because the parameter width hides the method.
            return rtl ? QRectF(this->width() - x - width, y, width, height) : QRectF(x, y, width, height);
        };
        const QString title = qt(Dial::title(fa_));
        painter.setFont(headingFont());
        painter.setPen(TirakColors::ink(dark));
        const qreal titleWidth = QFontMetricsF(headingFont()).horizontalAdvance(title);
        // One extra pixel keeps rounding from clipping the text. Centring in a box of the text's
        // own width works the same in both directions.
        painter.drawText(place(0, 0, titleWidth + 1, headingHeight()), Qt::AlignVCenter | Qt::AlignHCenter, title);
        symbolIcon("symbol-chevron.down", TirakColors::muted(dark), 11)
            .paint(&painter, place(titleWidth + 6, (headingHeight() - 11) / 2.0, 11, 11).toRect());

        qreal y = headingHeight() + 2 + 5;
        for (const auto& wedge : wedges_) {
            const qreal centre = y + lineHeight() / 2.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(wedgeColor(wedge.id, dark));
            painter.drawEllipse(place(0, centre - 3.5, 7, 7));
            const QString share = qt(Dial::percent(wedge.fraction));
            const qreal shareWidth = QFontMetricsF(shareFont()).horizontalAdvance(share);
            painter.setFont(shareFont());
            painter.setPen(TirakColors::muted(dark));
            // The offset puts the share at the trailing edge: it ends at width() from left to
            // right, and place() turns the offset into x = 0 from right to left.
            painter.drawText(place(width() - shareWidth - 1, y, shareWidth + 1, lineHeight()),
                             Qt::AlignVCenter | Qt::AlignHCenter, share);
            // The name gets what is left after dot, gaps and share: 120 wide with a share of 30
            // leaves 120 - 14 - 4 - 30 - 1 = 71. In a very narrow legend the result would be
            // negative, hence the lower bound of zero.
            const qreal nameWidth = std::max(0.0, width() - 14 - 4 - shareWidth - 1);
            painter.setFont(lineFont());
            painter.setPen(TirakColors::ink(dark));
            const QString name =
                QFontMetricsF(lineFont()).elidedText(qt(Dial::name(wedge.id, fa_)), Qt::ElideRight, nameWidth);
            // Beside the dot, whatever direction the painter was given.
            painter.drawText(place(14, y, nameWidth, lineHeight()),
                             Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), name);
            y += lineHeight() + 5;
        }
    }

    // Opens on release and only inside the rectangle, so a press can be called off by dragging
    // away.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            return open();
        QWidget::keyPressEvent(event);
    }

private:
    QFont headingFont() const
    {
        QFont font = TirakFonts::font(TextStyle::subheadline, fa_);
        font.setWeight(QFont::DemiBold);
        return TirakFonts::font(font, fa_);
    }
    QFont lineFont() const { return TirakFonts::font(TextStyle::footnote, fa_); }
    // Uses the font for the language flag false whatever fa_ says, so shares may be set in a
    // different font from the names beside them.
    static QFont shareFont() { return TirakFonts::font(TextStyle::footnote, false); }
    int headingHeight() const { return QFontMetrics(headingFont()).height(); }
    // Name and share sit on one line in fonts that can differ, so the taller of the two decides.
    int lineHeight() const { return std::max(QFontMetrics(lineFont()).height(), QFontMetrics(shareFont()).height()); }

    QMenu*& menu_;
    bool fa_;
    std::vector<Dial::Wedge> wedges_;
};

// Plain text is set explicitly, because a QLabel otherwise guesses the format and could take a
// text containing tags for markup.
QLabel* label(const QString& text, TextStyle style, bool fa, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setTextFormat(Qt::PlainText);
    result->setFont(TirakFonts::font(style, fa));
    return result;
}

// Changes the text colour of this one label to the palette's placeholder colour; the rest of its
// palette is kept.
void mute(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

} // namespace

// Builds the waiting panel, the ring with its centre and the legend side by side in one row.
// refresh() then shows either the waiting panel or the other two.
PortfolioAllocationView::PortfolioAllocationView(bool fa, QWidget* parent) : QWidget(parent), fa_(fa)
{
    // Accessibility factories are global to the process, so the static makes sure that further
    // views do not register this one again.
    static const bool installed = [] {
        QAccessible::installFactory(dialAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("portfolio.allocation"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);

    // Waiting: grey ring, title and note.
    waiting_ = new QWidget(this);
    {
        auto* waitingRow = new QHBoxLayout(waiting_);
        waitingRow->setContentsMargins(0, 0, 0, 0);
        waitingRow->setSpacing(18);
        waitingRow->addWidget(new WaitingRing(waiting_));
        auto* column = new QVBoxLayout;
        column->setSpacing(5);
        // This stretch and its partner below the note keep the two texts vertically centred beside
        // the ring.
        column->addStretch(1);
        auto* heading = label(qt(Dial::title(fa)), TextStyle::subheadline, fa, waiting_);
        QFont bold = heading->font();
        bold.setWeight(QFont::DemiBold);
        heading->setFont(TirakFonts::font(bold, fa));
        column->addWidget(heading);
        auto* note = label(qt(Dial::waitingNote(fa)), TextStyle::footnote, fa, waiting_);
        note->setObjectName(QStringLiteral("portfolio.allocation.unavailable"));
        note->setWordWrap(true);
        mute(note);
        column->addWidget(note);
        column->addStretch(1);
        waitingRow->addLayout(column, 1);
    }
    row->addWidget(waiting_, 1);

    // The ring and its centre.
    dial_ = new AllocationDial(this, this);
    // A child of the ring itself, placed by hand because the ring has no layout. Being a child, it
    // is also hidden together with the ring.
    auto* centre = new QWidget(dial_);
    decorative(centre);
    // 0.62 of the side is less than the hole's 0.67, so the texts stay clear of the arcs. With a
    // side of 102 the column is 63 wide and starts at x = 19.
    const int centreWidth = qRound(0.62 * ringSide);
    centre->setGeometry((ringSide - centreWidth) / 2, 0, centreWidth, ringSide);
    auto* centreColumn = new QVBoxLayout(centre);
    centreColumn->setContentsMargins(0, 0, 0, 0);
    centreColumn->setSpacing(1);
    centreColumn->addStretch(1);
    count_ = label({}, TextStyle::title3, fa, centre);
    QFont countFont = count_->font();
    countFont.setWeight(QFont::Bold);
    count_->setFont(TirakFonts::font(countFont, fa));
    count_->setAlignment(Qt::AlignCenter);
    centreColumn->addWidget(count_, 0, Qt::AlignHCenter);
    // The instrument given here only fills the constructor's argument: the view stays hidden until
    // refresh() has a chosen holding to put in its place.
    artwork_ = new MarketArtworkView(MarketInstrument::fiat(FiatCurrency::usd), 19, centre);
    centreColumn->addWidget(artwork_, 0, Qt::AlignHCenter);
    remainderSymbol_ = new QLabel(centre);
    remainderSymbol_->setFixedSize(14, 14);
    centreColumn->addWidget(remainderSymbol_, 0, Qt::AlignHCenter);
    unit_ = label({}, TextStyle::caption2, fa, centre);
    unit_->setAlignment(Qt::AlignCenter);
    mute(unit_);
    centreColumn->addWidget(unit_, 0, Qt::AlignHCenter);
    share_ = new ShrinkingLabel(0.6, centre);
    share_->setObjectName(QStringLiteral("portfolio.allocation.selection"));
    QFont shareFont = TirakFonts::font(TextStyle::subheadline, false);
    shareFont.setWeight(QFont::DemiBold);
    share_->setFont(shareFont);
    share_->setAlignment(Qt::AlignCenter);
    share_->setForceLeftToRight(true);
    centreColumn->addWidget(share_);
    centreColumn->addStretch(1);
    // Clicks go through the centre to the ring.
    for (QWidget* child : centre->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(dial_, 0, Qt::AlignVCenter);

    // The legend.
    legend_ = new Legend(menu_, fa, this);
    // The legend paints its text itself, so a screen reader finds none unless the name and the
    // hint are set here.
    legend_->setAccessibleName(qt(Dial::title(fa)));
    legend_->setAccessibleDescription(qt(Dial::legendHint(fa)));
    row->addWidget(legend_, 1, Qt::AlignVCenter);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("portfolio.allocation.menu"));
    // Has to come last, since it touches all the widgets created above, the menu included.
    refresh();
}

// Only the allocation is taken from the summary. An equal one changes nothing, so repeated
// summaries do not rebuild the menu, which might be open.
void PortfolioAllocationView::setSummary(const PortfolioSummary& summary)
{
    // The choice stays: a holding that leaves and comes back is chosen again.
    if (summary.allocation == allocation_) return;
    allocation_ = summary.allocation;
    refresh();
}

// Worked out anew from the current state at each call. Painting, hit testing and the legend all go
// through here and so agree on the same division.
std::vector<PortfolioAllocationDial::Wedge> PortfolioAllocationView::wedges() const
{
    return Dial::wedges(allocation_, choice_);
}

// An unchanged choice returns early, so listeners hear of real changes only. The widgets are
// refreshed before the signal, and whoever reacts to it can already read the new centre text. The
// key is not checked against the allocation; refresh() copes with one that has no wedge.
void PortfolioAllocationView::choose(std::optional<Key> choice)
{
    if (choice == choice_) return;
    choice_ = std::move(choice);
    refresh();
    Q_EMIT choiceChanged();
    if (QAccessible::isActive()) {
        // The event carries no value of its own; the text comes from DialAccessible, which asks
        // the view for the current description.
        QAccessibleValueChangeEvent event(dial_, QVariant());
        QAccessible::updateAccessibility(&event);
    }
}

// A location for which turnsAt() finds no turn clears the choice. Clicking the chosen arc again
// yields the same key, and choose() then does nothing.
void PortfolioAllocationView::clickRing(QPointF location)
{
    const auto turns = Dial::turnsAt(location.x(), location.y(), dial_->width());
    choose(turns ? Dial::keyAt(*turns, wedges()) : std::nullopt);
}

// Steps through the allocation itself and not the wedges, so the arcs drawn do not limit what can
// be reached.
void PortfolioAllocationView::step(int direction) { choose(Dial::stepped(allocation_, choice_, direction)); }

QString PortfolioAllocationView::selectionDescription() const
{
    return qt(Dial::selectionDescription(wedges(), choice_, fa_));
}

// Tests for a selected wedge exactly as refresh() does, so it reads the labels that are on show.
// The text is that of the last refresh.
QString PortfolioAllocationView::centreText() const
{
    if (Dial::selectedWedge(wedges(), choice_)) return share_->text();
    return count_->text() + QLatin1Char(' ') + unit_->text();
}

// Brings all child widgets in line with the allocation and the choice. It must run after either of
// them changes, because apart from the ring none of the children looks at the view's state by
// itself.
void PortfolioAllocationView::refresh()
{
    const bool waiting = allocation_.empty();
    waiting_->setVisible(waiting);
    dial_->setVisible(!waiting);
    legend_->setVisible(!waiting);

    const auto shown = wedges();
    // May be empty although choice_ is set, when the chosen holding is no longer in the
    // allocation. The centre then falls back to the count, and the choice waits for the holding to
    // return.
    const auto selected = Dial::selectedWedge(shown, choice_);
    count_->setVisible(!selected);
    unit_->setVisible(!selected);
    share_->setVisible(bool(selected));
    // With a selection exactly one of the two pictures shows above the share: the holding's
    // artwork, or the symbol for the remainder.
    artwork_->setVisible(selected && !selected->id.isRemainder());
    remainderSymbol_->setVisible(selected && selected->id.isRemainder());
    // The count follows the app's language, not the desktop's.
    count_->setText(qt(Dial::countText(allocation_.size(), fa_)));
    unit_->setText(qt(Dial::countUnit(allocation_.size(), fa_)));
    if (selected) {
        share_->setText(qt(Dial::percent(selected->fraction)));
        // The remainder has no item. The artwork then keeps its previous one, which does no harm
        // as it is hidden.
        if (selected->id.item) artwork_->setItem(*selected->id.item);
        remainderSymbol_->setPixmap(
            symbolIcon("symbol-square.grid.2x2", TirakColors::ink(darkPalette(*this)), 14).pixmap(14, 14));
    }
    dial_->setAccessibleName(qt(Dial::title(fa_)));
    rebuildLegend();
    rebuildMenu();
    // The ring needs only a repaint, since it fetches the wedges itself.
    dial_->update();
}

// The member is a plain QWidget pointer because Legend is known only inside this source file; the
// constructor never stores anything else in it.
void PortfolioAllocationView::rebuildLegend() { static_cast<Legend*>(legend_)->setWedges(wedges()); }

void PortfolioAllocationView::rebuildMenu()
{
    // An action may be the one being triggered: retire the old ones later.
    for (QAction* old : menu_->actions()) {
        // actions() returned a list of its own, so removing entries during the loop is allowed.
        // deleteLater() keeps the action alive until control is back in the event loop, when its
        // triggered signal has finished.
        menu_->removeAction(old);
        old->setParent(nullptr);
        old->deleteLater();
    }
    // Follows the app's language, as the legend's texts do.
    menu_->setLayoutDirection(fa_ ? Qt::RightToLeft : Qt::LeftToRight);
    QAction* whole = menu_->addAction(qt(Dial::wholePortfolio(fa_)));
    whole->setObjectName(QStringLiteral("portfolio.allocation.all"));
    connect(whole, &QAction::triggered, this, [this] { choose(std::nullopt); });
    menu_->addSeparator();
    for (const auto& entry : allocation_) {
        const Key key = Key::asset(entry.item);
        // An ampersand in a menu text marks a shortcut letter and would vanish from a holding's
        // name, so the text is passed through withoutMnemonic() first.
        QAction* action = menu_->addAction(withoutMnemonic(qt(Dial::menuText(entry, fa_))));
        action->setObjectName(QStringLiteral("portfolio.allocation.select.") + qt(entry.item.id()));
        // Without a choice the comparison is false for every holding, and no entry carries the
        // check mark.
        if (choice_ == key) action->setIcon(symbolIcon("symbol-checkmark", TirakColors::ink(darkPalette(*this)), 14));
        // The key is captured by value: entry refers into allocation_, which a later summary
        // replaces while the action may still exist.
        connect(action, &QAction::triggered, this, [this, key] { choose(key); });
    }
}

} // namespace tirak
