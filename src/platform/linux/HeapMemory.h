#pragma once

// The heap's free memory, handed back to the system. The C library keeps
// what the program frees for its next allocations, and an idle program that
// drew big windows once would hold on to it for as long as it runs.

namespace quarn::HeapMemory {

// Gives back whatever freed memory can be given back; nothing where the C
// library does not tell how.
void giveBack();

} // namespace quarn::HeapMemory
