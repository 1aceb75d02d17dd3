#include "core/ReadAhead.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace gleanor {

namespace {
// More loaders than this gain nothing: the caller's share of the work becomes the limit.
constexpr unsigned kMaxLoaders = 8;
// Files a thread takes on at once: each thread loads a few files in a row, so that the caller
// finds several files ready each time it comes back rather than sleeping until one more is.
constexpr std::size_t kRun = 4;
}  // namespace

TReadAhead::TReadAhead(const std::vector<std::string>& paths, TPrepare prepare, unsigned loaders,
                       const std::atomic<bool>* stop)
    : paths_(paths), prepare_(std::move(prepare)), stopAsked_(stop) {
    if (paths_.size() < 2) return;  // nothing to gain from other threads
    // The caller loads too whenever its next file is not ready, so one processor is its own;
    // still one loader at least, so that reading overlaps the caller's work on one processor.
    if (loaders == 0) loaders = std::max(2u, std::thread::hardware_concurrency()) - 1;
    loaders = std::min<unsigned>({loaders, kMaxLoaders, static_cast<unsigned>(paths_.size())});
    slots_.resize((std::size_t{loaders} + 1) * kRun + 2);
    // Fewer threads than asked for still load everything; none means Next() loads itself.
    loaders_.Start(loaders, [this] { Run(); });
}

TReadAhead::~TReadAhead() {
    abandoned_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    space_.notify_all();
    loaders_.Join();
}

TReadAhead::TLoaded TReadAhead::Load(std::size_t index) const {
    TLoaded loaded;
    loaded.index = index;
    try {
        loaded.document =
            xml::mijn_labels::LoadMijnlabels(paths_[index], TStopRequest(stopAsked_, &abandoned_));
        if (prepare_) loaded.prepared = prepare_(loaded.document);
    } catch (...) {
        loaded.error = std::current_exception();
    }
    loaded.ready = true;
    return loaded;
}

bool TReadAhead::CanClaim() const {
    return claimed_ < paths_.size() && claimed_ < taken_ + slots_.size();
}

void TReadAhead::Store(TLoaded loaded) { slots_[loaded.index % slots_.size()] = std::move(loaded); }

// Waking a sleeping thread costs more than a small file's parse on some machines, so a thread
// is woken only when it sleeps waiting for exactly what was just done.
void TReadAhead::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stop_ || claimed_ == paths_.size()) return;
        if (!CanClaim()) {
            ++loadersWaiting_;
            space_.wait(lock, [this] { return stop_ || claimed_ == paths_.size() || CanClaim(); });
            --loadersWaiting_;
            continue;
        }
        const std::size_t first = claimed_;
        claimed_ += Claimable();
        for (std::size_t index = first; index < claimed_; ++index) {
            lock.unlock();
            TLoaded loaded = Load(index);
            lock.lock();
            Store(std::move(loaded));
            if (callerWaiting_ && index == taken_) ready_.notify_one();
        }
    }
}

std::size_t TReadAhead::Claimable() const {
    return std::min({kRun, paths_.size() - claimed_, taken_ + slots_.size() - claimed_});
}

xml::mijn_labels::IXMLMijnlabelsType TReadAhead::Next(std::unique_ptr<TPrepared>* prepared) {
    if (taken_ == paths_.size()) throw std::out_of_range("No file left to load");
    TLoaded loaded;
    if (loaders_.Count() == 0) {
        loaded = Load(taken_++);
    } else {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            TLoaded& slot = slots_[taken_ % slots_.size()];
            if (slot.ready && slot.index == taken_) {
                loaded = std::move(slot);
                slot = TLoaded();
                ++taken_;
                break;
            }
            if (CanClaim()) {
                // Rather than wait, load files the loaders have not taken on yet.
                const std::size_t first = claimed_;
                claimed_ += Claimable();
                for (std::size_t index = first; index < claimed_; ++index) {
                    lock.unlock();
                    TLoaded mine = Load(index);
                    lock.lock();
                    Store(std::move(mine));
                }
                continue;
            }
            callerWaiting_ = true;
            ready_.wait(lock, [&] { return slot.ready && slot.index == taken_; });
            callerWaiting_ = false;
        }
        // A loader that sleeps for want of a free slot is woken once half the slots are free,
        // so that it loads several files for each time it is woken, not one.
        if (loadersWaiting_ > 0 && CanClaim() && 2 * (claimed_ - taken_) <= slots_.size()) {
            space_.notify_one();
        }
    }
    if (loaded.error) std::rethrow_exception(loaded.error);
    if (prepared) *prepared = std::move(loaded.prepared);
    return std::move(loaded.document);
}

}  // namespace gleanor
