#pragma once
// Loading the labelled files of a search in list order, several at a time on threads of their
// own (and on the caller's, when its next file is not ready yet), while the caller works on the
// ones before. The caller receives them one by one, in list
// order, with each file's error raised when its turn comes, exactly as loading them one after
// the other would.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Work.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

// What a caller works out of a document on the loading thread, while the document is still
// fresh in that thread's cache; handed out with the document.
struct TPrepared {
    virtual ~TPrepared() = default;
};
// Reads, and must not change, the document; may run on any loading thread.
using TPrepare =
    std::function<std::unique_ptr<TPrepared>(const xml::mijn_labels::IXMLMijnlabelsType&)>;

class TReadAhead {
public:
    // Starts loading `paths` (which must outlive this object) from the first, on `loaders`
    // threads (0: one per processor beside the caller's, at least one, at most a few);
    // `prepare`, when given, runs on each document that loads. Once `stop` is set, a load
    // under way stops within a step of its reading and gives TCancelled for its file.
    explicit TReadAhead(const std::vector<std::string>& paths, TPrepare prepare = {},
                        unsigned loaders = 0, const std::atomic<bool>* stop = nullptr);
    // Stops loading, a large file within a step of its reading; what was loaded and not taken
    // is dropped.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The next file in list order, as LoadMijnlabels gives it, or its error raised; `prepared`
    // receives what `prepare` made of it.
    xml::mijn_labels::IXMLMijnlabelsType Next(std::unique_ptr<TPrepared>* prepared = nullptr);

private:
    struct TLoaded {
        std::size_t index = 0;
        bool ready = false;
        xml::mijn_labels::IXMLMijnlabelsType document;
        std::unique_ptr<TPrepared> prepared;
        std::exception_ptr error;
    };
    TLoaded Load(std::size_t index) const;
    void Run();
    // With the lock held: whether a file is left to load and its slot is free.
    bool CanClaim() const;
    // With the lock held: how many files to take on next, in a row.
    std::size_t Claimable() const;
    void Store(TLoaded loaded);

    const std::vector<std::string>& paths_;
    const TPrepare prepare_;
    const std::atomic<bool>* const stopAsked_;
    std::atomic<bool> abandoned_{false};  // set when this object goes: loads under way stop
    std::mutex mutex_;
    std::condition_variable ready_;  // the caller's next file is ready
    std::condition_variable space_;  // a slot is free for a loader
    bool callerWaiting_ = false;
    unsigned loadersWaiting_ = 0;
    // Files loaded or being loaded ahead of the caller, by position modulo its size: enough to
    // keep every loader busy, few enough that memory stays bounded by a handful of documents.
    std::vector<TLoaded> slots_;
    std::size_t claimed_ = 0;  // files a loader (or the caller) has taken on
    std::size_t taken_ = 0;    // files handed out by Next()
    bool stop_ = false;
    TThreadGroup loaders_;  // none when no thread could be had: Next() loads itself
};

}  // namespace gleanor
