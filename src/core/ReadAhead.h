#pragma once
// Loading the labelled files of a search in list order, the next few on a thread of their own
// while the caller works on the one before.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "documents/XML_mijn_labels.h"

namespace gleanor {

// What a caller works out of a document on the loading thread, while the document is still
// fresh in that thread's cache; handed out with the document.
struct TPrepared {
    virtual ~TPrepared() = default;
};
// Reads, and must not change, the document.
using TPrepare =
    std::function<std::unique_ptr<TPrepared>(const xml::mijn_labels::IXMLMijnlabelsType&)>;

class TReadAhead {
public:
    // Starts loading `paths` (which must outlive this object) from the first; `prepare`, when
    // given, runs on each document that loads.
    explicit TReadAhead(const std::vector<std::string>& paths, TPrepare prepare = {});
    // Stops loading; what was loaded and not taken is dropped.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The next file in list order, as LoadMijnlabels gives it, or its error raised; `prepared`
    // receives what `prepare` made of it.
    xml::mijn_labels::IXMLMijnlabelsType Next(std::unique_ptr<TPrepared>* prepared = nullptr);

private:
    // Files loaded before they are asked for: enough to keep the loader busy, few enough that
    // memory stays bounded by a handful of documents.
    static constexpr std::size_t kAhead = 4;

    struct TLoaded {
        xml::mijn_labels::IXMLMijnlabelsType document;
        std::unique_ptr<TPrepared> prepared;
        std::exception_ptr error;
    };
    static TLoaded Load(const std::string& path);
    void Prepare(TLoaded& loaded) const;
    void Run();

    const std::vector<std::string>& paths_;
    const TPrepare prepare_;
    std::size_t taken_ = 0;  // files handed out by Next()
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TLoaded> loaded_;  // the files after those taken, in order
    bool stop_ = false;
    std::thread loader_;  // not running when no thread could be had: Next() then loads itself
};

}  // namespace gleanor
