#pragma once
// The one pass over the found labelled files that fills the views of the labelling (the check,
// and beside it any other view that reads every file): each view is a consumer added here, and
// the files are read once for all of them.

#include <memory>
#include <string>
#include <vector>

#include "core/FoundFiles.h"
#include "core/ReadPass.h"
#include "core/Work.h"

namespace gleanor {

class TLabellingPass {
public:
    explicit TLabellingPass(std::shared_ptr<const TFoundFiles> files) : files_(std::move(files)) {}

    // Adds a view to the pass; it must outlive Run(). Views hear of each file in the order they
    // were added.
    void Add(TReadConsumer& consumer) { consumers_.push_back(&consumer); }

    // Reads every file once and hands it to every view (ReadEachFileOnce); a stop asked for
    // through `work` raises TCancelled, the views keeping what they took.
    void Run(TWork* work) const { ReadEachFileOnce(files_->Items(), consumers_, work); }

    std::size_t FileCount() const { return files_->Count(); }

private:
    std::shared_ptr<const TFoundFiles> files_;
    std::vector<TReadConsumer*> consumers_;
};

}  // namespace gleanor
