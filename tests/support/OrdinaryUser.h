#pragma once

// What only a user other than root meets: a file whose mode keeps its own
// user out. CI runs as root, whom no mode stops, so such a check runs in a
// child process that has become an ordinary user ("nobody"), and hands back
// how it went. Run by an ordinary user, the child stays that user.

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace quarn::test {

class OrdinaryUser {
public:
    OrdinaryUser();

    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Makes `path` and everything in it that user's, so that the child can
    // work there (a test's temporary folder is root's own otherwise).
    void give(const std::filesystem::path& path) const;

    // Runs `body` in a child process as that user, with the umask at 0
    // (what is made gets only the mode the program gives it), and waits
    // for it to end, killing it once test::hangBound and more has passed
    // (its own waits end first, and say so). True when it ran to
    // its end without a failed expectation; its failures show in the test's
    // output as they happen. `body` must start no threads of its own that
    // it does not end.
    bool run(const std::function<void()>& body) const;

private:
    uid_t m_uid;
    gid_t m_gid;
};

} // namespace quarn::test
