// Quarn.app/Contents/MacOS/Quarn, the program the desktop starts for every
// link: `Quarn URL...`. Every click waits for it, so it loads no Qt: it hands
// its links (or, without any, a reopen; started at login, nothing) to the
// running instance over the
// link socket, with the activation tokens the desktop started it with (the
// browser that opens them needs them to come forward), waits for the answer
// and exits. When no instance runs it becomes the program itself, by exec,
// so its parent stays the sender of its links and the tokens stay in its
// environment.
//
// Exit status: 0 once the instance took the links (it answers when it has
// read them, before it opens them, so the wait does not grow with their
// number), 1 when they could not be handed over, or some of them were no
// links it could read (the reason, and which, on standard error; the
// others were taken). The instance drops a request whose answer it can no
// longer deliver, so links this launcher gave up on are not opened later.

#include "platform/linux/links/LinkChannel.h"

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace {

// The Qt program beside this launcher in the bundle.
constexpr const char* programName = "quarn-app";

int fail(const std::string& message)
{
    std::fprintf(stderr, "Quarn: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace quarn;
    const std::vector<std::string> arguments(argv + 1, argv + argc);

    const auto folder = LinkChannel::folder(QUARN_BUNDLE_ID);
    if (const auto* failure = std::get_if<LinkChannel::Failure>(&folder))
        return fail(failure->message);

    const auto items = LinkChannel::itemsFor(arguments);
    const auto sent = LinkChannel::send(std::get<std::filesystem::path>(folder), items, LinkChannel::ownActivation());
    switch (sent.kind) {
    case LinkChannel::Sent::Kind::delivered:
        for (const auto& refusal : LinkChannel::refusals(items, sent.refused))
            fail(refusal);
        return sent.refused.empty() ? 0 : 1;
    case LinkChannel::Sent::Kind::failed:
        return fail(sent.message);
    case LinkChannel::Sent::Kind::noInstance:
        break;
    }

    const auto self = LinkChannel::ownExecutable();
    if (self.empty())
        return fail("cannot find the program's own folder");
    return fail(LinkChannel::execute(self.parent_path() / programName, arguments));
}
