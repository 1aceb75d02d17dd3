#pragma once
// How much more memory the program may take before the system refuses it or ends the program.

#include <cstddef>

namespace gleanor {

// The bytes the program may still take now: the least of what the system could give without
// swapping (MemAvailable), what the memory limit of the program's control group leaves (its page
// cache counted as free), and what the limits on its address space and data segment leave.
// Read afresh at each call (a few small files of /proc and /sys); a very large number where the
// system tells none of these.
std::size_t AvailableMemory();

}  // namespace gleanor
