#pragma once
// Keeps freed heap memory in the process while a long batch runs.

namespace gleanor {

// While an instance lives, memory freed to the C heap is not handed back to the system, so a
// loop that builds and drops large documents reuses the same pages instead of faulting in fresh
// zeroed ones every round. On destruction the usual policy returns and the unused memory is
// released. Instances must not overlap in time; without glibc this does nothing.
class THeapRetention {
public:
    THeapRetention();
    ~THeapRetention();
    THeapRetention(const THeapRetention&) = delete;
    THeapRetention& operator=(const THeapRetention&) = delete;
};

}  // namespace gleanor
