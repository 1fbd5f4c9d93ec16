/*
 * Builds a Persian or English support form from custom-painted widgets, and a button that shows it
 * in a window-modal dialog. Typing flows from the input widgets through edited() into the
 * SupportForm's draft. State flows back through the form's changed callback into refresh(), which
 * updates the fields, status line and send button. The SupportForm is shared, so it can outlive
 * the view on screen; the view therefore has to detach its callback when it is destroyed. The
 * button holds on to a form that is still sending when its dialog finishes and builds the next
 * view over it.
 */
#include "TirakApp/campaigns/AppSupportForm.h"

#include "TirakApp/campaigns/SupportGlyphs.h"
#include "TirakCore/campaigns/SupportForm.h"
#include "TirakCore/campaigns/BannerService.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace tirak {

namespace {

// Asked again at each paint instead of being stored, so a repaint picks up the current colour
// scheme.
bool dark()
{
    return AppColorScheme::isDark();
}

// Scales the alpha the colour already has instead of replacing it: a colour at alpha 0.5 with
// opacity 0.38 ends at 0.19.
QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The rounded card every entry area sits on.
class InputBackground : public QWidget {
public:
    // Adding the input to the layout makes it a child of this card, so the card owns it from then
    // on.
    InputBackground(QWidget* input, QMargins inset, int minimumHeight)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(inset);
        layout->addWidget(input);
        setMinimumHeight(minimumHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on the path. Moving the box in by half a pixel puts the
        // outline on whole pixels and keeps its outer half from being cut off at the widget's
        // edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(withOpacity(TirakColors::line(dark()), 0.38), 1));
        painter.setBrush(TirakColors::card(dark()));
        painter.drawRoundedRect(box, 10, 10);
    }
};

class HeaderMark : public QWidget {
public:
    HeaderMark() { setFixedSize(36, 36); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor jade = TirakColors::jade(dark());
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(jade, 0.1));
        painter.drawEllipse(rect());
        // The inset of 10 on each side of the 36-pixel circle leaves a 16 by 16 glyph in the
        // middle.
        paintSupportGlyph(painter, QRectF(rect()).adjusted(10, 10, -10, -10), SupportGlyph::envelope, jade);
    }
};

class CloseButton : public QAbstractButton {
public:
    CloseButton()
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        // Tab can reach the button, but clicking it does not take the focus from the field being
        // edited.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The offset of 12 centres the glyph in the fixed 40-pixel button: 12 + 16 + 12 = 40.
        const QRectF glyph(QPointF(12, 12), QSizeF(16, 16));
        paintSupportGlyph(painter, glyph, SupportGlyph::close, TirakColors::ink(dark()));
    }
};

class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), withOpacity(TirakColors::line(dark()), 0.3));
    }
};

} // namespace

// Stays outside the unnamed namespace because the header declares a member of type class
// StatusMark*, which names a class in tirak; inside the unnamed namespace it would be a different
// type. The same holds for SendButton.
class StatusMark : public QWidget {
public:
    StatusMark() { setFixedSize(14, 14); }
    void set(bool sent)
    {
        sent_ = sent;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintSupportGlyph(painter, QRectF(rect()), sent_ ? SupportGlyph::checkCircle : SupportGlyph::alertCircle,
                          sent_ ? TirakColors::jade(dark()) : TirakColors::holiday(dark()));
    }

private:
    bool sent_ = false;
};

// A push button that draws its own background, icon and label. It keeps no link to the form: set()
// hands it the complete state, and paintEvent() draws from that.
class SendButton : public QAbstractButton {
public:
    SendButton()
    {
        setMinimumHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        // Each tick turns the arc by 30 degrees, so a full turn takes 12 ticks of 50 ms, about 0.6
        // seconds. The modulo keeps the angle within 0 to 330.
        spin_.setInterval(50);
        QObject::connect(&spin_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

    void set(bool persian, bool canSend, bool sending, bool sent)
    {
        persian_ = persian;
        sending_ = sending;
        sent_ = sent;
        // Being enabled and looking active are separate: while sending or after success the button
        // may refuse clicks, yet it keeps its full colour. The paler fill is left for a form that
        // cannot be sent yet.
        emphasised_ = canSend || sending || sent;
        setEnabled(canSend);
        setText(sent ? (persian ? QStringLiteral(u"ارسال شد") : QStringLiteral("Sent"))
                     : (persian ? QStringLiteral(u"ارسال پیام") : QStringLiteral("Send message")));
        setAccessibleName(text());
        // Starting a running QTimer restarts its interval, so a repeated call during one send
        // leaves the timer alone and the spinner keeps its rhythm.
        if (sending && !spin_.isActive()) spin_.start();
        if (!sending) spin_.stop();
        update();
    }

    QSize sizeHint() const override { return {200, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(TirakColors::selectedFill(dark()), emphasised_ ? 1.0 : 0.62));
        painter.drawRoundedRect(QRectF(rect()), 13, 13);

        const QFont font = TirakFonts::font(TextStyle::headline, persian_);
        const QFontMetrics metrics(font);
        const int iconSide = 16;
        const int spacing = 8;
        const int textWidth = metrics.horizontalAdvance(text());
        const int total = iconSide + spacing + textWidth;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Icon, gap and label are centred as one group and swap sides for right-to-left. With a
        // width of 200 and a label of 90, the total is 114 and start is 43: left-to-right puts the
        // icon at 43 and the text at 67, right-to-left puts the text at 43 and the icon at 141.
        const int start = (width() - total) / 2;
        const QRect iconRect(rtl ? start + textWidth + spacing : start, (height() - iconSide) / 2, iconSide, iconSide);
        const QRect textRect(rtl ? start : start + iconSide + spacing, 0, textWidth + 1, height());

        const QColor white(Qt::white);
        if (sending_) {
            painter.setPen(QPen(white, 2, Qt::SolidLine, Qt::RoundCap));
            // Qt measures arcs in sixteenths of a degree, counter-clockwise. The negated start
            // angle makes the three-quarter arc turn clockwise as angle_ grows.
            painter.drawArc(QRectF(iconRect).adjusted(1, 1, -1, -1), -angle_ * 16, 270 * 16);
        } else {
            paintSupportGlyph(painter, iconRect, sent_ ? SupportGlyph::check : SupportGlyph::send, white);
        }
        painter.setPen(white);
        painter.setFont(font);
        painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignHCenter, text());
    }

private:
    bool persian_ = false;
    bool sending_ = false;
    bool sent_ = false;
    bool emphasised_ = false;
    int angle_ = 0;
    QTimer spin_;
};

bool AppSupportForm::persian() const
{
    return form_->persian();
}

QString AppSupportForm::title(bool persian)
{
    return persian ? QStringLiteral(u"پشتیبانی لومارین") : QStringLiteral("Lomarin support");
}

// The order matters at the end: the widgets exist first, then they take the draft, then the
// changed callback is attached, and a last refresh() shows whatever state the form is already in.
// refresh() uses fields_, the status widgets and send_ without null checks.
AppSupportForm::AppSupportForm(std::shared_ptr<SupportForm> form, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , form_(std::move(form))
    , close_(std::move(close))
{
    // Read through form_, since the parameter has been moved from by now. The language is taken
    // once here for the layout and captions.
    const bool fa = form_->persian();
    setObjectName(QStringLiteral("support.form"));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa ? QLocale(QLocale::Persian, QLocale::Iran) : QLocale(QLocale::English, QLocale::UnitedStates));
    tirakFont(this, TextStyle::body, fa);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 20, 10);
    header->setSpacing(10);
    header->addWidget(new HeaderMark);
    auto* titleLabel = new QLabel(title(fa));
    titleLabel->setTextFormat(Qt::PlainText);
    tirakFont(titleLabel, TextStyle::title2, fa);
    titleLabel->setAccessibleName(title(fa));
    header->addWidget(titleLabel);
    header->addStretch(1);
    header->addSpacing(4);
    auto* closeButton = new CloseButton;
    closeButton->setObjectName(QStringLiteral("support.close"));
    closeButton->setAccessibleName(fa ? QStringLiteral(u"بستن") : QStringLiteral("Close"));
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        if (close_) close_();
    });
    header->addWidget(closeButton);
    outer->addLayout(header);
    outer->addWidget(new Divider);

    // Fields.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // A slim indicator instead of a full scroll bar.
    const QColor thumb = withOpacity(TirakColors::line(dark()), 0.45);
    // The colour goes into the style sheet as #AARRGGBB; the default form of name() would drop the
    // alpha and make the thumb opaque.
    scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(thumb.name(QColor::HexArgb)));
    // One parent for the entry areas lets refresh() disable them together while a message is being
    // sent.
    fields_ = new QWidget;
    fields_->setAutoFillBackground(false);
    auto* fieldsLayout = new QVBoxLayout(fields_);
    fieldsLayout->setContentsMargins(20, 16, 20, 16);
    fieldsLayout->setSpacing(16);
    // Shared setup for the three single-line fields. Each reports its changes to edited(), which
    // saves the whole draft, so the handler need not know which field changed.
    const auto lineEdit = [&](const QString& name) {
        auto* edit = new QLineEdit;
        edit->setFrame(false);
        edit->setObjectName(name);
        edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
        tirakFont(edit, TextStyle::body, fa);
        connect(edit, &QLineEdit::textChanged, this, [this] { edited(); });
        return edit;
    };
    name_ = lineEdit(QStringLiteral("support.name"));
    email_ = lineEdit(QStringLiteral("support.email"));
    phone_ = lineEdit(QStringLiteral("support.phone"));
    // These hints advise input methods and on-screen keyboards; they do not validate what a
    // hardware keyboard types.
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    fieldsLayout->addWidget(field(fa ? QStringLiteral(u"نام") : QStringLiteral("Name"), name_, {}));
    fieldsLayout->addWidget(field(fa ? QStringLiteral(u"ایمیل (اختیاری)") : QStringLiteral("Email (optional)"), email_, {}));
    fieldsLayout->addWidget(
        field(fa ? QStringLiteral(u"شماره تماس (اختیاری)") : QStringLiteral("Phone (optional)"), phone_, {}));
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("support.message"));
    message_->setFrameShape(QFrame::NoFrame);
    message_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    message_->viewport()->setAutoFillBackground(false);
    // Tab moves on to the next control instead of inserting a tab character, so the keyboard can
    // leave the message field.
    message_->setTabChangesFocus(true);
    tirakFont(message_, TextStyle::body, fa);
    // The text of a Persian message starts at the right, also while it is empty.
    message_->setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    // The option comes back as a copy, so it is changed and then set again. Starting from the
    // current one keeps its other settings, such as wrapping.
    QTextOption messageOption = message_->document()->defaultTextOption();
    messageOption.setTextDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    messageOption.setAlignment(fa ? Qt::AlignRight : Qt::AlignLeft);
    message_->document()->setDefaultTextOption(messageOption);
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { edited(); });
    fieldsLayout->addWidget(field(fa ? QStringLiteral(u"پیام") : QStringLiteral("Message"), message_, {}));
    fieldsLayout->addStretch(1);
    scroll->setWidget(fields_);
    // The stretch gives the scroll area the height left over by header and footer, so those two
    // stay in view while the fields scroll.
    outer->addWidget(scroll, 1);
    outer->addWidget(new Divider);

    // Footer.
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(20, 12, 20, 12);
    footer->setSpacing(8);
    statusLine_ = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusLine_);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(6);
    statusMark_ = new StatusMark;
    statusText_ = new QLabel;
    statusText_->setObjectName(QStringLiteral("support.status"));
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setWordWrap(true);
    tirakFont(statusText_, TextStyle::footnote, fa);
    // Top alignment keeps the mark beside the first line when a long status wraps.
    statusLayout->addWidget(statusMark_, 0, Qt::AlignTop);
    statusLayout->addWidget(statusText_, 1);
    footer->addWidget(statusLine_);
    send_ = new SendButton;
    send_->setObjectName(QStringLiteral("support.submit"));
    send_->setLayoutDirection(layoutDirection());
    // A disabled button emits no clicks, so this is reached only while the last set() allowed
    // sending.
    connect(send_, &QAbstractButton::clicked, this, [this] { form_->send(); });
    footer->addWidget(send_);
    outer->addLayout(footer);

    // A QShortcut covers its whole window by default, so Escape works whichever field has the
    // focus. It takes the same path as the close button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (close_) close_();
    });

    // The fields start from the form's content (a form shown again keeps it).
    filling_ = true;
    // Setting a text emits textChanged. Without the filling_ guard, setting the name would make
    // edited() save a draft whose other three fields are still empty, wiping the e-mail, phone and
    // message before they are read below.
    name_->setText(form_->draft().name);
    email_->setText(form_->draft().email);
    phone_->setText(form_->draft().phone);
    message_->setPlainText(form_->draft().message);
    filling_ = false;

    form_->changed = [this] { refresh(); };
    refresh();
}

AppSupportForm::~AppSupportForm()
{
    // The callback captures this view, while the form may live on in the button's kept_. Clearing
    // it stops a send that ends later from calling refresh() on a destroyed widget.
    form_->changed = nullptr;
}

// Stacks a caption over the input in its card and returns the box without a parent; the caller's
// layout takes it over. The input's type picks the card: a QPlainTextEdit gets an even inset of 5
// and at least 100 pixels of height, a line edit gets 12 at the sides and at least 40.
QWidget* AppSupportForm::field(const QString& label, QWidget* input, const QString&)
{
    const bool fa = form_->persian();
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    tirakFont(caption, TextStyle::subheadline, fa);
    layout->addWidget(caption);
    const bool multiLine = qobject_cast<QPlainTextEdit*>(input) != nullptr;
    layout->addWidget(new InputBackground(input, multiLine ? QMargins(5, 5, 5, 5) : QMargins(12, 0, 12, 0),
                                          multiLine ? 100 : 40));
    input->setAccessibleName(label);
    caption->setBuddy(input);
    return box;
}

// Replaces the entire draft with the current contents of the four inputs on each change, so the
// form does not depend on a separate save before sending.
void AppSupportForm::edited()
{
    if (filling_) return;
    form_->setDraft({name_->text(), email_->text(), phone_->text(), message_->toPlainText()});
}

// Redraws the view from the form alone, so it can run at any time after construction and any
// number of times. It runs once from the constructor and then whenever the form calls changed.
void AppSupportForm::refresh()
{
    const bool fa = form_->persian();
    fields_->setEnabled(!form_->sending());
    const auto& status = form_->status();
    statusLine_->setVisible(status.has_value());
    if (status) {
        statusText_->setText(*status);
        statusMark_->set(form_->sent());
        // QLabel draws its text in the WindowText role. The palette is copied, changed in that one
        // role and set again, which leaves the other colours as they were.
        QPalette palette = statusText_->palette();
        palette.setColor(QPalette::WindowText, form_->sent() ? TirakColors::jade(dark()) : TirakColors::holiday(dark()));
        statusText_->setPalette(palette);
    }
    send_->set(fa, form_->canSend(), form_->sending(), form_->sent());
}

void AppSupportForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), TirakColors::paper(dark()));
}

QString AppSupportButton::label(bool persian)
{
    return persian ? QStringLiteral(u"تماس با پشتیبانی") : QStringLiteral("Contact support");
}

AppSupportButton::AppSupportButton(bool persian, QWidget* parent)
    : AppSupportButton(persian, SupportForm::liveSender(), parent)
{
}

AppSupportButton::AppSupportButton(bool persian, SupportSender sender, QWidget* parent)
    : QPushButton(parent)
    , persian_(persian)
    , sender_(std::move(sender))
{
    setObjectName(QStringLiteral("settings.support"));
    setText(label(persian));
    setAccessibleName(label(persian));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    tirakFont(this, TextStyle::body, persian);
    setLayoutDirection(persian ? Qt::RightToLeft : Qt::LeftToRight);
    connect(this, &QPushButton::clicked, this, [this] { open(); });
}

bool AppSupportButton::offered()
{
    return BannerService::live().available();
}

// Room for a 16-pixel icon, a gap of 6, the label and 12 to spare, which centring splits into 6
// per side. A label 100 wide gives 134; a font height of 16 gives the minimum of 28, a height of
// 20 gives 30.
QSize AppSupportButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 16 + 6 + 12, std::max(28, metrics.height() + 10)};
}

void AppSupportButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isDown() ? TirakColors::muted(dark()) : TirakColors::jade(dark());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const int total = 16 + 6 + textWidth;
    // The offset of 22 further down is the icon's 16 plus the gap of 6. At a width of 134 with a
    // label of 100, start is 6: left-to-right has the icon at 6 and the words at 28, right-to-left
    // has the words at 6 and the icon at 112.
    const int start = (width() - total) / 2;
    const QRect icon(rtl ? start + textWidth + 6 : start, (height() - 16) / 2, 16, 16);
    const QRect words(rtl ? start : start + 22, 0, textWidth + 1, height());
    paintSupportGlyph(painter, icon, SupportGlyph::envelope, ink);
    painter.setPen(ink);
    painter.drawText(words, Qt::AlignVCenter | Qt::AlignHCenter, text());
}

// Keeps at most one sheet per button: while one is open, a press brings it to the front and
// creates nothing.
void AppSupportButton::open()
{
    if (sheet_) {
        sheet_->raise();
        sheet_->activateWindow();
        return;
    }
    // A form whose message was still on the way when it was closed comes back with it.
    std::shared_ptr<SupportForm> form = kept_ ? kept_ : SupportForm::make(persian_, sender_);
    // The local pointer now holds the form. If this sheet too is closed before the send ends, the
    // finished handler stores the form again.
    kept_.reset();
    sheet_ = new QDialog(window());
    sheet_->setObjectName(QStringLiteral("support.sheet"));
    sheet_->setWindowModality(Qt::WindowModal);
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->setWindowTitle(AppSupportForm::title(persian_));
    sheet_->setFixedSize(AppSupportForm::preferredSize);
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    // The view's close callback uses a QPointer, which turns null when the dialog is destroyed, so
    // a late call does nothing.
    QPointer<QDialog> dialog = sheet_;
    auto* view = new AppSupportForm(form, [dialog] {
        if (dialog) dialog->close();
    });
    layout->addWidget(view);
    // The dialog deletes itself on close, so sheet_ has to be cleared here or the next press would
    // use a dangling pointer. A form that is not sending is not kept, and the next press starts
    // with a new one.
    connect(sheet_, &QDialog::finished, this, [this, form] {
        if (form->sending()) kept_ = form;
        sheet_ = nullptr;
    });
    sheet_->open();
}

} // namespace tirak
