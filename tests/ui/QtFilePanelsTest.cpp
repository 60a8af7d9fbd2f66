/*
 * Tests QtFilePanels' pure name helpers against tables of cases, then drives its real file panels
 * as a person would. Opening a panel blocks in the dialog's own modal loop, so each drive starts a
 * 10 ms timer first. The timer fires inside that loop, waits for a visible QFileDialog to become
 * the active modal widget, then stops and hands the dialog to a callback that must close it. In
 * saveIn a second timer answers Yes to any QMessageBox the save panel raises and records its text.
 * Later tests check that one QtFilePanels object carries the last folder from panel to panel, and
 * that the panel is themed, parented and sized.
 */
#include "ui/QtFilePanels.h"
#include "platform/Platform.h"
#include "support/QtApp.h"
#include "support/TempDir.h"
#include "support/ThrowawayMachine.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/theme/Theme.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// The panel's own decisions about names and bundles, and the save panel
// itself worked as a person would.

TEST(QtFilePanelsTest, FiltersAndCompletesNamesByTheAllowedExtensions)
{
    // Expected: each extension upper-cased and joined with ", " as the label, the patterns "*.ext"
    // joined by spaces; no extensions means every file.
    EXPECT_EQ(QtFilePanels::nameFilter({"json"}), QStringLiteral("JSON (*.json)"));
    EXPECT_EQ(QtFilePanels::nameFilter({"json", "txt"}), QStringLiteral("JSON, TXT (*.json *.txt)"));
    EXPECT_EQ(QtFilePanels::nameFilter({}), QStringLiteral("All files (*)"));

    // Traced: an allowed extension already present is kept, whatever its case; otherwise ".json"
    // is added to the whole name, even after another extension or to a name that is only ".json";
    // a dot in a folder name never counts; with no extensions the path is unchanged.
    const struct {
        const char* path;
        std::vector<std::string> extensions;
        const char* result;
    } cases[] = {
        {"/home/a/quarn-rules.json", {"json"}, "/home/a/quarn-rules.json"},
        {"/home/a/Rules.JSON", {"json"}, "/home/a/Rules.JSON"},
        {"/home/a/rules", {"json"}, "/home/a/rules.json"},
        {"/home/a/rules.txt", {"json"}, "/home/a/rules.txt.json"},
        {"/home/a/.json", {"json"}, "/home/a/.json.json"},
        {"/home/a.json/rules", {"json"}, "/home/a.json/rules.json"},
        {"/home/a/rules.txt", {"json", "txt"}, "/home/a/rules.txt"},
        {"/home/a/rules", {}, "/home/a/rules"},
    };
    // Streaming the path names the failing case in the report.
    for (const auto& c : cases) {
        EXPECT_EQ(
            QtFilePanels::withAllowedExtension(QString::fromUtf8(c.path), c.extensions), QString::fromUtf8(c.result))
            << c.path;
    }
}

// One run of the save panel: what chooseSaveLocation returned, plus every replace question met
// before it closed.
struct Saved {
    std::optional<std::string> chosen;
    // The questions the panel asked before it closed (each answered Yes).
    std::vector<std::string> asked{};
};

// Opens the save panel in `folder` and, once it shows, lets `work` do
// what a person would there.
Saved saveIn(const std::filesystem::path& folder, const std::string& name, const std::vector<std::string>& extensions,
    const std::function<void(QFileDialog&)>& work)
{
    // The widget application must exist before any timer or dialog is made.
    test::widgetApplication();
    Saved saved;
    // The question about replacing a file is a window of its own, with a loop of its own.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            saved.asked.push_back(question->text().toStdString());
            question->button(QMessageBox::Yes)->click();
        }
    });
    // chooseSaveLocation only returns when the panel closes, so everything the person does happens
    // from this timer, inside the panel's loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Until the panel is up, the active modal widget is null or something else; polling just
        // goes on.
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before work runs, since work processes events and would otherwise re-enter this
        // handler.
        poll.stop();
        // Active, as the panel comes forward for a person.
        EXPECT_TRUE(test::processEventsUntil([dialog] { return dialog->isActiveWindow(); }));
        // Whatever folder the panel opened in, the test's folder is the one it lists.
        dialog->setDirectory(QString::fromStdString(folder.string()));
        // Started only now, so the only questions answered are those the person's actions raise.
        answer.start();
        work(*dialog);
        // A panel left open would keep chooseSaveLocation from returning and hang the test;
        // rejecting ends its loop with a failure instead.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the panel stayed open";
            dialog->reject();
        }
    });
    poll.start();
    QtFilePanels panels;
    saved.chosen = panels.chooseSaveLocation(name, extensions);
    return saved;
}

QLineEdit* nameField(QFileDialog& dialog)
{
    // Found by object name, so this relies on the panel being built from Qt's own widgets rather
    // than a native dialog.
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // EXPECT rather than ASSERT, because gtest's ASSERT cannot return from a function that returns
    // a value.
    EXPECT_NE(field, nullptr);
    return field;
}

// Types `text` as keys into the name field, in place of what it holds.
void typeName(QFileDialog& dialog, const QString& text)
{
    QLineEdit* field = nameField(dialog);
    field->setFocus();
    EXPECT_TRUE(field->hasFocus());
    // Selecting everything and deleting clears the name the panel was opened with, so the typed
    // text replaces it rather than adding to it.
    field->selectAll();
    test::key(field, Qt::Key_Delete);
    for (const QChar c : text)
        test::key(field, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    // Nothing the field does while typing, such as completion, may change the name.
    EXPECT_EQ(field->text(), text);
}

void pressReturn(QFileDialog& dialog)
{
    test::key(nameField(dialog), Qt::Key_Return);
}

void pressSave(QFileDialog& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    buttons->button(QDialogButtonBox::Save)->click();
}

// Double-clicks the file named `name` where the panel lists it.
void doubleClick(QFileDialog& dialog, const QString& name)
{
    // The panel shows only one of the two views at a time; whichever is visible is used.
    QAbstractItemView* list = nullptr; // the list or the detailed view, whichever shows
    for (const char* named : {"listView", "treeView"}) {
        auto* view = dialog.findChild<QAbstractItemView*>(QString::fromLatin1(named));
        if (view && view->isVisible())
            list = view;
    }
    ASSERT_NE(list, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_NE(files, nullptr);
    QModelIndex file;
    // QFileSystemModel reads the folder asynchronously, so this waits until the file has an index
    // and a laid-out row to click.
    ASSERT_TRUE(test::processEventsUntil([&] {
        file = files->index(dialog.directory().filePath(name));
        return file.isValid() && !list->visualRect(file).isEmpty();
    })) << "the panel does not list "
        << name.toStdString();
    const QPoint at = list->visualRect(file).center();
    QWidget* viewport = list->viewport();
    // Press and release, then the double-click event, then a release: the order a real
    // double-click delivers.
    test::click(viewport, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), test::globalOf(viewport, at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &twice);
    test::release(viewport, at);
}

TEST(QtFilePanelsTest, EveryWayOfSavingGivesANameWithItsExtension)
{
    test::TempDir dir;
    // An existing file, so the double-click case has something listed to replace.
    dir.write("older.zip", "an earlier report");
    const auto in = [&](const char* name) { return (dir.path() / name).string(); };

    // Return in the name field, as most people save.
    const Saved byReturn = saveIn(dir.path(), "quarn-rules.json", {"json"}, [](QFileDialog& dialog) {
        typeName(dialog, QStringLiteral("exported2"));
        pressReturn(dialog);
    });
    // "exported2" comes back as "exported2.json"; no file of that name exists, so nothing is
    // asked.
    EXPECT_EQ(byReturn.chosen, in("exported2.json"));
    EXPECT_TRUE(byReturn.asked.empty());

    const Saved byButton = saveIn(dir.path(), "quarn-report.zip", {"zip"}, [](QFileDialog& dialog) {
        typeName(dialog, QStringLiteral("report-out"));
        pressSave(dialog);
    });
    EXPECT_EQ(byButton.chosen, in("report-out.zip"));

    // A file the panel lists is taken as it is named, once the person
    // agrees to replace it.
    const Saved byDoubleClick = saveIn(dir.path(), "quarn-report.zip", {"zip"},
        [](QFileDialog& dialog) { doubleClick(dialog, QStringLiteral("older.zip")); });
    EXPECT_EQ(byDoubleClick.chosen, in("older.zip"));
    // older.zip exists, so exactly one replace question is met and answered Yes.
    EXPECT_EQ(byDoubleClick.asked.size(), 1u);
}

TEST(QtFilePanelsTest, ANameThatWillReplaceAFileAsksAboutThatFile)
{
    test::TempDir dir;
    // Already on disk, so the name completed from "exported2" collides with it.
    dir.write("exported2.json", "the user's rules");
    const Saved saved = saveIn(dir.path(), "quarn-rules.json", {"json"}, [](QFileDialog& dialog) {
        typeName(dialog, QStringLiteral("exported2"));
        pressReturn(dialog);
    });
    ASSERT_EQ(saved.asked.size(), 1u);
    // The question names "exported2.json", not the typed "exported2": the extension is added
    // before the panel checks for a file to replace.
    EXPECT_NE(saved.asked[0].find("exported2.json"), std::string::npos) << saved.asked[0];
    EXPECT_EQ(saved.chosen, (dir.path() / "exported2.json").string());
}

// Runs `ask` (which opens a panel) and, once the panel shows, lets `work`
// look at it and close it.
template <typename Ask> auto whileShown(Ask ask, const std::function<void(QFileDialog&)>& work)
{
    // The same polling as saveIn, without setting the folder or answering questions; it returns
    // whatever ask returns.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        work(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the panel stayed open";
            dialog->reject();
        }
    });
    poll.start();
    return ask();
}

TEST(QtFilePanelsTest, OpensInTheHomeFolderAndThenWhereTheUserLastWent)
{
    test::widgetApplication();
    test::ThrowawayMachine machine;
    const fs::path exports = machine.home() / "Exports";
    fs::create_directories(exports);
    std::ofstream(exports / "rules.json") << "{}";
    const auto folderOf = [](QFileDialog& dialog) { return dialog.directory().absolutePath().toStdString(); };
    QtFilePanels panels;

    std::string first;
    const auto opened = whileShown([&] { return panels.chooseFile({"json"}); },
        [&](QFileDialog& dialog) {
            first = folderOf(dialog);
            dialog.setDirectory(QString::fromStdString(exports.string()));
            dialog.selectFile(QStringLiteral("rules.json"));
            // Calls the dialog's accept slot by name, as pressing Open would; selectFile
            // beforehand gives it a file to accept.
            QMetaObject::invokeMethod(&dialog, "accept");
        });
    EXPECT_EQ(first, machine.home().string());
    EXPECT_EQ(opened, (exports / "rules.json").string());

    // The save panel goes on where the open panel left off, and so on.
    std::string second;
    // The same panels object, so it can carry over the folder the open panel ended in.
    whileShown([&] { return panels.chooseSaveLocation("quarn-rules.json", {"json"}); },
        [&](QFileDialog& dialog) {
            second = folderOf(dialog);
            dialog.reject();
        });
    EXPECT_EQ(second, exports.string());
}

TEST(QtFilePanelsTest, IsADialogOfItsWindowInTheThemesLookWithRoomForItsColumns)
{
    test::widgetApplication();
    test::ThrowawayMachine machine;
    // Three files, with the Applications folder, make the four or more rows waited for below.
    for (int i = 0; i < 3; ++i)
        std::ofstream(machine.home() / ("quarn-report-" + std::to_string(i) + ".zip")) << "report";
    test::UiTheme ui(Appearance::dark);
    Platform platform;
    QtFilePanels panels;
    panels.setAppChooser(ui.theme, platform);
    QWidget window;
    window.resize(600, 400);
    window.show();
    // The panel should take the active window as its transient parent, so a window must be active
    // before it opens.
    window.activateWindow();
    ASSERT_TRUE(test::processEventsUntil([&] { return window.isActiveWindow(); }));

    whileShown([&] { return panels.chooseSaveLocation("quarn-report.zip", {"zip"}); },
        [&](QFileDialog& dialog) {
            // It belongs to the window, out of the taskbar.
            EXPECT_EQ(dialog.windowType(), Qt::Dialog);
            ASSERT_NE(dialog.windowHandle(), nullptr);
            EXPECT_EQ(dialog.windowHandle()->transientParent(), window.windowHandle());

            // Dark as the theme is, and light when it turns light.
            EXPECT_EQ(dialog.palette().color(QPalette::Window), ui.theme.color(Theme::page));
            EXPECT_EQ(dialog.palette().color(QPalette::Text), ui.theme.color(Theme::ink));
            // Switched while the panel is open: the palette must follow without reopening it.
            ui.theme.setAppearance(Appearance::light);
            EXPECT_EQ(dialog.palette().color(QPalette::Window), ui.theme.color(Theme::page));
            EXPECT_EQ(dialog.palette().color(QPalette::Base), ui.theme.color(Theme::card));

            // The files listed (and the folder Applications), every column whole.
            auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_NE(files, nullptr);
            EXPECT_TRUE(files->isVisible());
            ASSERT_TRUE(test::processEventsUntil([&] { return files->model()->rowCount(files->rootIndex()) >= 4; }));
            QHeaderView* header = files->header();
            // The columns together fit the viewport, so nothing scrolls sideways.
            EXPECT_LE(header->length(), files->viewport()->width());
            for (int column = 0; column < header->count(); ++column) {
                // Each column is at least as wide as its header needs and as every cell in it
                // needs.
                EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
                for (int row = 0; row < files->model()->rowCount(files->rootIndex()); ++row) {
                    const QModelIndex cell = files->model()->index(row, column, files->rootIndex());
                    EXPECT_GE(header->sectionSize(column), files->sizeHintForIndex(cell).width())
                        << cell.data().toString().toStdString();
                }
            }
            dialog.reject();
        });
}

} // namespace
} // namespace quarn
