#pragma once

// Starting programs without copying this process. The program is large and
// threaded, and a fork would copy its page tables and then fault on every
// page either side writes; posix_spawn starts the new program the way vfork
// does, in this process's memory until it execs. Plain C++ and POSIX, so the
// open helper shares it without loading Qt.
//
// Every program started here has its standard streams on /dev/null, an
// empty signal mask and every signal at its default action. A program
// without "/" in its name is looked up in PATH.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quarn::Spawn {

struct Child {
    pid_t pid = -1;
    int error = 0; // why it could not start (an errno, exec's own included); 0 once it runs
};

// Starts `program` with `arguments` as a child of this process, which must
// reap it.
Child child(const std::string& program, const std::vector<std::string>& arguments);

// Starts `program` with `arguments` in a session of its own and never as
// this process's child: a short-lived intermediate, sharing this process's
// memory rather than copying it, starts the program and ends, and is reaped
// before this returns. So the program outlives this process and is never
// its zombie. 0 once the program runs, else the errno of why it could not
// start.
int detached(const std::string& program, const std::vector<std::string>& arguments);

} // namespace quarn::Spawn
