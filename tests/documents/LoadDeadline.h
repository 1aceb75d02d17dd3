#pragma once
// Loading a labelled file on a thread of its own with a deadline, so that a load that would
// block or read without end fails its test instead of hanging the run.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "documents/XML_mijn_labels.h"

namespace gleanor::test {

// What loading a labelled file gave: the entry count, or the error's text and file.
struct TLoadOutcome {
    bool loaded = false;
    int entries = 0;
    std::string message;  // what() of the error
    std::string file;     // file() of the error
};

// Loads the labelled file at `path` (LoadMijnlabels) and returns the outcome, or nullopt when
// the load has not ended after `limit`; that thread is then left behind until the process ends.
inline std::optional<TLoadOutcome> LoadWithinDeadline(
    const std::string& path, std::chrono::seconds limit = std::chrono::seconds(10)) {
    auto outcome = std::make_shared<std::promise<TLoadOutcome>>();
    std::future<TLoadOutcome> result = outcome->get_future();
    std::thread([outcome, path] {
        TLoadOutcome got;
        try {
            got.entries = xml::mijn_labels::LoadMijnlabels(path)->Mijnlabel()->Count();
            got.loaded = true;
        } catch (const Error& e) {
            got.message = e.what();
            got.file = e.file();
        } catch (const std::exception& e) {
            got.message = std::string("not the program's own error: ") + e.what();
        }
        outcome->set_value(got);
    }).detach();
    if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
    return result.get();
}

}  // namespace gleanor::test
