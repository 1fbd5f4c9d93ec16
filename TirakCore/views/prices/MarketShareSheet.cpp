/*
 * Presents one price as a message, a square card or a story, and runs copy, save and send on it.
 * The constructor fills in the hooks the caller left empty, builds the widgets once and ends in
 * refresh(), which derives the checked format, the visible actions, their titles and the preview
 * page from selection_, copied_ and saved_. select(), copyText() and save() change that state and
 * then call refresh(). Saving and sending take their picture format from imageFormat(), which is
 * empty for the text style, and their failures go through fail() to the report hook.
 */
#include "TirakCore/views/prices/MarketShareSheet.h"

#include "TirakCore/views/common/ShrinkingLabel.h"
#include "TirakCore/views/kit/ArtworkViews.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"
#include "TirakCore/views/tools/MarketShareActions.h"
#include "TirakCore/views/tools/MarketShareCard.h"
#include "TirakCore/views/tools/ToolWidgets.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace tirak {

namespace {

// Both literals are decoded as UTF-8, so the Persian text and the typographic quotes come through
// whatever the local 8-bit encoding is.
QString pick(bool fa, const char* en, const char* persian)
{
    return fa ? QString::fromUtf8(persian) : QString::fromUtf8(en);
}

QFrame* divider(QWidget* parent, bool vertical = false)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(128,128,128,70);"));
    return line;
}

// The card or story drawn as the saved picture will look, fitted and rounded.
class SharePicturePreview : public QWidget {
public:
    // The content is held by reference, so it must outlive every paint of this widget; the sheet
    // passes its own content_.
    SharePicturePreview(const MarketShareContent& content, QWidget* parent) : QWidget(parent), content_(content) {}
    void setFormat(MarketShareFormat format)
    {
        format_ = format;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Width divided by height: 9 / 16 = 0.5625 for a story, 1 for the square card.
        const qreal ratio = format_ == MarketShareFormat::story ? 0.5625 : 1.0;
        // The bottom margin is two pixels larger than the others, which leaves room for the shadow
        // drawn two pixels lower.
        const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -6);
        // Start from the full width and fall back to the full height when that is too tall. A
        // story in an area of 300 by 370 would need a height of 533, so it becomes 370 high and
        // 208 wide.
        qreal w = area.width();
        qreal h = w / ratio;
        if (h > area.height()) {
            h = area.height();
            w = h * ratio;
        }
        const QRectF target(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
        QPainterPath shape;
        shape.addRoundedRect(target, 8, 8);
        painter.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 31));
        // The clip that rounds the picture's corners must be gone before the border is stroked, or
        // the outer half of the line would be cut off.
        painter.save();
        painter.setClipPath(shape);
        MarketShareCard::paint(painter, target, content_, format_);
        painter.restore();
        QColor border = palette().color(QPalette::WindowText);
        border.setAlphaF(0.12f);
        painter.setPen(QPen(border, 1));
        painter.drawPath(shape);
    }

private:
    const MarketShareContent& content_;
    MarketShareFormat format_ = MarketShareFormat::square;
};

struct StyleTexts {
    const char* titleEn;
    const char* titleFa;
    const char* subtitleEn;
    const char* subtitleFa;
};

// Indexed by the numeric value of MarketShareSheet::Style, so the rows must stay in the enum's
// order: text, card, story.
const StyleTexts styleTexts[] = {
    {"Message", "متن پیام", "SMS", "پیامک"},
    {"Card & caption", "کارت و کپشن", "Square image", "تصویر مربعی"},
    {"Story", "استوری", "Instagram \u00B7 9:16", "Instagram \u00B7 9:16"},
};

} // namespace

// The argument is moved into content_, so everything below reads content_. Language, direction and
// locale are set here once from the content.
MarketShareSheet::MarketShareSheet(MarketShareContent content, QWidget* parent, Hooks hooks)
    : WindowSheet(parent), content_(std::move(content)), hooks_(std::move(hooks))
{
    const bool fa = content_.persian();
    setObjectName(QStringLiteral("price.share"));
    setLayoutDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    setLocale(fa ? QLocale(QStringLiteral("fa_IR")) : QLocale(QStringLiteral("en_US")));
    setWindowTitle(pick(fa, "Share price", "اشتراک قیمت"));
    // A hook given by the caller is kept and only an empty one gets its default, so the rest of
    // the class can call all four unchecked. The defaults that capture this are stored in the
    // sheet itself.
    if (!hooks_.chooseSaveFile)
        hooks_.chooseSaveFile = [this](const QString& suggested) -> std::optional<QString> {
            // The dialog adds the suffix itself, so its own overwrite check sees the real name.
            QFileDialog dialog(this, windowTitle(), suggested, QStringLiteral("PNG (*.png)"));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setDefaultSuffix(QStringLiteral("png"));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
            return dialog.selectedFiles().constFirst();
        };
    if (!hooks_.confirmReplace)
        hooks_.confirmReplace = [this](const QString& file) {
            // Only a click on the replace button counts as consent; closing the box or pressing
            // Escape leaves another clicked button, or none, and gives false.
            const bool fa = content_.persian();
            QMessageBox box(QMessageBox::Warning, windowTitle(),
                            pick(fa, "\u201C%1\u201D already exists. Replace it?", "\u00AB%1\u00BB از پیش هست. جایگزین شود؟")
                                .arg(QFileInfo(file).fileName()),
                            QMessageBox::NoButton, this);
            // The file name is part of the text, so plain text keeps a name that looks like markup
            // from being rendered as such.
            box.setTextFormat(Qt::PlainText);
            QPushButton* replace = box.addButton(pick(fa, "Replace", "جایگزین کن"), QMessageBox::AcceptRole);
            box.addButton(pick(fa, "Cancel", "انصراف"), QMessageBox::RejectRole);
            box.exec();
            return box.clickedButton() == replace;
        };
    if (!hooks_.report)
        hooks_.report = [this](const QString& title, const QString& message) {
            QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Close, this);
            box.setTextFormat(Qt::PlainText);
            // The standard button would carry Qt's own label, which need not be in the language of
            // the content.
            box.button(QMessageBox::Close)->setText(pick(content_.persian(), "Close", "بستن"));
            box.exec();
        };
    if (!hooks_.open)
        hooks_.open = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };

    // The sheet's own screen decides the size, then the primary screen; with neither, sizeFor()
    // uses its fallback numbers.
    const QSize size = sizeFor(screen() ? std::optional<QRect>(screen()->availableGeometry())
                                        : (QGuiApplication::primaryScreen()
                                               ? std::optional<QRect>(QGuiApplication::primaryScreen()->availableGeometry())
                                               : std::nullopt));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 13, 20, 13);
    header->setSpacing(10);
    auto* artwork = new MarketArtworkView(content_.item(), 34, this);
    artwork->setFixedSize(34, 34);
    header->addWidget(artwork);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* title = new QLabel(pick(fa, "Share price", "اشتراک قیمت"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::title3), QFont::DemiBold, fa));
    auto* name = new QLabel(QString::fromStdString(content_.item().name(fa)), this);
    name->setTextFormat(Qt::PlainText);
    name->setFont(TirakFonts::font(TextStyle::subheadline, fa));
    QPalette muted = name->palette();
    muted.setColor(QPalette::WindowText, TirakColors::muted(isDarkPalette(*this)));
    name->setPalette(muted);
    titles->addWidget(title);
    titles->addWidget(name);
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("price.share.close"));
    close->setText(QStringLiteral("\u00D7"));
    close->setAutoRaise(true);
    close->setAccessibleName(pick(fa, "Close", "بستن"));
    close->setToolTip(close->accessibleName());
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(close);
    stack->addLayout(header);
    stack->addWidget(divider(this));

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    auto* formatColumn = new QVBoxLayout;
    formatColumn->setContentsMargins(11, 11, 11, 11);
    formatColumn->setSpacing(4);
    auto* formatLabel = new QLabel(pick(fa, "Format", "قالب"), this);
    formatLabel->setTextFormat(Qt::PlainText);
    formatLabel->setFont(TirakFonts::font(TirakFonts::pixelSize(TextStyle::caption), QFont::DemiBold, fa));
    formatLabel->setContentsMargins(9, 0, 9, 4);
    formatLabel->setPalette(muted);
    formatColumn->addWidget(formatLabel);
    // The index doubles as the Style value, the row of styleTexts and the slot in formats_, so a
    // new style needs all of them extended together, as well as the loop in refresh().
    for (int i = 0; i < 3; ++i) {
        const Style style = Style(i);
        auto* button = new QToolButton(this);
        button->setObjectName(QStringLiteral("price.share.format.") + rawValue(style));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setMinimumHeight(48);
        const StyleTexts& texts = styleTexts[i];
        // Qt takes an & in button text as a shortcut mark, and "Card & caption" contains one. The
        // accessible name below is not button text and keeps the plain title.
        button->setText(withoutMnemonic(pick(fa, texts.titleEn, texts.titleFa) + QLatin1Char('\n')
                                        + pick(fa, texts.subtitleEn, texts.subtitleFa)));
        button->setAccessibleName(pick(fa, texts.titleEn, texts.titleFa));
        button->setAccessibleDescription(pick(fa, texts.subtitleEn, texts.subtitleFa));
        button->setFont(TirakFonts::font(TextStyle::body, fa));
        connect(button, &QToolButton::clicked, this, [this, style] { select(style); });
        formats_[i] = button;
        formatColumn->addWidget(button);
    }
    formatColumn->addStretch(1);
    auto* formatBox = new QWidget(this);
    formatBox->setLayout(formatColumn);
    // 148 for the buttons plus the column's two side margins of 11.
    formatBox->setFixedWidth(148 + 22);
    middle->addWidget(formatBox);
    middle->addWidget(divider(this, true));

    // The order of the pages matters: refresh() shows index 0 for the text and index 1 for the
    // picture.
    preview_ = new QStackedWidget(this);
    auto* textScroll = new QScrollArea(preview_);
    textScroll->setWidgetResizable(true);
    textScroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget() below hands the label to the scroll area.
    auto* text = new QLabel(QString::fromStdString(content_.text()));
    text->setObjectName(QStringLiteral("price.share.preview.text"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(TirakFonts::font(TextStyle::body, fa));
    text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    text->setContentsMargins(18, 18, 18, 18);
    textScroll->setWidget(text);
    preview_->addWidget(textScroll);
    auto* picture = new SharePicturePreview(content_, preview_);
    // Stored as a plain QWidget because the preview class is local to this file; refresh() casts
    // it back, so nothing else may be assigned here.
    picture_ = picture;
    preview_->addWidget(picture);
    auto* previewBox = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->setContentsMargins(14, 14, 14, 14);
    previewLayout->addWidget(preview_);
    middle->addWidget(previewBox, 1);
    auto* middleBox = new QWidget(this);
    middleBox->setLayout(middle);
    middle->setContentsMargins(0, 0, 0, 0);
    // sizeFor() gives the height of this row alone; the header and the actions come on top of it.
    middleBox->setFixedHeight(size.height());
    stack->addWidget(middleBox);
    stack->addWidget(divider(this));

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(17, 11, 17, 11);
    actions->setSpacing(10);
    copy_ = new QPushButton(this);
    copy_->setObjectName(QStringLiteral("price.share.copy"));
    // Push buttons in a QDialog are auto-default, so a focused copy or save button would otherwise
    // take the Enter key from send_, the default button.
    copy_->setAutoDefault(false);
    connect(copy_, &QPushButton::clicked, this, &MarketShareSheet::copyText);
    save_ = new QPushButton(this);
    save_->setObjectName(QStringLiteral("price.share.save"));
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, &MarketShareSheet::save);
    send_ = new QPushButton(pick(fa, "Share…", "اشتراک\u200cگذاری…"), this);
    send_->setObjectName(QStringLiteral("price.share.send"));
    send_->setDefault(true);
    connect(send_, &QPushButton::clicked, this, &MarketShareSheet::send);
    actions->addWidget(copy_);
    actions->addWidget(save_);
    actions->addStretch(1);
    actions->addSpacing(4);
    actions->addWidget(send_);
    stack->addLayout(actions);

    // Only the width comes from sizeFor(); the height follows from the fixed middle row plus
    // whatever the other rows ask for.
    resize(size.width(), sizeHint().height());
    // Has to come last, since it uses the format buttons, the actions and both preview pages
    // without checking for null.
    refresh();
}

// These strings also end the object names of the format buttons, and fromRawValue() compares
// against them, so changing one changes both.
QString MarketShareSheet::rawValue(Style style)
{
    switch (style) {
    case Style::text: return QStringLiteral("text");
    case Style::card: return QStringLiteral("card");
    case Style::story: return QStringLiteral("story");
    }
    return {};
}

// The match is exact and case-sensitive: "card" gives Style::card, while "Card" or an empty string
// gives none.
std::optional<MarketShareSheet::Style> MarketShareSheet::fromRawValue(const QString& raw)
{
    for (const Style style : {Style::text, Style::card, Style::story})
        if (rawValue(style) == raw) return style;
    return std::nullopt;
}

// An available area of 1920 by 1040 gives min(1896, 590) = 590 and 875 clamped to 420. A height of
// 500 gives 335, and one of 300 gives 135, raised to 220. Without a screen the fallbacks also end
// at 590 by 420. The width has an upper limit but no lower one.
QSize MarketShareSheet::sizeFor(std::optional<QRect> available)
{
    const int width = available ? available->width() - 24 : 1256;
    const int height = available ? available->height() - 165 : 635;
    return {std::min(width, 590), std::clamp(height, 220, 420)};
}

void MarketShareSheet::select(Style style)
{
    // The "Copied" and "Saved" titles belong to the style they were earned in, so a real change
    // clears them, while choosing the same style again keeps them.
    if (style != selection_) {
        selection_ = style;
        copied_ = false;
        saved_ = false;
    }
    // Runs even when the style is unchanged: a click on the checked format button has already
    // unchecked it, and refresh() checks it again.
    refresh();
}

// The text style has no picture format, so it borrows the name of the square card.
QString MarketShareSheet::filename() const
{
    return MarketShareCard::fileStem(content_, imageFormat().value_or(MarketShareFormat::square));
}

QString MarketShareSheet::copyTitle() const
{
    const bool fa = content_.persian();
    if (copied_) return pick(fa, "Copied", "کپی شد");
    return selection_ == Style::card ? pick(fa, "Copy caption", "کپی کپشن") : pick(fa, "Copy text", "کپی متن");
}

// None means there is no picture to make, which is how save() and send() come to do nothing for
// the text style.
std::optional<MarketShareFormat> MarketShareSheet::imageFormat() const
{
    switch (selection_) {
    case Style::text: return std::nullopt;
    case Style::card: return MarketShareFormat::square;
    case Style::story: return MarketShareFormat::story;
    }
    return std::nullopt;
}

void MarketShareSheet::copyText()
{
    // A clipboard that refused the text leaves the title as it was.
    if (!MarketShareActions::copyCaption(content_)) return;
    copied_ = true;
    refresh();
}

// Does nothing for the text style or a cancelled dialog. saved_ is set only after the picture was
// written, so a failed attempt leaves the button's title as it was.
void MarketShareSheet::save()
{
    const auto format = imageFormat();
    if (!format) return;
    const auto file = hooks_.chooseSaveFile(filename() + QStringLiteral(".png"));
    if (!file) return; // cancelled: nothing to say
    QString path = *file;
    // "rate" becomes "rate.png" and is asked about again if that file exists; "rate.PNG" passes
    // unchanged.
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        // A name the dialog let through without its suffix: the file it checked is not the one written.
        path += QStringLiteral(".png");
        if (QFileInfo::exists(path) && !hooks_.confirmReplace(path)) return;
    }
    if (!MarketShareActions::savePicture(content_, *format, path.toStdString())) {
        fail(pick(content_.persian(), "The picture could not be saved to ", "تصویر در این مسیر ذخیره نشد: ") + path);
        return;
    }
    saved_ = true;
    refresh();
}

// Writes the picture first and opens it only if that worked, so each of the two failures has its
// own message. No state changes, so no refresh() is needed.
void MarketShareSheet::send()
{
    const auto format = imageFormat();
    if (!format) return;
    const auto path = MarketShareCard::writeForSharing(content_, *format);
    if (!path) {
        fail(pick(content_.persian(), "The picture could not be written to the private share folder.",
                  "تصویر در پوشهٔ خصوصی اشتراک نوشته نشد."));
        return;
    }
    if (!hooks_.open(QString::fromStdString(path->string())))
        fail(pick(content_.persian(), "No program could open the picture.", "برنامه\u200cای برای باز کردن تصویر پیدا نشد."));
}

// Every failure shares this title; only the message tells them apart.
void MarketShareSheet::fail(const QString& message)
{
    hooks_.report(pick(content_.persian(), "Couldn\u2019t share price", "اشتراک قیمت انجام نشد"), message);
}

QAbstractButton* MarketShareSheet::formatButton(Style style) const { return formats_[int(style)]; }

// Brings all widgets in line with selection_, copied_ and saved_. It can be called at any time
// after construction, and whatever changes one of those three must call it.
void MarketShareSheet::refresh()
{
    const bool fa = content_.persian();
    for (int i = 0; i < 3; ++i) {
        // Exactly one button ends up checked. The buttons are in no exclusive group, so this loop
        // is what unchecks the others.
        formats_[i]->setChecked(i == int(selection_));
        formats_[i]->setStyleSheet(i == int(selection_)
                                       ? QStringLiteral("QToolButton { text-align: left; border-radius: 10px; padding: 0 9px;"
                                                        " background: rgba(0,105,119,31); color: %1; }")
                                             .arg(TirakColors::jade(isDarkPalette(*this)).name())
                                       : QStringLiteral("QToolButton { text-align: left; border-radius: 10px; padding: 0 9px; }"));
    }
    // Text offers copy alone, the card offers copy, save and send, and a story only save and send.
    copy_->setVisible(selection_ != Style::story);
    copy_->setText(copyTitle());
    save_->setVisible(selection_ != Style::text);
    save_->setText(saved_ ? pick(fa, "Saved", "ذخیره شد")
                          : pick(fa, "Save image…", "ذخیرهٔ تصویر…"));
    send_->setVisible(selection_ != Style::text);
    preview_->setCurrentIndex(selection_ == Style::text ? 0 : 1);
    // For the text style the hidden picture simply keeps its last format.
    if (const auto format = imageFormat()) static_cast<SharePicturePreview*>(picture_)->setFormat(*format);
}

} // namespace tirak
