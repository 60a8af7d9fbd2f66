/*
 * Checks LinkChannel, through which a newly started copy of the program hands its links to the
 * copy already running. The running instance is the process holding a lock file in a private
 * per-user folder. It listens on a Unix socket in that folder, and send delivers items there,
 * answering noInstance, delivered or failed. The tests cover how the folder is chosen and checked,
 * claiming the lock, stale and foreign sockets, racing starters, and falling back to protocol
 * version 1. They also cover turning arguments into items, reading the activation variables, and
 * wording refusals. Each test runs inside a ThrowawayMachine, whose setEnv changes the variables
 * the folder is chosen from.
 */
#include "platform/linux/links/LinkChannel.h"

#include "support/DiskFiles.h"
#include "support/StrangerSocket.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ThrowawayMachine;

// The folder for the channel is named after this identifier.
constexpr const char* bundleID = "app.quarn.Quarn";

// This gives an empty text when the result is a path, so it both tells success from failure and
// gives the message for a failed expectation.
std::string failureOf(const std::variant<fs::path, LinkChannel::Failure>& result)
{
    const auto* failure = std::get_if<LinkChannel::Failure>(&result);
    return failure ? failure->message : "";
}

// A socket file with no one listening, as a crashed instance leaves it.
void leaveStaleSocket(const fs::path& path)
{
    // bind makes the socket file, and closing the only descriptor leaves the file with nobody
    // listening, so a connect to it is refused.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-initialised, and copying at most sizeof minus one keeps a terminating
    // NUL.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(fd, 1), 0);
    close(fd);
    ASSERT_TRUE(fs::exists(path));
}

class LinkChannelTest : public ::testing::Test {
protected:
    fs::path runtime() const { return fs::path(std::getenv("XDG_RUNTIME_DIR")); }
    fs::path madeFolder() const
    {
        auto result = LinkChannel::folder(bundleID);
        EXPECT_TRUE(std::holds_alternative<fs::path>(result)) << failureOf(result);
        return std::get<fs::path>(result);
    }

    ThrowawayMachine machine;
};

TEST_F(LinkChannelTest, ThePrivateFolderIsMadeInTheRuntimeDirectoryOrInTheUsersCacheFolder)
{
    const fs::path folder = madeFolder();
    // With a usable XDG_RUNTIME_DIR, the folder is made directly inside it.
    EXPECT_EQ(folder, runtime() / bundleID);
    EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all);
    EXPECT_EQ(LinkChannel::socketPath(folder), folder / "links.sock");
    // A folder that is already there and private is taken as it is, not made again.
    EXPECT_EQ(madeFolder(), folder); // there already: taken as it is

    // Never in the shared temporary folder, where anyone could make it first.
    machine.setEnv("TMPDIR", machine.scratch().string());
    machine.setEnv("XDG_CACHE_HOME", (machine.scratch() / "cache").string());
    for (const std::optional<std::string>& unusable :
        {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/run")}) {
        machine.setEnv("XDG_RUNTIME_DIR", unusable);
        EXPECT_EQ(madeFolder(), machine.scratch() / "cache" / bundleID);
    }
    // Without XDG_CACHE_HOME, the cache folder is .cache under the home folder.
    machine.setEnv("XDG_CACHE_HOME", std::nullopt);
    EXPECT_FALSE(fs::exists(machine.home() / ".cache"));
    EXPECT_EQ(madeFolder(), machine.home() / ".cache" / bundleID);
    // The missing cache folder is made private too.
    EXPECT_EQ(test::modeOf(machine.home() / ".cache"), fs::perms::owner_all);
    EXPECT_EQ(test::modeOf(machine.home() / ".cache" / bundleID), fs::perms::owner_all);
}

TEST_F(LinkChannelTest, AFolderThatIsNotPrivatelyOursIsRefused)
{
    const fs::path folder = runtime() / bundleID;

    fs::create_directory(folder);
    // Mode 0750 lets the group in, which is enough to refuse the folder.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(failureOf(LinkChannel::folder(bundleID)), folder.string() + " is open to other users");

    fs::permissions(folder, fs::perms::owner_all);
    // The second argument gives the owner expected, and any other uid makes the folder someone
    // else's.
    EXPECT_EQ(failureOf(LinkChannel::folder(bundleID, geteuid() + 1)), folder.string() + " belongs to another user");
    fs::remove(folder);

    fs::create_directory(machine.scratch() / "elsewhere");
    fs::permissions(machine.scratch() / "elsewhere", fs::perms::owner_all);
    // A link to a private folder is still refused: it is not followed and is judged as a link.
    fs::create_directory_symlink(machine.scratch() / "elsewhere", folder);
    EXPECT_EQ(failureOf(LinkChannel::folder(bundleID)), folder.string() + " is not a folder");
    fs::remove(folder);

    std::ofstream(folder) << "a file";
    EXPECT_EQ(failureOf(LinkChannel::folder(bundleID)), folder.string() + " is not a folder");

    // A 120-character folder name pushes the socket path past the 108 bytes that sun_path holds on
    // Linux.
    machine.setEnv("XDG_RUNTIME_DIR", (machine.scratch() / std::string(120, 'x')).string());
    EXPECT_NE(failureOf(LinkChannel::folder(bundleID)).find("too long"), std::string::npos);
}

TEST_F(LinkChannelTest, NothingListeningMeansNoInstance)
{
    const fs::path folder = madeFolder();
    // Both with no socket file and with a stale one, send reports noInstance rather than failed.
    EXPECT_EQ(LinkChannel::send(folder, {LinkMessages::Item::reopen()}).kind, LinkChannel::Sent::Kind::noInstance);
    leaveStaleSocket(LinkChannel::socketPath(folder));
    EXPECT_EQ(LinkChannel::send(folder, {LinkMessages::Item::reopen()}).kind, LinkChannel::Sent::Kind::noInstance);
}

TEST_F(LinkChannelTest, LinksGoOnlyToTheProcessHoldingTheLock)
{
    // Another process of the user puts its own socket at the socket's name.
    const fs::path folder = madeFolder();
    const std::vector<LinkMessages::Item> link{LinkMessages::Item::url("https://mine.example/")};
    {
        // Nobody holds the lock: no instance runs, and the program that
        // becomes one replaces the socket.
        test::StrangerSocket stranger(LinkChannel::socketPath(folder));
        ASSERT_TRUE(stranger.isListening());
        // Even with five seconds to wait, send reports noInstance and writes nothing, because no
        // process holds the lock.
        const auto sent = LinkChannel::send(folder, link, {}, std::chrono::seconds(5));
        EXPECT_EQ(sent.kind, LinkChannel::Sent::Kind::noInstance) << sent.message;
        EXPECT_EQ(stranger.received(), "");
    }
    // This test holds the lock, and does not take the name back.
    const auto claimed = LinkChannel::claim(folder);
    ASSERT_TRUE(std::holds_alternative<LinkChannel::Claim>(claimed));
    // The stranger binds the socket name after the claim, so a listener is there even though the
    // lock holder does not own it.
    test::StrangerSocket stranger(LinkChannel::socketPath(folder));
    ASSERT_TRUE(stranger.isListening());
    const auto sent = LinkChannel::send(folder, link, {}, std::chrono::milliseconds(300));
    // A timeout of 0 passes only if the connection was already made. So send connected, checked
    // the peer, and wrote nothing once the check failed.
    EXPECT_TRUE(stranger.waitForConnection(std::chrono::milliseconds(0)));
    EXPECT_EQ(stranger.received(), "");
    EXPECT_EQ(sent.kind, LinkChannel::Sent::Kind::failed);
    EXPECT_NE(sent.message.find("not the running instance"), std::string::npos) << sent.message;
}

TEST_F(LinkChannelTest, AConnectionTheGoneInstancesSocketTookIsTriedAgain)
{
    // A process the dead instance was starting still holds its listening
    // socket for a moment: the connection is taken, then dropped unanswered
    // as that copy goes.
    const fs::path folder = madeFolder();
    const fs::path socketFile = LinkChannel::socketPath(folder);
    // A backlog of 4 lets the kernel queue the incoming connection although nobody ever accepts
    // it, and closing the listener drops it unanswered.
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    std::thread goes([listener] {
        // After 200 ms, the listener is closed while send waits.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        close(listener);
    });
    const auto sent = LinkChannel::send(folder, {LinkMessages::Item::reopen()});
    goes.join();
    // Once the listener is gone and nobody holds the lock, the result is noInstance, not failed.
    EXPECT_EQ(sent.kind, LinkChannel::Sent::Kind::noInstance) << sent.message;
}

TEST_F(LinkChannelTest, TheLockHolderIsTheInstanceAndAStaleSocketIsReplaced)
{
    const fs::path folder = madeFolder();
    const fs::path socketFile = LinkChannel::socketPath(folder);
    leaveStaleSocket(socketFile);

    // The stale socket must not stop the claim, which puts its own socket at the same path.
    auto first = LinkChannel::claim(folder);
    ASSERT_TRUE(std::holds_alternative<LinkChannel::Claim>(first));
    const auto& claim = std::get<LinkChannel::Claim>(first);
    EXPECT_TRUE(claim.isValid());
    EXPECT_EQ(claim.socket(), socketFile);
    // Kept from cleaners of the runtime folder, as the socket is.
    EXPECT_EQ(test::modeOf(LinkChannel::lockPath(folder)),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::sticky_bit);
    // The socket file carries the sticky bit, whatever its other mode bits.
    EXPECT_NE(test::modeOf(socketFile) & fs::perms::sticky_bit, fs::perms::none);
    EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all | fs::perms::sticky_bit);

    // Someone now listens: sending no longer finds "no instance" (the
    // request waits for an answer that this test never gives).
    EXPECT_EQ(LinkChannel::send(folder, {LinkMessages::Item::reopen()}, {}, std::chrono::milliseconds(50)).kind,
        LinkChannel::Sent::Kind::failed);
    // While the first claim is held, a second claim finds AnotherInstance.
    EXPECT_TRUE(std::holds_alternative<LinkChannel::AnotherInstance>(LinkChannel::claim(folder)));

    // Assigning another alternative destroys the Claim, which removes the socket file and frees
    // the lock for the next claim.
    first = LinkChannel::AnotherInstance{}; // the claim goes
    EXPECT_FALSE(fs::exists(socketFile));
    EXPECT_TRUE(std::holds_alternative<LinkChannel::Claim>(LinkChannel::claim(folder)));
}

TEST_F(LinkChannelTest, ProgramsStartingAtOnceEndWithOneInstance)
{
    const fs::path folder = madeFolder();
    leaveStaleSocket(LinkChannel::socketPath(folder));
    constexpr int starters = 8;
    // Each thread writes only its own slot, so the results need no lock.
    std::vector<std::variant<LinkChannel::Claim, LinkChannel::AnotherInstance, LinkChannel::Failure>> results(starters);
    std::atomic<int> ready = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < starters; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            // Every thread spins until all eight have started, so the claims run as close together
            // as they can.
            while (ready < starters) { }
            results[std::size_t(i)] = LinkChannel::claim(folder);
        });
    }
    for (auto& thread : threads)
        thread.join();
    int claims = 0;
    for (const auto& result : results) {
        EXPECT_FALSE(std::holds_alternative<LinkChannel::Failure>(result));
        claims += std::holds_alternative<LinkChannel::Claim>(result) ? 1 : 0;
    }
    // Exactly one starter gets the Claim, and none gets a Failure, even with a stale socket there
    // at the start.
    EXPECT_EQ(claims, 1);
}

TEST_F(LinkChannelTest, AStartedProgramHandsOverItsLinksOrAReopen)
{
    using LinkMessages::Item;
    // With no arguments, a single reopen is sent.
    EXPECT_EQ(LinkChannel::itemsFor({}), std::vector<Item>{Item::reopen()});
    // Every argument becomes a url item, even one that is not a link, and is judged later.
    EXPECT_EQ(LinkChannel::itemsFor({"https://a.example/", "not a link"}),
        (std::vector<Item>{Item::url("https://a.example/"), Item::url("not a link")}));
    // Started at login while the program runs: nothing to hand over. With
    // anything beside it, the argument is a text like any other.
    EXPECT_TRUE(LinkChannel::isLoginStart({"--at-login"}));
    EXPECT_EQ(LinkChannel::itemsFor({"--at-login"}), std::vector<Item>{});
    EXPECT_FALSE(LinkChannel::isLoginStart({"--at-login", "https://a.example/"}));
    EXPECT_EQ(LinkChannel::itemsFor({"--at-login", "https://a.example/"}),
        (std::vector<Item>{Item::url("--at-login"), Item::url("https://a.example/")}));

    // With nobody there, the program claims the channel.
    const auto result = LinkChannel::claimOrSend(madeFolder(), {Item::reopen()}, {}, std::chrono::milliseconds(100));
    EXPECT_TRUE(std::holds_alternative<LinkChannel::Claim>(result));
}

TEST_F(LinkChannelTest, TheActivationOfAStartIsReadAndTakenOutOfTheEnvironment)
{
    machine.setEnv("XDG_ACTIVATION_TOKEN", "kwin-7");
    machine.setEnv("DESKTOP_STARTUP_ID", "");
    // An empty DESKTOP_STARTUP_ID reads as absent, and without the true argument the variables
    // stay set.
    EXPECT_EQ(LinkChannel::ownActivation(), (Activation{"kwin-7", std::nullopt}));
    EXPECT_NE(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);

    machine.setEnv("DESKTOP_STARTUP_ID", "host-1_TIME2");
    // With true, both variables are read and then removed, so a later read finds nothing.
    EXPECT_EQ(LinkChannel::ownActivation(true), (Activation{"kwin-7", "host-1_TIME2"}));
    EXPECT_EQ(std::getenv("XDG_ACTIVATION_TOKEN"), nullptr);
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    EXPECT_TRUE(LinkChannel::ownActivation().empty());
}

TEST_F(LinkChannelTest, AnInstanceTooOldForTheActivationIsSentTheLinksWithoutIt)
{
    // An instance that reads only version 1, as one before activations did.
    const fs::path folder = madeFolder();
    auto claimed = LinkChannel::claim(folder);
    ASSERT_TRUE(std::holds_alternative<LinkChannel::Claim>(claimed));
    // The claim's listening descriptor is served by this test's own thread, which plays the old
    // instance.
    const int listener = std::get<LinkChannel::Claim>(claimed).listener();
    std::vector<std::string> requests;
    std::thread old([&] {
        // The loop serves two connections, and it stops if poll waits 10 s without one.
        while (requests.size() < 2) {
            pollfd entry{listener, POLLIN, 0};
            if (poll(&entry, 1, 10000) <= 0)
                return;
            const int fd = accept(listener, nullptr, nullptr);
            LinkMessages::RequestReader reader;
            std::string bytes;
            char buffer[256];
            // Reading stops once the request is complete or a version 2 header is seen, because an
            // old instance cannot read past it.
            while (
                reader.status() == LinkMessages::RequestReader::Status::incomplete && !bytes.starts_with("quarn 2\n")) {
                const ssize_t count = recv(fd, buffer, sizeof(buffer), 0);
                if (count <= 0)
                    break;
                bytes.append(buffer, std::size_t(count));
                reader.feed(std::string_view(buffer, std::size_t(count)));
            }
            // The first 8 bytes, "quarn N\n", record which version each request used.
            requests.push_back(bytes.substr(0, 8));
            const std::string answer = bytes.starts_with("quarn 1\n") ? "ok\n" : "error unsupported version\n";
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test.
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(fd);
        }
    });
    const auto sent = LinkChannel::send(folder, {LinkMessages::Item::url("https://a.example/")}, {"kwin-7", "id"});
    old.join();
    EXPECT_EQ(sent.kind, LinkChannel::Sent::Kind::delivered) << sent.message;
    // send tried version 2 with the activation, then version 1 without it, and was delivered.
    EXPECT_EQ(requests, (std::vector<std::string>{"quarn 2\n", "quarn 1\n"}));
}

TEST_F(LinkChannelTest, RefusedTextsAreNamedAsATerminalCanShowThemWithWhyTheyDoNotOpen)
{
    using LinkMessages::Item;
    using Why = LinkMessages::Refused::Why;
    const std::vector<Item> items{Item::url("https://a.example/"), Item::url("no link\x1b[2J"), Item::url("ünd"),
        Item::url("https://long.example/"), Item::url("https://b.example/")};
    // Each refusal names its item by index, and item 0 has none, so four messages come back.
    // Control characters are escaped as \x1B, and other letters are kept as they are.
    EXPECT_EQ(
        LinkChannel::refusals(items, {{1, Why::notALink}, {2, Why::notALink}, {3, Why::tooLong}, {4, Why::noBrowser}}),
        (std::vector<std::string>{"not a link a browser can open, so not opened: “no link\\x1B[2J”",
            "not a link a browser can open, so not opened: “ünd”",
            "a link too long for a browser (over 128 KiB), so not opened: “https://long.example/”",
            "no browser is installed to open it in, so not opened: “https://b.example/”"}));
    // With no refusals, there is nothing to show.
    EXPECT_TRUE(LinkChannel::refusals(items, {}).empty());
}

} // namespace
} // namespace quarn
