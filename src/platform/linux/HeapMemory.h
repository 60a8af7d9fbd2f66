#pragma once

// The heap's free memory, handed back to the system. The C library keeps
// what the program frees for its next allocations, and an idle program that
// drew big windows once would hold on to it for as long as it runs.

#include <cstddef>
#include <functional>

namespace quarn::HeapMemory {

// Gives back whatever freed memory can be given back; nothing where the C
// library does not tell how.
void giveBack();

// Gives back the memory of the whole pages inside `bytes` from `start`,
// which the program will overwrite before it reads them again (a window's
// picture, drawn whole when it next shows): the range stays usable, and
// the system finds memory for each page again as it is written. Shared
// memory (a picture the window system reads too) is given back to the
// system, not only unmapped.
void forget(void* start, std::size_t bytes);

// Finds memory again for the whole pages inside `bytes` from `start` that
// were given back with `forget` and are about to be written whole, on a
// thread of its own while the program goes on (a window shown waits for the
// window system before it draws): the system would otherwise stop the
// program at each page it first touches (a thousand stops for a large
// window's picture, each costly on a virtual machine, which may map a page
// for the program only at its first use even when the system has found
// it). The memory is found in one go where the system can, and each page
// is read once. Returns what waits for it to end; the range must not be
// written before that has returned, and must stay mapped until it has.
std::function<void()> recallAside(void* start, std::size_t bytes);

} // namespace quarn::HeapMemory
