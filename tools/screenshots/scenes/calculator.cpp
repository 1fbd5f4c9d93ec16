// The calculator tab of the status panel, in the middle of a calculation.

#include "tools/screenshots/Scene.h"

#include "TirakApp/calculator/QuickCalculatorView.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"

namespace tirak::screenshots {
namespace {

class CalculatorPage : public QWidget {
public:
    explicit CalculatorPage(const SceneContext& c)
    {
        for (const char32_t ch : std::u32string(U"1250×12+75"))
            calculator.press(*CalculatorKey::fromCharacter(ch));
        auto* root = new LayeredView(this);
        root->setLayoutDirection(c.direction());
        root->setLocale(c.locale());
        root->addLayer(new WorkspaceBackdrop(true));
        auto* view = new QuickCalculatorView(calculator, c.persian());
        // The page has no top inset of its own: in the panel it sits under the tab bar.
        view->setContentsMargins(0, 10, 0, 0);
        root->addLayer(view);
        root->resize(380, 400);
    }
    QuickCalculator calculator;
};

const SceneRegistrar page{
    {"calculator", {380, 400}, [](const SceneContext& c) { return std::make_unique<CalculatorPage>(c); }}};

} // namespace
} // namespace tirak::screenshots
