#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/files/PlistDefaults.h"
#include "support/BinaryPlist.h"
#include "support/DiskFiles.h"
#include "support/FakeDefaults.h"
#include "support/HeldExecutor.h"
#include "support/NamedPipe.h"
#include "support/RecordingLog.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn {
namespace {

using Kind = DefaultsValue::Kind;

const Date someDate = dateFromSeconds1970(1767225600.0); // 2026-01-01 00:00:00 UTC

TEST(UserDefaultsTest, MissingDiffersFromEveryValue)
{
    test::FakeDefaults defaults;
    EXPECT_EQ(defaults.object("k"), std::nullopt);
    EXPECT_FALSE(defaults.flag("k"));
    EXPECT_EQ(defaults.integer("k"), 0);
    EXPECT_EQ(defaults.floating("k"), 0.0);
    EXPECT_EQ(defaults.text("k"), std::nullopt);

    const std::vector<DefaultsValue> empties{
        false, 0, 0.0, "", someDate, DefaultsValue::Data{}, DefaultsValue::List{}, DefaultsValue::Dictionary{}};
    for (const auto& value : empties) {
        defaults.set("k", value);
        ASSERT_TRUE(defaults.object("k").has_value());
        EXPECT_EQ(*defaults.object("k"), value);
        EXPECT_EQ(defaults.object("k")->kind(), value.kind());
    }
}

TEST(UserDefaultsTest, ReadsAcrossTypesAsTheStoreDoes)
{
    struct Case {
        DefaultsValue stored;
        bool flag;
        std::int64_t integer;
        double floating;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {true, true, 1, 1.0, "1"},
        {false, false, 0, 0.0, "0"},
        {0, false, 0, 0.0, "0"}, // "pausedUntil" written as the integer 0
        {-3, true, -3, -3.0, "-3"},
        {2.75, true, 2, 2.75, "2.75"},
        {1767225600.5, true, 1767225600, 1767225600.5, "1767225600.5"},
        {1e300, true, INT64_MAX, 1e300, "1e+300"},
        {"off", false, 0, 0.0, "off"},
        {"1", false, 0, 0.0, "1"}, // texts are not parsed as numbers
        {"", false, 0, 0.0, ""},
        {someDate, false, 0, 0.0, std::nullopt},
        {DefaultsValue::Data{1, 2}, false, 0, 0.0, std::nullopt},
        {DefaultsValue::List{"a"}, false, 0, 0.0, std::nullopt},
        {DefaultsValue::Dictionary{{"a", 1}}, false, 0, 0.0, std::nullopt},
    };
    test::FakeDefaults defaults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.description());
        defaults.set("k", c.stored);
        EXPECT_EQ(defaults.flag("k"), c.flag);
        EXPECT_EQ(defaults.integer("k"), c.integer);
        EXPECT_EQ(defaults.floating("k"), c.floating);
        EXPECT_EQ(defaults.text("k"), c.text);
    }
}

TEST(UserDefaultsTest, ValueGettersGiveOnlyTheTypeHeld)
{
    const DefaultsValue one(1);
    EXPECT_EQ(one.asInteger(), 1);
    EXPECT_EQ(one.asNumber(), 1.0); // an integer is a number
    EXPECT_EQ(one.asFlag(), std::nullopt); // but not a flag
    EXPECT_EQ(one.asText(), std::nullopt);
    EXPECT_EQ(DefaultsValue(true).asNumber(), std::nullopt);
    EXPECT_EQ(DefaultsValue(0.5).asInteger(), std::nullopt);
    EXPECT_EQ(DefaultsValue("x").asText(), "x");
    EXPECT_NE(DefaultsValue(1), DefaultsValue(1.0));
    EXPECT_NE(DefaultsValue(1), DefaultsValue(true));
}

TEST(UserDefaultsTest, DescribesValuesForReports)
{
    EXPECT_EQ(DefaultsValue(true).description(), "1");
    EXPECT_EQ(DefaultsValue(0).description(), "0");
    EXPECT_EQ(DefaultsValue(3600.0).description(), "3600");
    EXPECT_EQ(DefaultsValue(1767225600.25).description(), "1767225600.25");
    EXPECT_EQ(DefaultsValue("Shift ok").description(), "Shift ok");
    EXPECT_EQ(DefaultsValue(someDate).description(), "2026-01-01 00:00:00 +0000");
    EXPECT_EQ(DefaultsValue(DefaultsValue::Data{0x0a, 0xff}).description(), "{length = 2, bytes = 0x0aff}");
    EXPECT_EQ(DefaultsValue(DefaultsValue::List{"a b", 2}).description(), "(\n    \"a b\",\n    2\n)");
    EXPECT_EQ(DefaultsValue(DefaultsValue::Dictionary{{"id", 1.5}}).description(), "{\n    id = 1.5;\n}");
}

TEST(UserDefaultsTest, RegisteredValuesAnswerOnlyForMissingKeysAndAreNotSaved)
{
    test::FakeDefaults defaults;
    defaults.registerDefaults({{"autoUpdate", true}});
    EXPECT_TRUE(defaults.flag("autoUpdate"));
    EXPECT_EQ(defaults.saveCount(), 0);

    defaults.set("autoUpdate", false);
    EXPECT_FALSE(defaults.flag("autoUpdate"));
    EXPECT_EQ(defaults.saved(), (UserDefaults::Dictionary{{"autoUpdate", false}}));

    defaults.remove("autoUpdate");
    EXPECT_TRUE(defaults.flag("autoUpdate")); // the registered answer again
    EXPECT_TRUE(defaults.saved().empty());

    defaults.registerDefaults({{"autoUpdate", 0}}); // a later registration wins
    EXPECT_EQ(defaults.object("autoUpdate"), DefaultsValue(0));
}

TEST(UserDefaultsTest, AnnouncesEachChangeOfAKeyOnce)
{
    test::FakeDefaults defaults;
    std::vector<std::string> changes;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const std::string& key) { changes.push_back(key); });
    int accentChanges = 0;
    QObject context;
    defaults.observe("accent", &context, [&] { ++accentChanges; });

    defaults.set("accent", "Blue");
    defaults.set("accent", "Blue"); // same value: nothing changed
    defaults.set("other", 1);
    defaults.set("accent", "Pink");
    defaults.remove("accent");
    defaults.remove("accent"); // nothing to remove
    defaults.registerDefaults({{"other", 5}}); // "other" is stored: its value stays
    defaults.registerDefaults({{"accent", "Blue"}}); // missing: the answer changes

    EXPECT_EQ(changes, (std::vector<std::string>{"accent", "other", "accent", "accent", "accent"}));
    EXPECT_EQ(accentChanges, 4);
    EXPECT_EQ(defaults.saveCount(), 4);
}

// The settings file of a throwaway home folder.
class PlistDefaultsTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return home.path() / ".config" / "quarn" / PlistDefaults::fileName; }
    std::filesystem::path folder() const { return file().parent_path(); }
    std::vector<std::string> folderContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    test::TempDir home;
};

TEST_F(PlistDefaultsTest, EveryTypeSurvivesSaveAndLoad)
{
    const UserDefaults::Dictionary values{
        {"flag", true},
        {"zero", 0},
        {"negative", -1234567890123},
        {"floating", 1767225600.123456},
        {"tenth", 0.1},
        {"text", "Shift + click · “quoted” <&> ’"},
        {"empty", ""},
        {"date", someDate},
        {"data", DefaultsValue::Data{0, 1, 0x7f, 0x80, 0xff}},
        {"list", DefaultsValue::List{"a", 2, false}},
        {"notifiedAt", DefaultsValue::Dictionary{{"profileFailed:x", 1.5}, {"nested", DefaultsValue::List{}}}},
    };
    {
        PlistDefaults defaults(file());
        EXPECT_FALSE(std::filesystem::exists(file())); // nothing written until something changes
        defaults.registerDefaults({{"registered", 1}});
        for (const auto& [key, value] : values)
            defaults.set(key, value);
    }
    EXPECT_TRUE(home.read(file()).starts_with("<?xml"));

    PlistDefaults loaded(file());
    for (const auto& [key, value] : values)
        EXPECT_EQ(loaded.object(key), value) << key;
    EXPECT_EQ(loaded.object("registered"), std::nullopt);
}

TEST_F(PlistDefaultsTest, TheFileIsForItsOwnerAlone)
{
    const test::UsualFileModeMask mask;
    {
        PlistDefaults defaults(file());
        defaults.set("accent", "Pink");
    }
    EXPECT_EQ(test::modeOf(file()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The folders it made for it are closed too.
    EXPECT_EQ(test::modeOf(folder()), std::filesystem::perms::owner_all);
    EXPECT_EQ(test::modeOf(folder().parent_path()), std::filesystem::perms::owner_all);

    // A file left open to others is closed at the next save.
    std::filesystem::permissions(file(), std::filesystem::perms(0644), std::filesystem::perm_options::replace);
    PlistDefaults defaults(file());
    defaults.set("accent", "Blue");
    EXPECT_EQ(test::modeOf(file()), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(PlistDefaultsTest, RemovalIsSaved)
{
    {
        PlistDefaults defaults(file());
        defaults.set("reopenAfterUpdate", true);
        defaults.set("keep", 1);
        defaults.remove("reopenAfterUpdate");
    }
    PlistDefaults loaded(file());
    EXPECT_EQ(loaded.object("reopenAfterUpdate"), std::nullopt);
    EXPECT_EQ(loaded.object("keep"), DefaultsValue(1));
}

TEST_F(PlistDefaultsTest, WritesReplaceTheFileWholeAndLeaveNothingBehind)
{
    PlistDefaults defaults(file());
    for (int i = 0; i < 20; ++i)
        defaults.set("count" + std::to_string(i), i);
    EXPECT_EQ(folderContents(), std::vector<std::string>{file().filename().string()});
}

TEST_F(PlistDefaultsTest, AFailedWriteKeepsTheValueAndLeavesNoPartialFile)
{
    PlistDefaults defaults(file());
    std::filesystem::create_directories(file()); // a folder where the file must go
    defaults.set("accent", "Pink");
    EXPECT_EQ(defaults.text("accent"), "Pink");
    EXPECT_EQ(folderContents(), std::vector<std::string>{file().filename().string()});
    EXPECT_TRUE(std::filesystem::is_directory(file()));
    EXPECT_TRUE(std::filesystem::is_empty(file()));
}

std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A settings file whose "a" holds `arrays` arrays, one inside the other.
std::string deepSettings(std::size_t arrays, bool binary)
{
    if (binary) {
        test::BinaryPlist plist;
        auto inner = plist.array({});
        for (std::size_t i = 1; i < arrays; ++i)
            inner = plist.array({inner});
        return plist.bytes(plist.dict({{plist.ascii("a"), inner}}));
    }
    return "<plist version=\"1.0\"><dict><key>a</key>" + repeated("<array>", arrays) + repeated("</array>", arrays)
        + "</dict></plist>";
}

TEST_F(PlistDefaultsTest, AnUnreadableFileIsMovedAsideNeverWrittenOver)
{
    using namespace std::string_literals;
    // Sixteen dictionaries, each holding the one before twice: a file of a
    // few hundred bytes that becomes 2^18 values once read.
    test::BinaryPlist doubling;
    auto doubled = doubling.dict({});
    const auto left = doubling.ascii("l");
    const auto right = doubling.ascii("r");
    for (int i = 0; i < 16; ++i)
        doubled = doubling.dict({{left, doubled}, {right, doubled}});

    const std::vector<std::string> badFiles{
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
        "<plist><dict><key>a</key><string>x\0y</string></dict></plist>"s, // no XML holds a NUL
        // Deeper than any settings file: the library, and the reading of
        // what it gives, would otherwise go one call deeper per level.
        deepSettings(BundleFiles::maxPlistDepth, false),
        deepSettings(20000, false),
        deepSettings(100000, true),
        "<plist><dict><key>a</key><string>" + std::string(BundleFiles::maxPlistSize, 'x') + "</string></dict></plist>",
        doubling.bytes(doubling.dict({{doubling.ascii("a"), doubled}})),
    };
    std::vector<std::string> setAside;
    for (const auto& bad : badFiles) {
        SCOPED_TRACE(bad.substr(0, 100));
        home.write(file().lexically_relative(home.path()), bad);
        test::RecordingLog log;
        PlistDefaults defaults(file(), &log);
        EXPECT_EQ(defaults.object("a"), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(file()));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::error);
        setAside.push_back(bad);

        // The first change, as every start makes one, writes a new file.
        defaults.set("b", 2);
        PlistDefaults reloaded(file());
        EXPECT_EQ(reloaded.object("b"), DefaultsValue(2));
        EXPECT_EQ(reloaded.object("a"), std::nullopt);
    }

    // A folder in the file's place goes aside too.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "inside");
    PlistDefaults overFolder(file());
    EXPECT_FALSE(std::filesystem::exists(file()));
    overFolder.set("b", 3);
    EXPECT_EQ(PlistDefaults(file()).object("b"), DefaultsValue(3));

    // Every file set aside is still there as it was, however soon the next
    // one came.
    std::vector<std::string> found;
    for (const auto& name : folderContents()) {
        if (name == file().filename().string())
            continue;
        if (std::filesystem::is_directory(folder() / name)) {
            EXPECT_TRUE(std::filesystem::exists(folder() / name / "inside")) << name;
            continue;
        }
        EXPECT_TRUE(name.starts_with("preferences.unreadable-") && name.ends_with(".plist")) << name;
        found.push_back(home.read(folder() / name));
    }
    std::sort(found.begin(), found.end());
    std::sort(setAside.begin(), setAside.end());
    EXPECT_EQ(found, setAside);
}

// A settings file far larger than any the program writes (5 MB, swelled by
// other values) keeps the program's own settings: it is read an entry at a
// time, the smallest first, as many as the bounds of a whole file hold;
// what is kept is saved at once, and the whole file goes aside for the rest.
TEST_F(PlistDefaultsTest, ALargeFileKeepsTheProgramsSettings)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>onboarded</key>\n\t<true/>\n";
    for (int i = 0; i < 12000; ++i)
        text += "\t<key>filler" + std::to_string(i) + "</key>\n\t<string>" + std::string(200, 'f') + "</string>\n";
    text += "\t<key>big</key>\n\t<data>" + std::string(std::size_t(2) << 20, 'A') + "</data>\n";
    text += "\t<key>notifiedAt</key>\n\t<dict><key>notDefault</key><real>1767225600.5</real></dict>\n"
            "\t<key>accent</key>\n\t<string>Pink</string>\n</dict>\n</plist>\n";
    ASSERT_GT(text.size(), 5u * 1000 * 1000);
    home.write(file().lexically_relative(home.path()), text);

    test::RecordingLog log;
    PlistDefaults defaults(file(), &log);
    EXPECT_EQ(defaults.object("onboarded"), DefaultsValue(true));
    EXPECT_EQ(defaults.object("accent"), DefaultsValue("Pink"));
    EXPECT_EQ(defaults.object("notifiedAt"), DefaultsValue(DefaultsValue::Dictionary{{"notDefault", 1767225600.5}}));
    EXPECT_EQ(defaults.object("big"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].message.starts_with("The settings file is larger than the program reads: kept "))
        << log.lines()[0].message;

    // The next start finds them, in a file the program reads whole.
    EXPECT_LE(std::filesystem::file_size(file()), BundleFiles::maxPlistSize);
    EXPECT_EQ(PlistDefaults(file()).object("onboarded"), DefaultsValue(true));
    std::vector<std::string> aside;
    for (const auto& name : folderContents()) {
        if (name != file().filename().string())
            aside.push_back(name);
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(home.read(folder() / aside[0]), text);
}

// A settings file too large to read whole holds up no start: the store
// begins empty and writes nothing over the file; its entries are read on a
// worker thread and come in under the values set meanwhile, each change
// announced, and what waits for the settings runs then. A file read whole
// is read at once all the same.
TEST_F(PlistDefaultsTest, ALargeFileIsReadAfterTheStartUnderWhatWasSetMeanwhile)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                             "\t<key>onboarded</key>\n\t<true/>\n\t<key>accent</key>\n\t<string>Pink</string>\n";
    const std::string tail = "</dict>\n</plist>\n";
    const std::string filler = "\t<key>big</key>\n\t<data>" + std::string(BundleFiles::maxPlistSize, 'A') + "</data>\n";
    test::HeldExecutor executor;

    home.write(file().lexically_relative(home.path()), head + tail);
    PlistDefaults small(file(), nullptr, PlistDefaults::Salvage::later);
    bool smallLoaded = false;
    small.whenLoaded([&] { smallLoaded = true; });
    EXPECT_TRUE(smallLoaded);
    EXPECT_EQ(small.object("accent"), DefaultsValue("Pink"));

    const std::string text = head + filler + tail;
    home.write(file().lexically_relative(home.path()), text);
    test::RecordingLog log;
    PlistDefaults defaults(file(), &log, PlistDefaults::Salvage::later);
    bool loaded = false;
    defaults.whenLoaded([&] { loaded = true; });
    std::vector<std::string> announced;
    QObject::connect(&defaults, &UserDefaults::changed, [&](const std::string& key) { announced.push_back(key); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(defaults.object("onboarded"), std::nullopt);
    defaults.set("accent", "Blue");
    defaults.set("countLinks", false);
    EXPECT_EQ(home.read(file().lexically_relative(home.path())), text);
    EXPECT_TRUE(log.lines().empty());

    defaults.salvageOn(executor);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(executor.held.size(), 1u);
    announced.clear();
    executor.runHeld();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(announced, std::vector<std::string>{"onboarded"});
    EXPECT_EQ(defaults.object("onboarded"), DefaultsValue(true));
    EXPECT_EQ(defaults.object("accent"), DefaultsValue("Blue"));
    EXPECT_EQ(defaults.object("big"), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].message.starts_with("The settings file is larger than the program reads: kept "))
        << log.lines()[0].message;

    // Saved together, and the whole file kept aside.
    const PlistDefaults next(file());
    EXPECT_EQ(next.object("onboarded"), DefaultsValue(true));
    EXPECT_EQ(next.object("accent"), DefaultsValue("Blue"));
    EXPECT_EQ(next.object("countLinks"), DefaultsValue(false));
    EXPECT_EQ(folderContents().size(), 2u);
}

// Opening a named pipe in the file's place would hold the start for good,
// waiting for a writer. It is refused at once and moved aside as an
// unreadable file is, the log naming it; the settings start from the
// defaults, and the next change is saved.
TEST_F(PlistDefaultsTest, ANamedPipeIsRefusedAtOnceAndMovedAside)
{
    std::filesystem::create_directories(folder());
    const test::NamedPipe pipe(file());
    test::RecordingLog log;
    PlistDefaults defaults(file(), &log);
    EXPECT_FALSE(std::filesystem::exists(file()));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_EQ(messages[0],
        "The settings file " + ProgramFolders::shown(file(), ProgramFolders::home()) + " is not a regular file");
    EXPECT_TRUE(messages[1].starts_with("Couldn’t read the settings: moved them aside as preferences.unreadable-"))
        << messages[1];
    const auto names = folderContents();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(std::filesystem::symlink_status(folder() / names[0]).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(pipe.bytesWritten(), 0u);

    defaults.set("b", 2);
    EXPECT_EQ(PlistDefaults(file()).object("b"), DefaultsValue(2));
}

TEST_F(PlistDefaultsTest, AMissingFileIsSimplyMadeAtTheFirstChange)
{
    test::RecordingLog log;
    PlistDefaults defaults(file(), &log);
    EXPECT_FALSE(std::filesystem::exists(folder()));
    defaults.set("a", 1);
    EXPECT_EQ(folderContents(), std::vector<std::string>{file().filename().string()});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PlistDefaultsTest, FilesAsDeepAsAllowedAreRead)
{
    for (const bool binary : {false, true}) {
        home.write(file().lexically_relative(home.path()), deepSettings(BundleFiles::maxPlistDepth - 1, binary));
        const auto nested = PlistDefaults(file()).object("a");
        ASSERT_TRUE(nested) << binary;
        EXPECT_EQ(nested->kind(), Kind::list);
    }
}

TEST_F(PlistDefaultsTest, EntriesWhoseKeyOrTextHoldsANulAreLeftOut)
{
    // Texts with a character beyond ASCII are stored as UTF-16, where U+0000
    // is as good a character as any.
    using namespace std::string_view_literals;
    test::BinaryPlist plist;
    const auto withNul = plist.utf16(u"x\0\u00e9"sv);
    // ASCII texts hold a NUL just as well, and the library reads them as if
    // they ended there.
    const auto asciiWithNul = plist.ascii("x\0y"sv);
    const auto top = plist.dict({
        {plist.utf16(u"k\u00e9\0y"sv), plist.ascii("key with a NUL")},
        {plist.ascii("k\0y"sv), plist.ascii("ASCII key with a NUL")},
        {plist.ascii("text"), withNul},
        {plist.ascii("ascii"), asciiWithNul},
        {plist.ascii("list"), plist.array({withNul, plist.ascii("kept"), asciiWithNul})},
        {plist.ascii("nested"), plist.dict({{plist.utf16(u"\u00e9\0"sv), plist.ascii("gone")}})},
        {plist.ascii("good"), plist.utf16(u"caf\u00e9"sv)},
    });
    home.write(file().lexically_relative(home.path()), plist.bytes(top));

    const UserDefaults::Dictionary expected{
        {"list", DefaultsValue::List{"kept"}},
        {"nested", DefaultsValue::Dictionary{}},
        {"good", "caf\u00e9"},
    };
    PlistDefaults defaults(file());
    for (const auto& key : {"text", "ascii", "k\u00e9", "k"})
        EXPECT_EQ(defaults.object(key), std::nullopt) << key;
    for (const auto& [key, value] : expected)
        EXPECT_EQ(defaults.object(key), value) << key;

    defaults.set("b", 1);
    PlistDefaults reloaded(file());
    for (const auto& [key, value] : expected)
        EXPECT_EQ(reloaded.object(key), value) << key;
}

// One entry whose key is "a", a NUL and `accents` times "é", as UTF-16.
std::string nulKeySettings(std::size_t accents, int width, bool withOtherEntry)
{
    test::BinaryPlist plist(width, width);
    std::u16string key(u"a");
    key += u'\0';
    key.append(accents, u'\u00e9');
    std::vector<std::pair<test::BinaryPlist::Object, test::BinaryPlist::Object>> entries{
        {plist.utf16(key), plist.ascii("x")}};
    if (withOtherEntry)
        entries.push_back({plist.ascii("kept"), plist.ascii("yes")});
    return plist.bytes(plist.dict(entries));
}

TEST_F(PlistDefaultsTest, AKeyHoldingANulIsLeftOutWhateverItsLength)
{
    // The library hands such a key out cut at the NUL, while a copy of it
    // still claims its whole length: a writer given the copy read past its
    // end, by a few bytes for the smallest file, into unmapped memory for
    // the longest.
    const std::string smallest = nulKeySettings(7, 1, false);
    const std::string longest = nulKeySettings(100000, 8, true);
    EXPECT_EQ(smallest.size(), 67u);
    EXPECT_GT(longest.size(), 200000u);
    for (const auto& bytes : {smallest, longest}) {
        SCOPED_TRACE(bytes.size());
        home.write(file().lexically_relative(home.path()), bytes);
        PlistDefaults defaults(file());
        EXPECT_EQ(defaults.object("a"), std::nullopt);
        EXPECT_EQ(defaults.object("kept"), bytes == longest ? std::optional<DefaultsValue>("yes") : std::nullopt);
        EXPECT_EQ(home.read(file()), bytes); // read, so left where it is
    }
}

TEST_F(PlistDefaultsTest, EveryOtherEntryOfADictionaryWithANulKeyIsKept)
{
    // Dictionaries of up to 14 entries count them in their first byte, larger
    // ones after it; one dictionary may be referred to from many places.
    using namespace std::string_view_literals;
    for (const int width : {1, 2}) {
        SCOPED_TRACE(width);
        test::BinaryPlist plist(2, width);
        const auto x = plist.ascii("x");
        std::vector<std::pair<test::BinaryPlist::Object, test::BinaryPlist::Object>> entries;
        DefaultsValue::Dictionary kept;
        for (int i = 0; i < 20; ++i) {
            entries.push_back({plist.ascii("k" + std::to_string(i)), x});
            kept.insert({"k" + std::to_string(i), "x"});
        }
        entries.insert(entries.begin() + 7, {plist.ascii("\0"sv), x});
        const auto large = plist.dict(entries);
        const auto small = plist.dict({{plist.ascii("a\0b"sv), x}, {plist.ascii("b"), x}});
        const auto top = plist.dict({
            {plist.ascii("list"), plist.array({small, large, plist.dict({{plist.utf16(u"\0"sv), x}}), small})},
            {plist.ascii("large"), large},
        });
        home.write(file().lexically_relative(home.path()), plist.bytes(top));

        PlistDefaults defaults(file());
        const DefaultsValue::Dictionary smallKept{{"b", "x"}};
        EXPECT_EQ(defaults.object("large"), DefaultsValue(kept));
        EXPECT_EQ(defaults.object("list"),
            DefaultsValue(DefaultsValue::List{smallKept, kept, DefaultsValue::Dictionary{}, smallKept}));
    }
}

} // namespace
} // namespace quarn
