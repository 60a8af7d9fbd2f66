#include "ui/AppChooser.h"
#include "app/TargetTexts.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxApps.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/QtFilePanels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/SmallControls.h"

#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace quarn {
namespace {

// A machine whose desktop has a handful of apps, among them copies of this
// program and one the desktop keeps out of its menus.
class AppChooserTest : public test::WidgetTest {
protected:
    AppChooserTest()
    {
        const auto entry = [&](const std::string& id, const std::string& name, const std::string& more = {}) {
            machine.installDesktopEntry(
                id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %u\n" + more);
        };
        entry("org.example.Zebra", "Zebra");
        entry("org.example.Writer", "Écrire");
        entry("org.example.Editor10", "Editor 10");
        entry("org.example.Editor2", "editor 2");
        entry("org.example.Beta", "beta tool");
        entry("org.example.Alpha", "Alpha");
        entry("org.example.Opener", "Opener", "NoDisplay=true\n");
        // Known by what they are and by their keywords, as many entries are.
        entry("org.example.Surf", "Surf", "GenericName=Web Browser\nGenericName[de]=Webbrowser\n");
        entry("org.example.Post", "Post Office",
            "GenericName=Mail Client\nKeywords=Email;Letters;\nKeywords[de]=Brief;\n");
        machine.makeApp({.name = "Mail", .identifier = "com.example.mail"});
        machine.makeApp({.name = "Quarn Debug", .identifier = "app.quarn.Quarn.debug"});
        const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, machine.scratch());
        EXPECT_TRUE(LinuxLaunchServices().registerBundle(quarn.string()));
        platform.apps = &apps;
        platform.mainBundle = &own;
        platform.filePanels = &panels;
        panels.setAppChooser(ui.theme, platform);
    }

    std::vector<std::string> names(const std::vector<AppChoice>& choices) const
    {
        std::vector<std::string> out;
        for (const auto& choice : choices)
            out.push_back(choice.name);
        return out;
    }

    // Asks for an app as the inspector does and, once the panel shows, lets
    // `work` do what a person would there; the identifier the inspector gets.
    std::optional<std::string> chooseWith(const std::function<void(AppChooser&)>& work)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* chooser = qobject_cast<AppChooser*>(QApplication::activeModalWidget());
            if (!chooser || !chooser->isVisible())
                return;
            poll.stop();
            // It comes forward with the keyboard in its search field.
            EXPECT_TRUE(test::processEventsUntil([chooser] { return chooser->isActiveWindow(); }));
            EXPECT_TRUE(chooser->searchField()->hasFocus());
            work(*chooser);
            if (chooser->isVisible()) {
                ADD_FAILURE() << "the panel stayed open";
                chooser->reject();
            }
        });
        poll.start();
        return chooseApplication(platform);
    }

    static void type(AppChooser& chooser, const QString& text)
    {
        for (const QChar c : text)
            test::key(chooser.searchField(), c.toUpper().unicode(), Qt::NoModifier, QString(c));
    }

    test::ThrowawayMachine machine;
    LinuxApps apps{nullptr, "app.quarn.Quarn"};
    MainBundle own{.identifier = "app.quarn.Quarn"};
    test::UiTheme ui;
    QtFilePanels panels;
    Platform platform;
};

TEST_F(AppChooserTest, ListsTheDesktopsAppsByNameAndNarrowsThemAsTheUserTypes)
{
    AppChoices choices(platform);
    // In the order people sort names: letter case and accents aside, numbers
    // by value; no copy of this program, nothing kept out of the menus.
    EXPECT_EQ(names(choices.all()),
        (std::vector<std::string>{
            "Alpha", "beta tool", "Écrire", "editor 2", "Editor 10", "Mail", "Post Office", "Surf", "Zebra"}));
    const auto writer = choices.all()[2];
    EXPECT_EQ(writer.identifier, "org.example.Writer");
    EXPECT_EQ(writer.location, apps.appWithBundleID("org.example.Writer")->location);
    EXPECT_EQ(choices.shown(), choices.all());
    EXPECT_EQ(choices.current(), 0u);

    const struct {
        const char* query;
        std::vector<std::string> shown;
    } cases[] = {
        {"EDIT", {"editor 2", "Editor 10"}},
        {"  zeb ", {"Zebra"}},
        {"écr", {"Écrire"}},
        {"example.mail", {"Mail"}}, // by identifier
        {"org.example", {"Alpha", "beta tool", "Écrire", "editor 2", "Editor 10", "Post Office", "Surf", "Zebra"}},
        {"   ", {"Alpha", "beta tool", "Écrire", "editor 2", "Editor 10", "Mail", "Post Office", "Surf", "Zebra"}},
        {"opener", {}},
        {"quarn", {}},
    };
    for (const auto& c : cases) {
        choices.setQuery(c.query);
        EXPECT_EQ(names(choices.shown()), c.shown) << c.query;
        EXPECT_EQ(choices.current(), c.shown.empty() ? std::nullopt : std::optional<std::size_t>(0)) << c.query;
        EXPECT_EQ(choices.chosen().has_value(), !c.shown.empty()) << c.query;
    }

    // The app the user is at stays current while it shows, and moving stops
    // at either end.
    choices.setQuery("edit");
    choices.move(1);
    EXPECT_EQ(choices.chosen()->name, "Editor 10");
    choices.move(5);
    EXPECT_EQ(choices.chosen()->name, "Editor 10");
    choices.setQuery("");
    EXPECT_EQ(choices.current(), 4u);
    choices.move(-10);
    EXPECT_EQ(choices.chosen()->name, "Alpha");
    choices.setCurrent(99);
    EXPECT_EQ(choices.current(), 0u);
    choices.setQuery("nothing like it");
    choices.move(1);
    EXPECT_EQ(choices.current(), std::nullopt);
}

TEST_F(AppChooserTest, FindsAppsByWhatTheyAreAndByTheirKeywords)
{
    const auto shownFor = [&](const char* query) {
        AppChoices choices(platform);
        choices.setQuery(query);
        return names(choices.shown());
    };
    const struct {
        const char* query;
        std::vector<std::string> shown;
    } cases[] = {
        {"browser", {"Surf"}}, // its generic name
        {"web b", {"Surf"}}, {"mail", {"Mail", "Post Office"}}, // a name, and a generic name and a keyword
        {"LETTER", {"Post Office"}}, {"brief", {}}, // a keyword of another language
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownFor(c.query), c.shown) << c.query;

    // In the user's language.
    machine.setEnv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(shownFor("webbrowser"), std::vector<std::string>{"Surf"});
    EXPECT_EQ(shownFor("brief"), std::vector<std::string>{"Post Office"});
}

TEST_F(AppChooserTest, IsADialogOfTheWindowItWasAskedFrom)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Quarn"));
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isActiveWindow(); }));
    EXPECT_EQ(chooseWith([&](AppChooser& chooser) {
        // Not a window of its own in the taskbar, but one that belongs to the window.
        EXPECT_EQ(chooser.windowType(), Qt::Dialog);
        ASSERT_NE(chooser.windowHandle(), nullptr);
        EXPECT_EQ(chooser.windowHandle()->transientParent(), window.windowHandle());
        test::key(chooser.searchField(), Qt::Key_Escape);
    }),
        std::nullopt);
}

TEST_F(AppChooserTest, TheKeyboardChoosesAndCancels)
{
    // Typing narrows, Down moves on, Return chooses: the inspector gets the
    // app's identifier.
    EXPECT_EQ(chooseWith([](AppChooser& chooser) {
        type(chooser, "ed");
        test::key(chooser.searchField(), Qt::Key_Down);
        EXPECT_EQ(chooser.choices().chosen()->name, "Editor 10");
        test::key(chooser.searchField(), Qt::Key_Return);
    }),
        "org.example.Editor10");

    // Page Down and Up stop at the ends.
    EXPECT_EQ(chooseWith([](AppChooser& chooser) {
        test::key(chooser.searchField(), Qt::Key_PageDown);
        test::key(chooser.searchField(), Qt::Key_PageDown);
        test::key(chooser.searchField(), Qt::Key_PageDown);
        test::key(chooser.searchField(), Qt::Key_Down);
        test::key(chooser.searchField(), Qt::Key_Return);
    }),
        "org.example.Zebra");
    EXPECT_EQ(chooseWith([](AppChooser& chooser) {
        test::key(chooser.searchField(), Qt::Key_Down);
        test::key(chooser.searchField(), Qt::Key_PageUp);
        test::key(chooser.searchField(), Qt::Key_Up);
        test::key(chooser.searchField(), Qt::Key_Return);
    }),
        "org.example.Alpha");

    // Escape cancels; Return with nothing shown chooses nothing and stays.
    EXPECT_EQ(chooseWith([](AppChooser& chooser) {
        type(chooser, "xyz");
        EXPECT_FALSE(chooser.chooseButton()->isEnabled());
        test::key(chooser.searchField(), Qt::Key_Return);
        EXPECT_TRUE(chooser.isVisible());
        test::key(chooser.searchField(), Qt::Key_Escape);
    }),
        std::nullopt);
}

TEST_F(AppChooserTest, ThePointerChoosesAndCancels)
{
    const auto rowOf = [](AppChooser& chooser, const std::string& name) {
        const auto& shown = chooser.choices().shown();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].name == name)
                return chooser.list()->rowRect(i).center();
        }
        ADD_FAILURE() << name << " is not listed";
        return QPoint();
    };
    // A double click chooses the app under it.
    EXPECT_EQ(chooseWith([&](AppChooser& chooser) {
        const QPoint at = rowOf(chooser, "Mail");
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), test::globalOf(chooser.list(), at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chooser.list(), &twice);
    }),
        "com.example.mail");
    // A click makes it current, the button chooses it.
    EXPECT_EQ(chooseWith([&](AppChooser& chooser) {
        test::click(chooser.list(), rowOf(chooser, "beta tool"));
        EXPECT_EQ(chooser.choices().chosen()->name, "beta tool");
        test::click(chooser.chooseButton());
    }),
        "org.example.Beta");
    EXPECT_EQ(chooseWith([&](AppChooser& chooser) {
        test::click(chooser.list(), rowOf(chooser, "Zebra"));
        test::click(chooser.cancelButton());
    }),
        std::nullopt);
}

} // namespace
} // namespace quarn
