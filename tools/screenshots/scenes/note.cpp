// The quick note page of the status panel, empty, with a note, and with a note that cannot be saved.

#include "tools/screenshots/Scene.h"

#include "TirakApp/note/QuickNote.h"
#include "TirakApp/note/QuickNoteView.h"
#include "TirakApp/style/DesktopSurfaces.h"
#include "TirakApp/style/LayeredView.h"

#include <QTemporaryDir>

#include <fstream>

namespace tirak::screenshots {
namespace {

std::unique_ptr<QWidget> notePage(const SceneContext& c, const QString& text, bool unsaved = false)
{
    // The scenes never touch the user's own note.
    static QTemporaryDir folder;
    static int count = 0;
    const std::filesystem::path files(folder.path().toStdString());
    const std::string name = "note-" + std::to_string(++count);
    if (unsaved) std::ofstream(files / name) << "a file where the folder should be";
    auto store = std::make_shared<Preferences>(unsaved ? files / name / "note.json" : files / (name + ".json"));
    store->set(QuickNote::preferenceKey, text.toStdString());

    auto outer = std::make_unique<QWidget>();
    auto* note = new QuickNote(store, outer.get());
    if (unsaved) {
        note->setRescueFolder(files);
        note->setText(text);
        note->flush();
    }
    auto* root = new LayeredView(outer.get());
    root->setLayoutDirection(c.direction());
    root->setLocale(c.locale());
    root->addLayer(new WorkspaceBackdrop(true));
    auto* view = new QuickNoteView(*note, c.persian());
    // The page has no top inset of its own: in the panel it sits under the tab bar.
    view->setContentsMargins(0, 10, 0, 0);
    root->addLayer(view);
    root->resize(380, 300);
    return outer;
}

const SceneRegistrar empty{{"note-empty", {380, 300}, [](const SceneContext& c) { return notePage(c, {}); }}};
const SceneRegistrar written{{"note-written", {380, 300}, [](const SceneContext& c) {
    return notePage(c, c.persian() ? QStringLiteral("خرید: نان، شیر و چای\nتماس با مهندس رضایی ساعت ۱۶\n"
                                                    "پرداخت قبض برق تا پنج‌شنبه")
                                   : QStringLiteral("Groceries: bread, milk and tea\nCall Mr Rezaei at 4 pm\n"
                                                    "Pay the electricity bill by Thursday"));
}}};

const SceneRegistrar unsaved{{"note-save-failed", {380, 300}, [](const SceneContext& c) {
    return notePage(c, c.persian() ? QStringLiteral("خرید: نان، شیر و چای") : QStringLiteral("Groceries: bread, milk and tea"),
                    true);
}}};

} // namespace
} // namespace tirak::screenshots
