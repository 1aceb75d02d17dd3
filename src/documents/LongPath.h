#pragma once
// Opening files and folders whose paths are longer than the system takes in one call.

#include <sys/types.h>

#include <string>

namespace gleanor {

// Opens `path` as open() does, also when it is longer than the system takes in one call
// (PATH_MAX, 4,096 bytes on Linux): the folders on the way are then opened a stretch of whole
// names at a time, each relative to the one before, so that the depth of a tree does not
// matter. Returns the descriptor, or -1 with errno set.
int OpenPath(const std::string& path, int flags, mode_t mode = 0);

}  // namespace gleanor
