#pragma once
// Loading the labelled files of a search in list order, the next few on a thread of their own
// while the caller works on the one before.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "documents/XML_mijn_labels.h"

namespace gleanor {

class TReadAhead {
public:
    // Starts loading `paths` (which must outlive this object) from the first.
    explicit TReadAhead(const std::vector<std::string>& paths);
    // Stops loading; what was loaded and not taken is dropped.
    ~TReadAhead();
    TReadAhead(const TReadAhead&) = delete;
    TReadAhead& operator=(const TReadAhead&) = delete;

    // The next file in list order, as LoadMijnlabels gives it, or its error raised.
    xml::mijn_labels::IXMLMijnlabelsType Next();

private:
    // Files loaded before they are asked for: enough to keep the loader busy, few enough that
    // memory stays bounded by a handful of documents.
    static constexpr std::size_t kAhead = 4;

    struct TLoaded {
        xml::mijn_labels::IXMLMijnlabelsType document;
        std::exception_ptr error;
    };
    static TLoaded Load(const std::string& path);
    void Run();

    const std::vector<std::string>& paths_;
    std::size_t taken_ = 0;  // files handed out by Next()
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TLoaded> loaded_;  // the files after those taken, in order
    bool stop_ = false;
    std::thread loader_;  // not running when no thread could be had: Next() then loads itself
};

}  // namespace gleanor
