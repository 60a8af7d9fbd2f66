#pragma once

// Which app sent a link, from the process id the link came with.

#include "platform/Processes.h"

#include <optional>
#include <string>

namespace quarn {

struct Platform;

// The bundle identifier of the app the user clicked the link in, from the
// process that sent it: the sender itself, or a process of this program
// (its launcher, or the program started for the link) standing for the
// sender that started it. Processes of this program are never the source.
// The evidence, most specific first:
//
// 1. The process and its ancestors: the sender's app (the outermost one
//    when it is nested inside another), else that of its nearest ancestor
//    at most 7 levels up, processes of this program not counted. What
//    started the process is the app, or a helper of it (a shell, an
//    opener). A chain that goes on beyond with no app has no source, as
//    before; one that ends sooner goes on to the evidence below. Where a
//    process of this program was orphaned (a double fork), its parent
//    only adopted it (process 1, or a subreaper in another session): the
//    chain is cut there. So it is at any process orphaned out of the
//    session it was started in (a detached start, as Qt apps hand links to
//    an opener), but not at one leading a session of its own (a service).
// 2. The app whose start the process's environment records, inherited
//    from the sender; not the record made when the process itself was
//    started (this program, started for the link). GIO writes one for
//    every app it starts, the desktop's or another app's.
// 3. The app the desktop started the unit of one of those processes for
//    (their systemd scope or service). Every process an app starts stays
//    in its unit however it detaches, but GIO makes no unit: an app that
//    another app starts through it stays in the other's unit, which is why
//    the environment's record comes first. A unit of this
//    program's own (the desktop starting it for the link) is passed over
//    for its parent's.
// 4. The process group and session, which a double fork keeps: the group's
//    leader or an ancestor of it, else the only app among the group's live
//    processes, else the session leader or an ancestor of it. Shells make
//    a group for each job they start and terminals a session for each
//    shell, but a desktop's own shell often leads the group of every app
//    it starts: only apps of the desktop's menus count here, and only one.
// 5. The frontmost application, when the chain was cut or the sender is
//    gone. A live chain that leads to no app (a script, a service) has
//    none: the source is unknown.
//
// None makes the link's source unknown.
std::optional<std::string> sourceApp(const Platform& platform, ProcessID pid);

// The running application's identifier, that of the outermost bundle around
// it when it is nested in another application.
std::optional<std::string> bundleID(const Platform& platform, ProcessID pid);

std::optional<ProcessID> parentPID(const Platform& platform, ProcessID pid);

// The frontmost application's identifier; none when it is this program, since
// a link that seems to come from here has no source.
std::optional<std::string> frontmostAppID(const Platform& platform);

// Whether `source`, as sourceApp() names a link's sender, is the app of the
// window the user is working in (this program's included).
bool isFrontmost(const Platform& platform, const std::string& source);

} // namespace quarn
