#pragma once
// No thread to be had, as on a system out of threads, for the tests of the program's libraries.

#include <functional>
#include <utility>

#include "core/Work.h"

namespace gleanor::test {

// While it lives, every thread the program asks for is refused (or those `refuse` says no to).
class RefusedThreads {
public:
    explicit RefusedThreads(std::function<bool()> refuse = [] { return true; }) {
        internal::refuseThread = std::move(refuse);
    }
    ~RefusedThreads() { internal::refuseThread = nullptr; }
    RefusedThreads(const RefusedThreads&) = delete;
    RefusedThreads& operator=(const RefusedThreads&) = delete;
};

}  // namespace gleanor::test
