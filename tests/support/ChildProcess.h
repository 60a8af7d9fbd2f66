#pragma once

// A process a test starts and is sure to end: it runs in a process group of
// its own, and the whole group is killed and reaped when the object goes
// away, grandchildren included (the test program becomes their reaper).

#include <string>
#include <sys/types.h>
#include <vector>

namespace quarn::test {

class ChildProcess {
public:
    // Starts `program` (looked up in PATH when it has no "/") with
    // `arguments`, and returns once it runs them.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// Makes this test program the parent of every orphan among its
// descendants, so that a test can reap the detached programs it started.
void adoptOrphans();

// Whether a process with this id exists and has not ended (a zombie has).
bool isAlive(pid_t pid);

} // namespace quarn::test
