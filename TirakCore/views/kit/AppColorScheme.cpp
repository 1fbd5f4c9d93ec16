#include "TirakCore/views/kit/AppColorScheme.h"

#include "TirakCore/views/kit/TirakColors.h"

#include <QApplication>
#include <QWidget>

#include <atomic>

namespace tirak {

namespace {
// -1 nothing applied yet, 0 light, 1 dark.
std::atomic<int> applied{-1};

// Widgets styled by a sheet hear nothing of a new application palette, and
// the others only that their palette changed: switches are announced here.
class Switches : public QObject {
    Q_OBJECT
public:
    static Switches& shared()
    {
        static Switches switches;
        return switches;
    }

Q_SIGNALS:
    void switched(bool dark);
};
} // namespace

QPalette AppColorScheme::palette(bool dark)
{
    const QColor paper = TirakColors::paper(dark);
    const QColor card = TirakColors::card(dark);
    const QColor ink = TirakColors::ink(dark);
    const QColor muted = TirakColors::muted(dark);
    const QColor accent = TirakColors::jade(dark);
    const QColor panel = TirakColors::panel(dark);
    const QColor line = TirakColors::line(dark);

    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, paper);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, card);
        p.setColor(group, QPalette::AlternateBase, panel);
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, panel);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
        p.setColor(group, QPalette::PlaceholderText, muted);
        p.setColor(group, QPalette::ToolTipBase, card);
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::Highlight, TirakColors::selectedFill(dark));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::LinkVisited, accent);
        p.setColor(group, QPalette::Light, card.lighter(120));
        p.setColor(group, QPalette::Midlight, panel);
        p.setColor(group, QPalette::Mid, line);
        p.setColor(group, QPalette::Dark, line.darker(130));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, paper);
    p.setColor(QPalette::Disabled, QPalette::Base, card);
    p.setColor(QPalette::Disabled, QPalette::Button, panel);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    p.setColor(QPalette::Disabled, QPalette::Highlight, line);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, card);
    return p;
}

void AppColorScheme::applyToApplication(bool dark)
{
    applied = dark ? 1 : 0;
    QApplication::setPalette(palette(dark));
    Q_EMIT Switches::shared().switched(dark);
}

bool AppColorScheme::isDark()
{
    const int known = applied.load();
    if (known >= 0)
        return known == 1;
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

void AppColorScheme::followSwitches(QWidget* widget, std::function<void(bool dark)> repaint)
{
    QObject::connect(&Switches::shared(), &Switches::switched, widget, std::move(repaint));
}

} // namespace tirak

#include "AppColorScheme.moc"
