/*
 * Lays out the language and color settings, a keypad calculator and a note editor on one page. The
 * choices, the running sum and the note live in the workspace and its AppState; the widgets are
 * filled from there and write changes back. A key goes through press into the workspace's
 * calculator and returns to the labels through refresh. The note travels both ways, and a
 * comparison of texts stops the echo.
 */
#include "TirakApp/legacy/LegacyToolsPage.h"

#include "TirakApp/legacy/LegacyWorkspace.h"
#include "TirakApp/note/QuickNote.h"
#include "TirakApp/state/AppState.h"
#include "TirakApp/style/Digits.h"
#include "TirakCore/views/kit/AppColorScheme.h"
#include "TirakCore/views/kit/TirakColors.h"
#include "TirakCore/views/kit/TirakFonts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextOption>
#include <QVBoxLayout>

namespace tirak {

namespace {

QString pick(bool fa, const char* persian, const char* english)
{
    return QString::fromUtf8(fa ? persian : english);
}

} // namespace

LegacyCalculatorKeys::LegacyCalculatorKeys(LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , expression_(new QLabel(this))
    , display_(new QLabel(this))
{
    setObjectName(QStringLiteral("legacy.calculator"));
    const bool fa = workspace_.state().fa();
    // Sums read left to right in both languages.
    setLayoutDirection(Qt::LeftToRight);
    expression_->setObjectName(QStringLiteral("legacy.calculator.expression"));
    display_->setObjectName(QStringLiteral("legacy.calculator.display"));
    for (QLabel* label : {expression_, display_}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The label is captured by value because this function is handed to followPalette and may run
    // after the constructor has returned.
    const auto mute = [label = expression_](bool dark) {
        QPalette muted = label->palette();
        muted.setColor(QPalette::WindowText, TirakColors::muted(dark));
        label->setPalette(muted);
    };
    mute(AppColorScheme::isDark());
    AppColorScheme::followPalette(expression_, mute);
    tirakFont(display_, TextStyle::largeTitle, fa);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(expression_);
    column->addWidget(display_);
    for (const char* row : legacyKeypadRows) {
        auto* keys = new QHBoxLayout;
        // The row is split into code points, so a sign of several UTF-8 bytes, such as the three
        // of "⌫", makes one key.
        for (const char32_t character : QString::fromUtf8(row).toUcs4()) {
            const QString text = QString::fromUcs4(&character, 1);
            const bool digit = character >= U'0' && character <= U'9';
            // Only the face follows the language; the click sends the ASCII digit, so press works
            // the same in Persian.
            auto* button = new QPushButton(digit ? digits(int(character - U'0'), fa) : text, this);
            // The name carries the code point in at least four hex digits: "7" gives 0037 and "⌫"
            // gives 232b. key() builds the same name, so the two must change together.
            button->setObjectName(QStringLiteral("legacy.calculator.key.%1").arg(quint32(character), 4, 16, QLatin1Char('0')));
            button->setFixedSize(50 + 12, 24 + 8);
            connect(button, &QPushButton::clicked, this, [this, character] { press(character); });
            keys->addWidget(button);
        }
        column->addLayout(keys);
    }
    refresh();
}

// Null for a character that has no button.
QPushButton* LegacyCalculatorKeys::key(char32_t character) const
{
    return findChild<QPushButton*>(
        QStringLiteral("legacy.calculator.key.%1").arg(quint32(character), 4, 16, QLatin1Char('0')));
}

void LegacyCalculatorKeys::press(char32_t character)
{
    // "⌫" is the engine's delete key; it maps no key by itself.
    const std::optional<CalculatorKey> key = character == U'\u232B'
                                                 ? std::optional(CalculatorKey::of(CalculatorKey::Kind::delete_))
                                                 : CalculatorKey::fromCharacter(character);
    if (!key) return;
    // The key is applied to a copy and stored back in one assignment, so the workspace's
    // calculator stays as it was should press throw.
    QuickCalculator copy = workspace_.calculator;
    copy.press(*key);
    workspace_.calculator = copy;
    refresh();
}

// The sum is held by the workspace, not here, so a newly built keypad shows the one in progress.
void LegacyCalculatorKeys::refresh()
{
    const bool fa = workspace_.state().fa();
    expression_->setText(QString::fromStdString(workspace_.calculator.expression(fa)));
    display_->setText(QString::fromStdString(workspace_.calculator.display(fa)));
}

LegacyToolsPage::LegacyToolsPage(LegacyWorkspace& workspace, QWidget* parent)
    : QWidget(parent)
    , workspace_(workspace)
    , language_(new QComboBox(this))
    , colorMode_(new QComboBox(this))
    , calculator_(new LegacyCalculatorKeys(workspace, this))
    , note_(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("legacy.tools"));
    AppState& state = workspace_.state();
    const bool fa = state.fa();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(16);

    language_->setObjectName(QStringLiteral("legacy.tools.language"));
    language_->addItem(QStringLiteral("فارسی"), QStringLiteral("fa"));
    language_->addItem(QStringLiteral("English"), QStringLiteral("en"));
    // The positions follow the two addItem calls above; any language other than "fa" shows as
    // English.
    language_->setCurrentIndex(state.language() == QLatin1String("fa") ? 0 : 1);
    // activated comes only from the user's choice, so setting the index in code does not write the
    // setting back.
    connect(language_, &QComboBox::activated, this,
            [this](int index) { workspace_.state().setLanguage(language_->itemData(index).toString()); });

    colorMode_->setObjectName(QStringLiteral("legacy.tools.colorMode"));
    for (const TirakColorMode mode : TirakColorMode::allCases())
        colorMode_->addItem(QString::fromUtf8(mode.title(fa).data(), qsizetype(mode.title(fa).size())),
                            QString::fromUtf8(mode.rawValue().data(), qsizetype(mode.rawValue().size())));
    // Index and mode are matched by position: the items were added in allCases() order, and this
    // cast needs the enum values to run in the same order from 0.
    colorMode_->setCurrentIndex(int(workspace_.colorMode()));
    connect(colorMode_, &QComboBox::activated, this, [this](int index) {
        workspace_.setColorMode(TirakColorMode::allCases()[std::size_t(index)]);
    });

    auto* form = new QFormLayout;
    form->addRow(pick(fa, "زبان برنامه", "App language"), language_);
    form->addRow(pick(fa, "حالت نمایش", "Color mode"), colorMode_);
    page->addLayout(form);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain QFrame line is drawn in WindowText, so the divider is colored through that role;
    // alpha 90 of 255 leaves it about a third opaque.
    const auto paint = [divider](bool dark) {
        QPalette hairline = divider->palette();
        QColor ink = TirakColors::line(dark);
        ink.setAlpha(90);
        hairline.setColor(QPalette::WindowText, ink);
        divider->setPalette(hairline);
    };
    paint(AppColorScheme::isDark());
    AppColorScheme::followPalette(divider, paint);
    page->addWidget(divider);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(18);
    tools->addWidget(calculator_, 0, Qt::AlignTop);
    auto* noteBlock = new QVBoxLayout;
    auto* heading = new QLabel(pick(fa, "یادداشت", "Quick note"), this);
    heading->setTextFormat(Qt::PlainText);
    tirakFont(heading, TextStyle::headline, fa);
    noteBlock->addWidget(heading);
    note_->setObjectName(QStringLiteral("legacy.tools.note"));
    note_->setMinimumHeight(180);
    // Persian notes start at the right.
    QTextOption paragraphs = note_->document()->defaultTextOption();
    paragraphs.setTextDirection(fa ? Qt::RightToLeft : Qt::LeftToRight);
    // Without AlignAbsolute, Qt swaps left and right for right-to-left text, and Persian notes
    // would end up on the left.
    paragraphs.setAlignment((fa ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
    note_->document()->setDefaultTextOption(paragraphs);
    // Filled before textChanged is connected, so building the page does not write the note back.
    note_->setPlainText(workspace_.note().text());
    connect(note_, &QPlainTextEdit::textChanged, this, [this] { workspace_.note().setText(note_->toPlainText()); });
    // The other program (or the panel) may write the note meanwhile.
    connect(&workspace_.note(), &QuickNote::textChanged, this, [this](const QString& text) {
        // Typed text reaches the note and can come back here unchanged; setting it again would
        // send the cursor to the start and clear the undo history. Only a differing text is
        // loaded.
        if (text != note_->toPlainText()) note_->setPlainText(text);
    });
    noteBlock->addWidget(note_);
    noteFailure_ = new QLabel(QuickNote::saveFailureText(fa), this);
    noteFailure_->setObjectName(QStringLiteral("legacy.tools.noteFailure"));
    noteFailure_->setTextFormat(Qt::PlainText);
    noteFailure_->setWordWrap(true);
    tirakFont(noteFailure_, TextStyle::caption, fa);
    // Run once for a failure that came before the page was built, then at every change. The
    // label's text stays fixed; the error's own message goes into the tooltip.
    const auto showFailure = [this] {
        const auto& failure = workspace_.note().saveFailure();
        noteFailure_->setVisible(failure.has_value());
        noteFailure_->setToolTip(failure ? QString::fromStdString(failure->message) : QString());
    };
    showFailure();
    connect(&workspace_.note(), &QuickNote::saveFailureChanged, this, showFailure);
    noteBlock->addWidget(noteFailure_);
    noteBlock->addStretch(1);
    tools->addLayout(noteBlock, 1);
    page->addLayout(tools);
    page->addStretch(1);
}

} // namespace tirak
