#pragma once

// The app typefaces as QFonts: Vazirmatn for Persian, Inter for Latin script
// with Vazirmatn behind it for any Persian glyph. Sizes are in the views'
// logical pixels (a 13 px body text), whatever the screen's dpi.

#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace tirak {

enum class TextStyle {
    largeTitle, title, title2, title3, headline, subheadline, body, callout, footnote, caption, caption2,
};

class TirakFonts {
public:
    // Before the QGuiApplication exists: makes fontconfig see only the
    // bundle's fonts, so renders do not depend on the machine. Tests and
    // screenshots call it; the programs do not.
    static void useBundledFontsOnly();

    // Before the QGuiApplication, in the programs: fontconfig gets the
    // bundle's faces as the only ones of their families (a desktop copy,
    // often a variable file Qt can only fake weights from, would otherwise
    // win for some weights and not others) and reads them from its cache of
    // the bundle's folder instead of every file at every start. Without
    // effect when fontconfig refuses; registerFonts then adds the files.
    static void prepareFaces();

    // Registers the bundle's faces for this process; once, from any thread
    // after the QGuiApplication exists. False when a face is missing.
    static bool registerFonts();

    // The registered family name, empty when its file is missing.
    static QString family(bool persian);

    // The app typeface at the size and weight (QFont::Weight, 1...1000); the
    // weight goes to the nearest instance, the lighter one on a tie.
    static QFont font(qreal pixelSize, int weight, bool persian, bool italic = false);
    static QFont font(TextStyle style, bool persian);
    // The app typeface matching `base` in size, weight and italics; a
    // fixed-pitch base is returned unchanged.
    static QFont font(const QFont& base, bool persian);

    static QFont editorFont(qreal pixelSize, bool persian);
    // The tray title: the desktop's own font in English, Vazirmatn 500 in Persian.
    static QFont statusFont(bool persian);

    static qreal pixelSize(TextStyle style);
};

// Sets the widget's font to the app typeface matching `base`; Persian when
// `persian` says so, else when the widget's locale is Persian.
void tirakFont(QWidget* widget, const QFont& base, std::optional<bool> persian = std::nullopt);
void tirakFont(QWidget* widget, TextStyle style, std::optional<bool> persian = std::nullopt);

} // namespace tirak
