#pragma once
// Keeping other savers out of a folder while a pair of files is put in place there, so that two
// programs saving the same pair at once never leave one file of each.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace gleanor::xml {

// The name of the file whose lock a saver holds while it puts files in place in its folder. It
// is there only meanwhile; one left behind by a saver that was killed is harmless and may be
// removed.
inline constexpr char kPlacementLockName[] = ".gleanor-saving.lock";

// Holds the folders given, one after the other in a fixed order, from when it is made until it
// goes: a saver that wants a folder held by another waits until that one is done. Where a
// folder cannot have the lock (a file system without locks, a lock file that cannot be made),
// the files are put in place there without it, as before, rather than not saved.
class TPlacementLock {
public:
    // Throws XmlSaveError "Another program has been saving into this folder for too long; try
    // again once it is done (it holds the file .gleanor-saving.lock)", naming the folder, when
    // another saver holds a folder for longer than a save takes (30 seconds): one that was
    // stopped must not keep this one waiting for ever.
    explicit TPlacementLock(std::vector<std::string> folders);
    // Removes the lock files and lets the next saver in.
    ~TPlacementLock();
    TPlacementLock(const TPlacementLock&) = delete;
    TPlacementLock& operator=(const TPlacementLock&) = delete;

private:
    void Release();

    struct THeld {
        std::string path;  // of the lock file
        int fd;
    };
    std::vector<THeld> held_;
};

namespace internal {
// Called with the folder when another saver holds it and this one is about to wait (tests).
extern std::function<void(const std::string& folder)> onPlacementLockBusy;
// How long a saver waits for a folder another holds (tests shorten it).
extern std::chrono::milliseconds placementLockPatience;
}  // namespace internal

}  // namespace gleanor::xml
