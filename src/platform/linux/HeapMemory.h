#pragma once

// The heap's free memory, handed back to the system. The C library keeps
// what the program frees for its next allocations, and an idle program that
// drew big windows once would hold on to it for as long as it runs.

#include <cstddef>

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

// Finds memory again, in one go, for the whole pages inside `bytes` from
// `start` that were given back with `forget` and are about to be written
// whole: the system would otherwise stop the program at each page it first
// writes to (a thousand stops for a large window's picture, each costly on
// a virtual machine). Nothing where the system cannot.
void recall(void* start, std::size_t bytes);

} // namespace quarn::HeapMemory
