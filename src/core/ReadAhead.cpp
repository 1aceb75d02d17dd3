#include "core/ReadAhead.h"

#include <stdexcept>
#include <system_error>
#include <utility>

namespace gleanor {

TReadAhead::TReadAhead(const std::vector<std::string>& paths, TPrepare prepare)
    : paths_(paths), prepare_(std::move(prepare)) {
    if (paths_.size() < 2) return;  // nothing to gain from a second thread
    try {
        loader_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // Without a thread the files are loaded as they are asked for.
    }
}

TReadAhead::~TReadAhead() {
    if (!loader_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    loader_.join();
}

TReadAhead::TLoaded TReadAhead::Load(const std::string& path) {
    TLoaded loaded;
    try {
        loaded.document = xml::mijn_labels::LoadMijnlabels(path);
    } catch (...) {
        loaded.error = std::current_exception();
    }
    return loaded;
}

void TReadAhead::Prepare(TLoaded& loaded) const {
    if (!prepare_ || loaded.error || loaded.prepared) return;
    try {
        loaded.prepared = prepare_(loaded.document);
    } catch (...) {
        loaded.error = std::current_exception();
    }
}

void TReadAhead::Run() {
    for (std::size_t next = 0; next < paths_.size(); ++next) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || loaded_.size() < kAhead; });
            if (stop_) return;
        }
        TLoaded loaded = Load(paths_[next]);
        bool callerBusy;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            callerBusy = !loaded_.empty();
        }
        // Preparing here takes work off the caller, but only pays while the caller has files
        // to work on; one waiting for this file gets it at once and prepares it itself.
        if (callerBusy) Prepare(loaded);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            loaded_.push_back(std::move(loaded));
        }
        changed_.notify_all();
    }
}

xml::mijn_labels::IXMLMijnlabelsType TReadAhead::Next(std::unique_ptr<TPrepared>* prepared) {
    if (taken_ == paths_.size()) throw std::out_of_range("No file left to load");
    const std::size_t index = taken_++;
    TLoaded loaded;
    if (!loader_.joinable()) {
        loaded = Load(paths_[index]);
    } else {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !loaded_.empty(); });
            loaded = std::move(loaded_.front());
            loaded_.pop_front();
        }
        changed_.notify_all();
    }
    if (prepared) Prepare(loaded);
    if (loaded.error) std::rethrow_exception(loaded.error);
    if (prepared) *prepared = std::move(loaded.prepared);
    return std::move(loaded.document);
}

}  // namespace gleanor
