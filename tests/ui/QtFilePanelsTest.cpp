#include "ui/QtFilePanels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quarn {
namespace {

// The dialogs themselves are modal and wait for a person; what they decide
// about names and bundles is tested here.

TEST(QtFilePanelsTest, FiltersAndCompletesNamesByTheAllowedExtensions)
{
    EXPECT_EQ(QtFilePanels::nameFilter({"json"}), QStringLiteral("JSON (*.json)"));
    EXPECT_EQ(QtFilePanels::nameFilter({"json", "txt"}), QStringLiteral("JSON, TXT (*.json *.txt)"));
    EXPECT_EQ(QtFilePanels::nameFilter({}), QStringLiteral("All files (*)"));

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
    for (const auto& c : cases) {
        EXPECT_EQ(
            QtFilePanels::withAllowedExtension(QString::fromUtf8(c.path), c.extensions), QString::fromUtf8(c.result))
            << c.path;
    }
}

TEST(QtFilePanelsTest, AnApplicationIsAFolderNamedDotApp)
{
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Browser.app/Contents");
    std::filesystem::create_directories(dir.path() / "Utilities");
    std::filesystem::create_directories(dir.path() / ".app");
    dir.write("Fake.app", "a file");
    const auto at = [&](const char* name) { return QString::fromStdString((dir.path() / name).string()); };
    EXPECT_TRUE(QtFilePanels::isApplicationBundle(at("Browser.app")));
    EXPECT_FALSE(QtFilePanels::isApplicationBundle(at("Utilities")));
    EXPECT_FALSE(QtFilePanels::isApplicationBundle(at("Fake.app")));
    EXPECT_FALSE(QtFilePanels::isApplicationBundle(at(".app")));
    EXPECT_FALSE(QtFilePanels::isApplicationBundle(at("Missing.app")));

    // Made without a window: the dialogs exist only while they run.
    QtFilePanels panels({dir.path(), dir.path() / "missing"});
    (void)panels;
}

} // namespace
} // namespace quarn
