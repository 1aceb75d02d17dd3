#include "core/ReadAhead.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace gleanor {

namespace {
// More loaders than this gain nothing: the caller's share of the work becomes the limit.
constexpr unsigned kMaxLoaders = 8;
}  // namespace

TReadAhead::TReadAhead(const std::vector<std::string>& paths, TPrepare prepare, unsigned loaders)
    : paths_(paths), prepare_(std::move(prepare)) {
    if (paths_.size() < 2) return;  // nothing to gain from other threads
    if (loaders == 0) loaders = std::max(1u, std::thread::hardware_concurrency());
    loaders = std::min<unsigned>({loaders, kMaxLoaders, static_cast<unsigned>(paths_.size())});
    slots_.resize(2 * std::size_t{loaders} + 2);
    try {
        for (unsigned i = 0; i < loaders; ++i) loaders_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for still load everything; none means Next() loads itself.
    }
}

TReadAhead::~TReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& loader : loaders_) loader.join();
}

TReadAhead::TLoaded TReadAhead::Load(std::size_t index) const {
    TLoaded loaded;
    loaded.index = index;
    try {
        loaded.document = xml::mijn_labels::LoadMijnlabels(paths_[index]);
        if (prepare_) loaded.prepared = prepare_(loaded.document);
    } catch (...) {
        loaded.error = std::current_exception();
    }
    loaded.ready = true;
    return loaded;
}

void TReadAhead::Run() {
    for (;;) {
        std::size_t index;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] {
                return stop_ || claimed_ == paths_.size() || claimed_ < taken_ + slots_.size();
            });
            if (stop_ || claimed_ == paths_.size()) return;
            index = claimed_++;
        }
        TLoaded loaded = Load(index);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_[index % slots_.size()] = std::move(loaded);
        }
        changed_.notify_all();
    }
}

xml::mijn_labels::IXMLMijnlabelsType TReadAhead::Next(std::unique_ptr<TPrepared>* prepared) {
    if (taken_ == paths_.size()) throw std::out_of_range("No file left to load");
    TLoaded loaded;
    if (loaders_.empty()) {
        loaded = Load(taken_++);
    } else {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            TLoaded& slot = slots_[taken_ % slots_.size()];
            changed_.wait(lock, [&] { return slot.ready && slot.index == taken_; });
            loaded = std::move(slot);
            slot = TLoaded();
            ++taken_;
        }
        changed_.notify_all();
    }
    if (loaded.error) std::rethrow_exception(loaded.error);
    if (prepared) *prepared = std::move(loaded.prepared);
    return std::move(loaded.document);
}

}  // namespace gleanor
