// The progress wording both front ends show: per kind of job, how far it got and the share of
// the bar.

#include <gtest/gtest.h>

#include <string>

#include "core/ProgressText.h"

namespace gleanor {
namespace {

TProgressSnapshot At(std::size_t done, std::size_t total, std::size_t skipped = 0,
                     std::size_t label = 0, std::size_t labels = 0) {
    TProgressSnapshot p;
    p.done = done;
    p.total = total;
    p.skipped = skipped;
    p.label = label;
    p.labels = labels;
    p.current = label ? "music" : "/data/r\xC3\xA9/a_labels.xml";
    return p;
}

TEST(ProgressTextTest, SaysHowFarEachKindOfJobGot) {
    struct Case {
        TJob::TKind kind;
        TProgressSnapshot p;
        std::string text;
        int permille;
    };
    TProgressSnapshot scan;
    scan.current = "/data/sub";
    scan.found = 12;
    scan.done = 3;  // folders: no share of a whole
    const Case cases[] = {
        {TJob::TKind::Search, At(0, 4), "Searching file 1 of 4: /data/r\xC3\xA9/a_labels.xml", 0},
        {TJob::TKind::Search, At(3, 4, 2),
         "Searching file 4 of 4, 2 skipped: /data/r\xC3\xA9/a_labels.xml", 750},
        // Every file done: the count stays at the last file.
        {TJob::TKind::Search, At(4, 4), "Searching file 4 of 4: /data/r\xC3\xA9/a_labels.xml",
         1000},
        {TJob::TKind::Search, At(0, 0), "Searching file 0 of 0: /data/r\xC3\xA9/a_labels.xml", 0},
        // The batch's bar: reading the files fills the first half, writing the labels the second.
        {TJob::TKind::Batch, At(1, 3),
         "Reading files 1/2 (file 2 of 3): /data/r\xC3\xA9/a_labels.xml", 166},
        {TJob::TKind::Batch, At(3, 3, 1, 1, 4),
         "Writing results 2/2 (label 1 of 4, 1 skipped): music", 500},
        {TJob::TKind::Batch, At(3, 3, 0, 4, 4), "Writing results 2/2 (label 4 of 4): music", 875},
        {TJob::TKind::Scan, scan, "Looking for labelled files in /data/sub (12 found so far)", -1},
        {TJob::TKind::Save, At(0, 0), "Saving the results", -1},
    };
    for (const Case& c : cases) {
        const TProgressText shown = ProgressText(c.kind, c.p);
        EXPECT_EQ(shown.text, c.text);
        EXPECT_EQ(shown.permille, c.permille) << c.text;
    }
}

}  // namespace
}  // namespace gleanor
