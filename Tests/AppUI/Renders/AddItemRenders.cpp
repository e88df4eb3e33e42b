/*
 * Defines render states of the add-item form in Portuguese and in English. Each state builds an
 * AddItemScene: a temporary home with a few project folders, an AppModel on a virtual clock, a
 * scripted registry, a store made from std::nullopt that holds one "Loja" group, and a form filled
 * from Entries. The state's prepare step makes the scene's window active, focuses the command or
 * directory field, and lets the harness settle before painting. English states add "-en" to the
 * name.
 */
#include "RenderHarness.h"

#include "AppModel/AppModel.h"
#include "AppModel/ScriptedRegistry.h"
#include "AppModel/VirtualClock.h"
#include "AppUI/AddItem/AddItemView.h"
#include "AppUI/QtApplication.h"
#include "AppUI/Views/ViewContext.h"
#include "Persistence/Store.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace ruvo {
namespace {

using testing::ScriptedRegistry;
using testing::VirtualClock;

// A fixed instant for the virtual clock, so every render sees the same time.
constexpr double now = 1'750'000'000;

// What the form holds when painted.
struct Entries {
    std::string command;
    std::string directory;
    std::string name;
    AddItemForm::GroupChoice group = AddItemForm::GroupChoice::none();
    std::string newGroupName;
    bool directoryFocused = false;
};

// The form over a model whose home is a temporary folder with a few projects in it.
class AddItemScene : public QWidget {
public:
    AddItemScene(const Entries& entries, Language language, renders::Context& context) {
        QDir home(folder_.path());
        for (const char* name : {"shop", "shop-admin", "shopify-theme", "api"}) home.mkpath(name);
        write("shop/package.json", R"({"name":"shop","scripts":{"build":"","dev":"","e2e":"","lint":"",)"
                                   R"("preview":"","start":"","test":""}})");
        write("shop/pnpm-lock.yaml", "");

        AppModelOptions options;
        options.clock = clock_;
        options.language = language;
        options.homeDirectory = home.path().toStdString();
        options.logDirectory = home.filePath("logs").toStdString();
        // The plan-usage fetch always fails with noCredentials, so building the model makes no
        // request.
        options.fetchPlanUsage = [](const std::string&) -> ClaudePlanUsageClient::Result {
            return std::unexpected(ClaudePlanUsageClient::Failure::noCredentials);
        };
        // The group is stored before the model is built, so the model already holds it when it is
        // created.
        store_->update([](StoredData& data) {
            data.groups.push_back(ItemGroup(*Uuid::parse("0B0E8F4A-1D2C-4E5F-8A9B-0C1D2E3F4A5B"), "Loja", {}));
        });
        model_ = std::make_unique<AppModel>(registry_, store_, Preferences(home.filePath("prefs.json").toStdString()),
                                            options);
        auto refreshed = model_->refresh();
        // Waits for the first refresh to finish, so the form is painted over a ready model.
        testing::runUntil([&] { return refreshed.isReady(); });

        form_ = std::make_unique<AddItemForm>(home.path().toStdString());
        form_->setCommand(entries.command);
        form_->setDirectory(entries.directory);
        form_->setName(entries.name);
        form_->setGroup(entries.group);
        form_->setNewGroupName(entries.newGroupName);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        views_ = std::make_unique<ViewContext>(*model_, context.environment);
        view_ = new AddItemView(*views_, *form_, [] {});
        layout->addWidget(view_);
        directoryFocused_ = entries.directoryFocused;
    }
    // The view refers to views_, form_ and model_. Deleting it here, before those members are
    // destroyed, keeps it from outliving them, which it would if QWidget deleted it as a child
    // afterwards.
    ~AddItemScene() override { delete view_; }

    void focus() {
        // The harness's canvas is not the active window: the focus, and the suggestions, need it to be.
        // The canvas is never on a screen, so the window system cannot activate it.
        QApplication::setActiveWindow(window());
        (directoryFocused_ ? view_->directoryField() : view_->commandField())->setFocus();
        QCoreApplication::processEvents();
    }

private:
    void write(const QString& relative, const QByteArray& contents) {
        QFile file(QDir(folder_.path()).filePath(relative));
        if (file.open(QIODevice::WriteOnly)) file.write(contents);
    }

    QTemporaryDir folder_;
    std::shared_ptr<VirtualClock> clock_ = std::make_shared<VirtualClock>(Date{now});
    std::shared_ptr<ScriptedRegistry> registry_ = std::make_shared<ScriptedRegistry>();
    std::shared_ptr<Store> store_ = std::make_shared<Store>(std::nullopt);
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<ViewContext> views_;
    std::unique_ptr<AddItemForm> form_;
    AddItemView* view_ = nullptr;
    bool directoryFocused_ = false;
};

renders::State state(const std::string& name, Entries entries, Language language) {
    // Portuguese states keep the bare name; English ones get "-en", so each pair of states has
    // distinct names.
    renders::State made{name + (language == Language::english ? "-en" : ""),
                        [entries, language](renders::Context& context) -> std::unique_ptr<QWidget> {
                            return std::make_unique<AddItemScene>(entries, language, context);
                        }};
    // Runs once the scene exists: it focuses the field and settles the harness, so the suggestions
    // can show up in the picture.
    made.prepare = [](QWidget& view, renders::Context& context) {
        static_cast<AddItemScene&>(view).focus();
        context.settle();
    };
    return made;
}

// The only preset that focuses the directory field; the others focus the command field.
Entries filled() { return Entries{"pnpm dev", "~/shop", "", AddItemForm::GroupChoice::none(), "", true}; }
Entries missingFolder() {
    return Entries{"python -m http.server", "~/nowhere", "", AddItemForm::GroupChoice::none(), "", false};
}
Entries newGroup() {
    return Entries{"pnpm dev", "~/shop", "Loja (dev)", AddItemForm::GroupChoice::newGroup(), "Loja nova", false};
}

RUVO_RENDER(addItemEmpty) { return state("add-item-empty", Entries{}, Language::portuguese); }
RUVO_RENDER(addItemEmptyEnglish) { return state("add-item-empty", Entries{}, Language::english); }
RUVO_RENDER(addItemFilled) { return state("add-item-filled", filled(), Language::portuguese); }
RUVO_RENDER(addItemFilledEnglish) { return state("add-item-filled", filled(), Language::english); }
RUVO_RENDER(addItemMissingFolder) { return state("add-item-missing-folder", missingFolder(), Language::portuguese); }
RUVO_RENDER(addItemMissingFolderEnglish) {
    return state("add-item-missing-folder", missingFolder(), Language::english);
}
RUVO_RENDER(addItemNewGroup) { return state("add-item-new-group", newGroup(), Language::portuguese); }
RUVO_RENDER(addItemNewGroupEnglish) { return state("add-item-new-group", newGroup(), Language::english); }

} // namespace
} // namespace ruvo
