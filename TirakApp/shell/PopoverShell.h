#pragma once

// The root of the status panel: the compact language choice until a language
// is chosen, then the tab bar and the page of the current tab, all on the
// panel's rounded backdrop with its scenery and rim. Its size follows
// AppState (the panel's width and the current tab's height).

#include "TirakApp/state/Destination.h"
#include "TirakCore/tools/QuickCalculator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QStackedWidget;
class QToolButton;

namespace tirak {

class AppState;
class MenuTabPicker;

class PopoverShell : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The campaign banner of the calendar tab talks to the maker's server.
        bool campaignBanner = true;
    };

    explicit PopoverShell(AppState& state, QWidget* parent = nullptr);
    PopoverShell(AppState& state, Options options, QWidget* parent = nullptr);

    // The frame AppState asks for: the panel's width and the tab's height.
    QSize panelSize() const;
    QSize sizeHint() const override { return panelSize(); }

    MenuTabPicker* picker() const { return picker_; }
    QToolButton* openInWindowButton() const { return openButton_; }
    // The page of the current tab, none while the language choice shows.
    QWidget* currentPage() const;
    // While hidden: the parts that load their data on coming on screen (the
    // day prices) load it now, so that the first opening shows it at once.
    // False when nothing loads; else `loaded` is called as each load ends.
    bool loadAhead(const std::function<void()>& loaded);

Q_SIGNALS:
    // The panel window places itself again for the new size.
    void panelSizeChanged(QSize size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void showTab();
    QWidget* buildPage(MenuTab tab);
    void sizeChanged();

    AppState& state_;
    Options options_;
    QPointer<QWidget> content_;
    MenuTabPicker* picker_ = nullptr;
    QToolButton* openButton_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::map<MenuTab, QWidget*> builtPages_;
    QuickCalculator calculator_;
    QSize lastSize_;
};

} // namespace tirak
