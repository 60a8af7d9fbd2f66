// Mail through the xdg tools, with xdg-email and xdg-mime standing in on a
// PATH of their own: which handler of mailto: links counts as an e-mail
// program, and that nothing waits on either helper.

#include "platform/linux/xdg/XdgMail.h"
#include "support/FakeTime.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;

const char* const mailEntry = "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail-program %u\n"
                              "MimeType=message/rfc822;x-scheme-handler/mailto;\n";

class XdgMailTest : public ::testing::Test {
protected:
    XdgMailTest()
    {
        test::coreApplication();
        machine.setEnv("PATH", bin().string());
        machine.setEnv("MAILER", std::nullopt);
        writeMailHelper("exit 0\n");
    }

    fs::path bin() const { return machine.scratch() / "bin"; }
    fs::path file(const char* name) const { return machine.scratch() / name; }
    std::string quoted(const char* name) const { return test::shellQuoted(file(name).string()); }

    // An xdg-email that notes that it ran, then goes on with `rest`.
    void writeMailHelper(const std::string& rest) const
    {
        machine.writeExecutable(bin() / "xdg-email", "#!/bin/sh\necho $$ > " + quoted("ran") + "\n" + rest);
    }
    // An xdg-mime that names `id` as the handler of mailto: links.
    void answerHandler(const std::string& id) const
    {
        machine.writeExecutable(bin() / "xdg-mime", "#!/bin/sh\nprintf '%s\\n' " + test::shellQuoted(id) + "\n");
    }
    // A script line that waits until the test makes the file "release".
    std::string untilReleased() const { return "while [ ! -e " + quoted("release") + " ]; do sleep 0.05; done\n"; }

    // Composes a message; the answer lands in what this returns.
    std::shared_ptr<std::optional<bool>> compose()
    {
        auto answer = std::make_shared<std::optional<bool>>();
        mail.compose({.recipients = {"support@quarn.app"}, .subject = "Report", .body = "Hello", .attachments = {}},
            [answer](bool taken) { *answer = taken; });
        return answer;
    }
    static std::optional<bool> wait(const std::shared_ptr<std::optional<bool>>& answer)
    {
        test::processEventsUntil([&] { return answer->has_value(); });
        return *answer;
    }

    test::ThrowawayMachine machine;
    test::FakeScheduler scheduler;
    XdgMail mail{scheduler};
};

TEST_F(XdgMailTest, OnlyAnEMailProgramGetsTheMessage)
{
    const fs::path ownCopy = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn.debug"});
    machine.installDesktopEntry("mail-program.desktop", mailEntry);
    machine.installDesktopEntry("kde4/kmail.desktop", mailEntry);
    machine.installDesktopEntry("web-mail.desktop",
        "[Desktop Entry]\nType=Application\nName=Web\nExec=web %u\nMimeType=text/html;x-scheme-handler/mailto;\n");
    machine.installDesktopEntry("surf.desktop",
        "[Desktop Entry]\nType=Application\nName=Surf\nExec=surf %u\n"
        "MimeType=X-Scheme-Handler/HTTPS;x-scheme-handler/mailto;\n");
    machine.installDesktopEntry("chromium.desktop", mailEntry); // a known browser, whatever it lists
    machine.installDesktopEntry("app.quarn.Quarn.desktop", mailEntry);
    machine.installDesktopEntry(
        "quarn-copy.desktop", std::string(mailEntry) + "X-Quarn-Bundle=" + ownCopy.string() + "\n");

    const struct {
        const char* what;
        std::string handler;
        bool takes;
        std::optional<std::string> mailer = std::nullopt;
    } cases[] = {
        {"an e-mail program", "mail-program.desktop", true},
        {"one in a subfolder of applications", "kde4-kmail.desktop", true},
        {"no handler", "", false},
        {"a handler that is not installed", "gone.desktop", false},
        {"a program that opens web pages", "web-mail.desktop", false},
        {"one that opens web links", "surf.desktop", false},
        {"a known browser", "chromium.desktop", false},
        {"this program", "app.quarn.Quarn.desktop", false},
        {"another build of this program", "quarn-copy.desktop", false},
        {"the user's own mailer, taken first", "surf.desktop", true, "mutt"},
    };
    for (const auto& c : cases) {
        fs::remove(file("ran"));
        answerHandler(c.handler);
        machine.setEnv("MAILER", c.mailer);
        EXPECT_EQ(wait(compose()), c.takes) << c.what;
        EXPECT_EQ(fs::exists(file("ran")), c.takes) << "xdg-email ran: " << c.what;
    }
}

TEST_F(XdgMailTest, NothingWaitsOnTheHelpers)
{
    machine.installDesktopEntry("mail-program.desktop", mailEntry);
    answerHandler("mail-program.desktop");

    // An xdg-email kept waiting by the e-mail program has handed over once
    // it has run for a while.
    writeMailHelper(untilReleased());
    auto answer = compose();
    EXPECT_FALSE(answer->has_value());
    // The file shows before its text does.
    pid_t helper = 0;
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return static_cast<bool>(std::ifstream(file("ran")) >> helper) && helper > 0; }));
    scheduler.advance(XdgMail::handOverTime - 1ms);
    EXPECT_FALSE(answer->has_value());
    scheduler.advance(1ms);
    EXPECT_EQ(*answer, true);
    std::ofstream(file("release")) << "";
    // Reaped once it ends, though nobody listens any more.
    EXPECT_TRUE(test::processEventsUntil([&] { return ::kill(helper, 0) != 0; }));

    // An xdg-mime that never answers names no e-mail program.
    fs::remove(file("release"));
    fs::remove(file("ran"));
    machine.writeExecutable(bin() / "xdg-mime", "#!/bin/sh\n" + untilReleased());
    answer = compose();
    EXPECT_FALSE(answer->has_value());
    scheduler.advance(XdgMail::handOverTime);
    EXPECT_EQ(*answer, false);
    EXPECT_FALSE(fs::exists(file("ran")));
}

} // namespace
} // namespace quarn
