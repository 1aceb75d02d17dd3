#pragma once
// Finding the labelled files below a folder.

#include <string>
#include <string_view>

#include "core/FoundFiles.h"
#include "core/Work.h"

namespace gleanor {

// True when a file name ends in "_labels.xml": its last 11 characters (the whole name when
// shorter) equal that text under an ordinal comparison that folds only ASCII a-z.
bool IsLabelFileName(std::string_view name);

// Inserts into `list` the full path of every labelled file in `folder` and every folder below
// it, at any depth (paths longer than the system takes in one call included), each path with
// the exact bytes of the names on disk. Hidden entries are included; a link
// to a folder is entered like a folder, so a folder reached by two routes is listed under both,
// except a link back into one of its own ancestors. A folder that cannot be read contributes
// nothing. Does not clear the list. `work`, when given, hears of each folder before it is read,
// and a stop asked for there raises TCancelled with the list unchanged.
void ScanLabelFiles(const std::string& folder, TFoundFiles& list, TWork* work = nullptr);

namespace internal {
// The same scan through std::filesystem alone, which systems without the POSIX calls use: the
// same list but for paths longer than the system takes in one call, and the same progress and
// stop. Every system builds it, so that it is tested.
void ScanLabelFilesPortably(const std::string& folder, TFoundFiles& list, TWork* work = nullptr);
}  // namespace internal

}  // namespace gleanor
