// The built program taking links end to end, on a throwaway machine: texts
// as Linux apps write them reach the browser of their rule, sent by an app
// that is gone by the time they are opened; texts that are no links are
// reported; and every link the program answered for is opened, whether it
// is asked to quit at once or killed, and opened twice only when its
// opening was under way as the program died.

#include "app/AppDelegate.h"
#include "platform/linux/links/PendingLinks.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/DiskFiles.h"
#include "support/HangBound.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::builtLauncher;
using test::ThrowawayMachine;
using test::waitUntil;

// A program that appends each argument it is started with, one a line, to
// `record`: every start counts, however many come at once.
std::string appendingScript(const fs::path& record)
{
    return "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + test::shellQuoted(record.string()) + "\n";
}

struct Finished {
    std::optional<int> exitCode; // none when it did not end normally in time
    std::string errors;
};

// Runs a program to its end (at most hangBound) and keeps what it said on standard error.
Finished runCapturing(const std::string& program, const std::vector<std::string>& arguments)
{
    test::coreApplication();
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    if (!process.waitForFinished(test::hangBoundMs)) {
        test::stopProcess(process);
        return {std::nullopt, process.readAllStandardError().toStdString()};
    }
    const auto errors = process.readAllStandardError().toStdString();
    if (process.exitStatus() != QProcess::NormalExit)
        return {std::nullopt, errors};
    return {process.exitCode(), errors};
}

class LinkIntakeEndToEndTest : public ::testing::Test {
protected:
    LinkIntakeEndToEndTest()
    {
        test::withoutDesktopSession(machine, std::nullopt);
        reader = machine.makeApp({.name = "Reader",
            .identifier = "com.example.reader",
            .schemes = {"http", "https"},
            .script = appendingScript(readerRecord())});
        fallback = machine.makeApp({.name = "Fallback",
            .identifier = "com.example.fallback",
            .schemes = {"http", "https"},
            .script = appendingScript(fallbackRecord())});
        // An app that opens links as Linux apps do, by starting the
        // program's launcher, and ends as soon as the launcher has its
        // answer (the exit keeps the shell from replacing itself with it).
        notes = machine.makeApp({.name = "Notes",
                    .identifier = "com.example.notes",
                    .script = "#!/bin/sh\n" + test::shellQuoted(builtLauncher) + " \"$@\"\nexit $?\n"})
            / "Contents" / "MacOS" / "Notes";
        folder = test::programStateFolder(machine);
        test::writeBuiltCopySettings(machine, true);
        test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.fallback"},
            "rules": [{"id": "notes", "from": "com.example.notes", "match": {"kind": "any"},
                       "open": {"app": "com.example.reader"}}]})");
    }

    ~LinkIntakeEndToEndTest() override
    {
        if (instance)
            kill(instance->pid(), SIGTERM);
    }

    fs::path readerRecord() const { return machine.scratch() / "reader.record"; }
    fs::path fallbackRecord() const { return machine.scratch() / "fallback.record"; }

    // Whether the instance has seen through every link it kept: its file
    // of waiting links would leave none to a next start.
    bool nothingWaits() const
    {
        const fs::path kept = folder / PendingLinks::fileName;
        if (!fs::exists(kept))
            return true;
        const fs::path copy = machine.scratch() / "kept-copy";
        fs::remove_all(copy);
        fs::create_directories(copy);
        std::error_code error;
        fs::copy_file(kept, copy / PendingLinks::fileName, error);
        return PendingLinks(copy).takeOver().empty();
    }

    static std::vector<std::string> lines(const fs::path& file)
    {
        std::ifstream in(file);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            out.push_back(line);
        return out;
    }

    // Starts the program without links, as from the desktop's menu, and
    // waits until it takes links.
    void startInstance()
    {
        instance = std::make_unique<test::ChildProcess>(builtLauncher, std::vector<std::string>{});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(test::programSocket(machine)); }));
    }

    // Waits until the reader was started with `expected` (in any order) and
    // then a moment longer, so that a link opened twice would show.
    std::vector<std::string> readerLinksOnceThere(std::size_t expected)
    {
        waitUntil([&] { return lines(readerRecord()).size() >= expected; });
        std::this_thread::sleep_for(300ms);
        auto opened = lines(readerRecord());
        std::sort(opened.begin(), opened.end());
        return opened;
    }

    ThrowawayMachine machine;
    fs::path reader, fallback, notes, folder;
    std::unique_ptr<test::ChildProcess> instance;
};

TEST_F(LinkIntakeEndToEndTest, LinksAsAppsWriteThemReachTheBrowserOfTheRuleOfTheirGoneSenderOnce)
{
    startInstance();
    const std::vector<std::pair<std::string, std::string>> links{
        {"https://bücher.example/straße", "https://xn--bcher-kva.example/stra%C3%9Fe"},
        {"https://de.wikipedia.org/wiki/Straße", "https://de.wikipedia.org/wiki/Stra%C3%9Fe"},
        {"https://search.example/?q=ü", "https://search.example/?q=%C3%BC"},
        {"https://docs.example/guide#Überblick", "https://docs.example/guide#%C3%9Cberblick"},
        {"https://例え.jp/", "https://xn--r8jz45g.jp/"},
        {"https://files.example/my file.pdf", "https://files.example/my%20file.pdf"},
        {"https://odd.example/{}|\"^\\<>`", "https://odd.example/%7B%7D|%22%5E/%3C%3E%60"},
        {"https://wrapped.example/long/pa\nth?q=1", "https://wrapped.example/long/path?q=1"},
        {"https://back.example\\a\\b", "https://back.example/a/b"},
        {"https://stray.example/100%zz", "https://stray.example/100%zz"},
        {"https://hash.example/a#b#c", "https://hash.example/a#b#c"},
        {"HTTP://Tidy.Example:80/a/../b", "http://tidy.example/b"},
        {"  https://padded.example/x\n", "https://padded.example/x"},
        {"https://kept.example/A%41?b=%42#%43", "https://kept.example/A%41?b=%42#%43"},
    };
    std::vector<std::string> texts, expected;
    for (const auto& [text, link] : links) {
        texts.push_back(text);
        expected.push_back(link);
    }
    std::sort(expected.begin(), expected.end());

    // The sender is gone (and reaped) by the time the program opens the links.
    EXPECT_EQ(test::run(notes.string(), texts), 0);
    EXPECT_EQ(readerLinksOnceThere(expected.size()), expected);
    EXPECT_FALSE(fs::exists(fallbackRecord())) << ::testing::PrintToString(lines(fallbackRecord()));
}

TEST_F(LinkIntakeEndToEndTest, TheLinksOfOneRequestReachABrowserTakingSeveralInTheOrderTheyCame)
{
    // A browser of the desktop whose entry takes several links in one
    // start (%U), as Chromium's does.
    const fs::path record = machine.scratch() / "tabs.record";
    const fs::path tabs = machine.writeExecutable(machine.scratch() / "tabs", appendingScript(record));
    machine.installDesktopEntry("org.example.Tabs.desktop",
        "[Desktop Entry]\nType=Application\nName=Tabs\nExec=" + tabs.string()
            + " %U\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.fallback"},
        "rules": [{"id": "notes", "from": "com.example.notes", "match": {"kind": "any"},
                   "open": {"app": "org.example.Tabs"}}]})");
    startInstance();
    std::vector<std::string> links;
    for (int i = 1; i <= 20; ++i)
        links.push_back("https://order.example/" + std::to_string(i));

    ASSERT_EQ(test::run(notes.string(), links), 0);
    ASSERT_TRUE(waitUntil([&] { return lines(record).size() >= links.size(); })) << lines(record).size();
    EXPECT_EQ(lines(record), links);
    EXPECT_FALSE(fs::exists(fallbackRecord())) << ::testing::PrintToString(lines(fallbackRecord()));
}

TEST_F(LinkIntakeEndToEndTest, RulesTakeTheHostTheBrowserVisitsAndTheBrowserGetsTheLinkItWouldMake)
{
    test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.fallback"},
        "rules": [{"id": "local", "from": "*", "match": {"kind": "domains", "values": ["127.0.0.1", "example.com"]},
                   "open": {"app": "com.example.reader"}}]})");
    startInstance();
    // Hosts written another way, and what the browser keeps as it is.
    const std::vector<std::pair<std::string, std::string>> taken{
        {"http://127.1/", "http://127.0.0.1/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://0177.0.0.1/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://0x7F.0x0.0x0.0x1/", "http://127.0.0.1/"},
        {"http://127.0.0.1./", "http://127.0.0.1/"},
        {"https://ex%61mple.com/", "https://example.com/"},
        {"https://%65xample.com/", "https://example.com/"},
        {"https://example.com./", "https://example.com./"},
        {"https://example.com/#a#b", "https://example.com/#a#b"},
        {"https://example.com/%zz/%4", "https://example.com/%zz/%4"},
        {"https://a b:c%d@example.com/", "https://a%20b:c%d@example.com/"},
        {"https://example.com/x?y\\z#f\\g", "https://example.com/x?y\\z#f\\g"},
        {"https://example.com/?a=`b`", "https://example.com/?a=`b`"},
    };
    const std::vector<std::pair<std::string, std::string>> hostless{
        {"file:\\\\host\\share\\f.txt", "file://host/share/f.txt"},
        {"data:text/html,<h1>hi</h1>", "data:text/html,<h1>hi</h1>"},
        {"foo:bar baz", "foo:bar baz"},
    };
    std::vector<std::string> texts, toReader, toFallback;
    for (const auto& [text, link] : taken) {
        texts.push_back(text);
        toReader.push_back(link);
    }
    for (const auto& [text, link] : hostless) {
        texts.push_back(text);
        toFallback.push_back(link);
    }
    std::sort(toReader.begin(), toReader.end());
    std::sort(toFallback.begin(), toFallback.end());

    EXPECT_EQ(test::run(notes.string(), texts), 0);
    EXPECT_EQ(readerLinksOnceThere(toReader.size()), toReader);
    waitUntil([&] { return lines(fallbackRecord()).size() >= toFallback.size(); });
    auto opened = lines(fallbackRecord());
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, toFallback);

    // Addresses browsers refuse are refused, as any text that is no link.
    const auto sent = runCapturing(notes.string(), {"http://256.256.256.256/", "http://1.2.3.4.5/"});
    EXPECT_EQ(sent.exitCode, 1);
    for (const char* text : {"“http://256.256.256.256/”", "“http://1.2.3.4.5/”"})
        EXPECT_NE(sent.errors.find(text), std::string::npos) << sent.errors;
}

TEST_F(LinkIntakeEndToEndTest, TextsThatAreNoLinksAreReportedAndJournaledWhileTheOthersOpen)
{
    // The program started with them: it says so, and journals them.
    QProcess first;
    first.setStandardErrorFile(QString::fromStdString((machine.scratch() / "first.err").string()));
    first.start(QString::fromStdString(builtLauncher),
        {QStringLiteral("https://own.example/a"), QStringLiteral("https://own host.example/")});
    const auto journalHas = [&](const std::string& part) {
        const auto texts = test::journalTexts(folder);
        return std::any_of(
            texts.begin(), texts.end(), [&](const std::string& text) { return text.find(part) != std::string::npos; });
    };
    EXPECT_TRUE(waitUntil([&] { return journalHas("https://own host.example/"); }))
        << ::testing::PrintToString(test::journalTexts(folder));
    // Said on standard error around the time it is journalled, either first.
    waitUntil([&] {
        return test::readFile(machine.scratch() / "first.err").find("“https://own host.example/”") != std::string::npos;
    });
    EXPECT_NE(test::readFile(machine.scratch() / "first.err").find("“https://own host.example/”"), std::string::npos)
        << test::readFile(machine.scratch() / "first.err");

    // Handed to the running program: the launcher says which and fails; the
    // link among them still opens.
    const auto sent = runCapturing(notes.string(), {"https://ok.example/b", "https://bad host.example/", "not a link"});
    EXPECT_EQ(sent.exitCode, 1);
    EXPECT_NE(sent.errors.find("“https://bad host.example/”"), std::string::npos) << sent.errors;
    EXPECT_NE(sent.errors.find("“not a link”"), std::string::npos) << sent.errors;
    EXPECT_EQ(sent.errors.find("ok.example"), std::string::npos) << sent.errors;
    // Journalled once the request is handled, which may be after the answer.
    EXPECT_TRUE(waitUntil([&] { return journalHas("https://bad host.example/") && journalHas("not a link"); }))
        << ::testing::PrintToString(test::journalTexts(folder));
    EXPECT_EQ(readerLinksOnceThere(1), std::vector<std::string>{"https://ok.example/b"});
    waitUntil([&] { return !lines(fallbackRecord()).empty(); });
    EXPECT_EQ(lines(fallbackRecord()), std::vector<std::string>{"https://own.example/a"})
        << ::testing::PrintToString(test::journalTexts(folder)) << test::readFile(machine.scratch() / "first.err")
        << ::testing::PrintToString(lines(readerRecord()));

    ::kill(pid_t(first.processId()), SIGTERM);
    EXPECT_TRUE(first.waitForFinished(test::hangBoundMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
}

// Whether connecting to the socket file `path` is refused.
bool nobodyListensOn(const fs::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    const bool refused
        = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

// Links the sender was told were taken, more than are opened in a moment.
std::vector<std::string> manyLinks()
{
    std::vector<std::string> links;
    for (int i = 0; i < 300; ++i)
        links.push_back("https://many.example/" + std::to_string(i));
    std::sort(links.begin(), links.end());
    return links;
}

TEST_F(LinkIntakeEndToEndTest, AnInstanceWhoseSocketIsRemovedFromTheRuntimeFolderTakesLinksAgain)
{
    startInstance();
    const fs::path socketFile = test::programSocket(machine);
    struct stat before { };
    ASSERT_EQ(::stat(socketFile.c_str(), &before), 0);
    // Cleaners of the runtime folder leave alone what carries the sticky bit.
    EXPECT_TRUE(before.st_mode & S_ISVTX);

    // Removed all the same, as a file untouched for hours may be.
    ASSERT_TRUE(fs::remove(socketFile));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(fs::symlink_status(socketFile)); }));
    EXPECT_EQ(test::run(notes.string(), {"https://after.example/1"}), 0);
    EXPECT_EQ(readerLinksOnceThere(1), std::vector<std::string>{"https://after.example/1"});

    // And the whole folder, lock and all: still one instance, which takes
    // them. (Moved away at once: removed file by file, the instance puts its
    // files back before the folder could go.)
    const fs::path away = machine.scratch() / "removed";
    fs::rename(socketFile.parent_path(), away);
    fs::remove_all(away);
    EXPECT_TRUE(waitUntil([&] { return fs::exists(fs::symlink_status(socketFile)); }));
    EXPECT_EQ(test::run(notes.string(), {"https://after.example/2"}), 0);
    EXPECT_EQ(
        readerLinksOnceThere(2), (std::vector<std::string>{"https://after.example/1", "https://after.example/2"}));
    EXPECT_EQ(::kill(instance->pid(), 0), 0);
}

TEST_F(LinkIntakeEndToEndTest, WithNoBrowserInstalledTheSenderIsToldTheLinksDoNotOpen)
{
    fs::remove_all(reader);
    fs::remove_all(fallback);
    // A first start, with nothing kept of the apps and many to read (none
    // for web links). Registering the program changes them: the senders
    // that come while they are read again are told as the later ones are.
    for (int i = 0; i < 2000; ++i)
        machine.installDesktopEntry("org.example.App" + std::to_string(i) + ".desktop",
            "[Desktop Entry]\nType=Application\nName=App " + std::to_string(i) + "\nExec=/bin/true %u\n");
    startInstance();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(machine.dataHome() / "applications/app.quarn.Quarn.desktop"); }));
    std::vector<std::future<std::optional<int>>> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(std::async(std::launch::async,
            [&, link = "https://first.example/" + std::to_string(i)] { return test::run(notes.string(), {link}); }));
    for (auto& sent : first)
        EXPECT_EQ(sent.get(), 1);
    const auto notOpened = [&](const std::vector<std::string>& links) {
        const auto sent = runCapturing(notes.string(), links);
        EXPECT_EQ(sent.exitCode, 1);
        std::size_t said = 0;
        for (auto at = sent.errors.find("no browser is installed to open it in, so not opened: “");
             at != std::string::npos; at = sent.errors.find("no browser is installed", at + 1))
            ++said;
        EXPECT_EQ(said, links.size()) << sent.errors.substr(0, 300);
        EXPECT_NE(sent.errors.find("“" + links.front() + "”"), std::string::npos);
    };
    notOpened({"https://none.example/"});
    notOpened(manyLinks());
    // Journalled as not opened, each of them.
    const auto notOpenedInJournal = [&] {
        const auto texts = test::journalTexts(folder);
        return std::count(texts.begin(), texts.end(), "Link not opened: there is no browser to open it in");
    };
    EXPECT_TRUE(waitUntil([&] { return notOpenedInJournal() >= 306; })) << notOpenedInJournal();
}

TEST_F(LinkIntakeEndToEndTest, QuittingRightAfterTheAnswerOpensEveryAnsweredLinkFirst)
{
    startInstance();
    const auto links = manyLinks();
    ASSERT_EQ(test::run(notes.string(), links), 0);
    const auto quitting = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(instance->pid(), SIGTERM), 0);
    EXPECT_EQ(test::waitForExit(instance->pid()), 0) << "it did not quit cleanly";
    const auto quitTook = std::chrono::steady_clock::now() - quitting;
    EXPECT_EQ(readerLinksOnceThere(links.size()), links);
    // Nothing is left over for a next start, when it was done within its
    // bound. On a machine busy enough for hundreds of starts to take longer,
    // it ends at the bound and what it has not seen through is kept instead.
    if (quitTook < AppDelegate::quitBound) {
        EXPECT_FALSE(fs::exists(folder / "pending-links.jsonl"));
    }
}

// Links the sender was told were taken, `count` of them, named after `name`.
std::vector<std::string> numberedLinks(const std::string& name, int count)
{
    std::vector<std::string> links;
    for (int i = 0; i < count; ++i)
        links.push_back("https://" + name + ".example/" + std::to_string(i));
    std::sort(links.begin(), links.end());
    return links;
}

// How many of `opened` opened more than once.
std::size_t openedTwice(const std::vector<std::string>& opened)
{
    return opened.size() - std::set<std::string>(opened.begin(), opened.end()).size();
}

// At most the links whose opening was under way when the program died
// open a second time: one on each of the executor's threads, however far
// behind the main thread is.
std::size_t linksInFlight()
{
    return std::size_t(std::max(1u, std::thread::hardware_concurrency())) + 2;
}

class RestartingEndToEndTest : public LinkIntakeEndToEndTest {
protected:
    // Kills the instance as the kernel would, and waits until nothing of it listens.
    void killInstance()
    {
        ASSERT_EQ(kill(instance->pid(), SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(instance->pid(), &status, 0), instance->pid());
        ASSERT_TRUE(WIFSIGNALED(status));
        // A browser it was starting at that moment holds a copy of its socket
        // until that program has replaced it; the next start comes once nothing
        // of the dead instance listens any more.
        EXPECT_TRUE(waitUntil([&] { return nobodyListensOn(test::programSocket(machine)); }));
    }

    // Starts the next instance over the dead one's socket file, and waits
    // until it has made its own.
    void startAgain()
    {
        struct stat before { };
        const bool left = ::stat(test::programSocket(machine).c_str(), &before) == 0;
        instance = std::make_unique<test::ChildProcess>(builtLauncher, std::vector<std::string>{});
        ASSERT_TRUE(waitUntil([&] {
            struct stat now { };
            // A new file may get the old one's inode number.
            return ::stat(test::programSocket(machine).c_str(), &now) == 0
                && (!left || now.st_ino != before.st_ino || now.st_ctim.tv_sec != before.st_ctim.tv_sec
                    || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
        }));
    }

    // Waits until each of `links` has opened in the reader and the
    // instance has seen all through, then a moment longer, so that a link
    // opened twice would show; what the reader opened.
    std::vector<std::string> openedOnceAll(const std::vector<std::string>& links)
    {
        waitUntil([&] {
            const auto opened = lines(readerRecord());
            return std::set<std::string>(opened.begin(), opened.end()).size() == links.size() && nothingWaits();
        });
        std::this_thread::sleep_for(300ms);
        const auto opened = lines(readerRecord());
        const std::set<std::string> distinct(opened.begin(), opened.end());
        EXPECT_EQ(std::vector<std::string>(distinct.begin(), distinct.end()), links) << "a link was lost";
        EXPECT_TRUE(nothingWaits());
        EXPECT_FALSE(fs::exists(fallbackRecord())) << "the sender's app went with each link";
        return opened;
    }

    void quitInstance()
    {
        if (instance) {
            EXPECT_TRUE(test::quit(instance->pid()));
        }
        instance.reset();
    }
};

TEST_F(RestartingEndToEndTest, AKillDuringABatchOpensAgainAtMostTheLinksInFlight)
{
    for (const int count : {300, 1000}) {
        SCOPED_TRACE(count);
        fs::remove(readerRecord());
        startInstance();
        const auto links = numberedLinks("batch" + std::to_string(count), count);
        ASSERT_EQ(test::run(notes.string(), links), 0);
        // Killed in the middle of the batch: a third of it opened.
        ASSERT_TRUE(waitUntil([&] { return lines(readerRecord()).size() >= links.size() / 3; }));
        killInstance();
        startAgain();
        const std::size_t twice = openedTwice(openedOnceAll(links));
        RecordProperty("openedTwiceOf" + std::to_string(count), int(twice));
        EXPECT_LE(twice, linksInFlight());
        quitInstance();
    }
}

TEST_F(RestartingEndToEndTest, AQuitOutOfTimeOpensWhatWasNotOpenedOnlyAtTheNextStart)
{
    startInstance();
    // More than a busy machine opens within the bound.
    const auto links = numberedLinks("quit", 1500);
    ASSERT_EQ(test::run(notes.string(), links), 0);
    const auto quitting = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(instance->pid(), SIGTERM), 0);
    EXPECT_EQ(test::waitForExit(instance->pid()), 0) << "it did not quit cleanly";
    const auto quitTook = std::chrono::steady_clock::now() - quitting;
    RecordProperty("quitMilliseconds", int(std::chrono::duration_cast<std::chrono::milliseconds>(quitTook).count()));
    instance.reset();

    startAgain();
    const std::size_t twice = openedTwice(openedOnceAll(links));
    RecordProperty("openedTwice", int(twice));
    EXPECT_LE(twice, linksInFlight());
}

TEST_F(RestartingEndToEndTest, ALinkTheProgramDiedAskingAboutInThePickerIsJournaledAsNotOpened)
{
    machine.writeSettings("app.quarn.Quarn",
        {{"moveNotNowAt", fs::canonical(QUARN_TEST_BUILD_DIR "/Quarn.app").string()}, {"pickerTrigger", "always"}},
        {{"onboarded", true}});
    const auto journalHas = [&](const std::string& text) {
        const auto texts = test::journalTexts(folder);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    startInstance();
    ASSERT_EQ(test::run(notes.string(), {"https://asked.example/a"}), 0);
    ASSERT_TRUE(waitUntil([&] { return journalHas("Picker shown"); }));
    killInstance();

    startAgain();
    EXPECT_TRUE(waitUntil([&] {
        return journalHas(
            "Link from com.example.notes not opened: the program ended while the picker asked where to open it");
    })) << ::testing::PrintToString(test::journalTexts(folder));
    EXPECT_TRUE(waitUntil([&] { return nothingWaits(); }));
    EXPECT_FALSE(fs::exists(readerRecord()));
    EXPECT_FALSE(fs::exists(fallbackRecord()));
}

TEST_F(RestartingEndToEndTest, WhatIsNoFileOfWaitingLinksHoldsUpNoLinkAndOpensNothingOfElsewhere)
{
    fs::create_directories(folder);
    const fs::path outside = machine.scratch() / "elsewhere.jsonl";
    fs::create_directories(machine.scratch());
    std::ofstream(outside) << R"({"id":1,"t":)" << std::time(nullptr)
                           << R"(,"text":"https://elsewhere.example/","sender":0})"
                              "\n";
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::string link; // sent once it runs
    } cases[] = {
        {"a link to a file elsewhere", [&](const fs::path& file) { fs::create_symlink(outside, file); },
            "https://after.example/link"},
        {"a FIFO", [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
            "https://after.example/fifo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder / "pending-links.jsonl");
        fs::remove(folder / "pending-links.set-aside");
        fs::remove(readerRecord());
        c.make(folder / "pending-links.jsonl");
        startAgain();
        // Answered and opened as ever.
        ASSERT_EQ(test::run(notes.string(), {c.link}, 30s), 0);
        EXPECT_EQ(readerLinksOnceThere(1), std::vector<std::string>{c.link});
        EXPECT_FALSE(fs::exists(fallbackRecord()));
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "pending-links.set-aside")));
        quitInstance();
    }
    EXPECT_NE(test::readFile(outside).find("elsewhere.example"), std::string::npos);
}

} // namespace
} // namespace quarn
