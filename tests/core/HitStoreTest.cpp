// The batch's hit store: hits kept in memory up to a budget and in a temporary file beyond it,
// given back whole and in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "core/HitStore.h"
#include "documents/Errors.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::TempDir;

struct Hit {
    std::uint32_t file;
    std::vector<std::string> values;  // six
    bool operator==(const Hit& o) const { return file == o.file && values == o.values; }
};

void PrintTo(const Hit& h, std::ostream* os) {
    *os << "file " << h.file << ":";
    for (const auto& v : h.values) *os << " [" << v.size() << "]" << v.substr(0, 20);
}

// The hits of `groups` labels, taken in turn from files in list order: values of many lengths,
// empty ones among them, one text of `largeText` bytes now and then.
std::vector<std::vector<Hit>> MakeHits(int groups, int perGroup, std::size_t largeText = 0) {
    std::vector<std::vector<Hit>> hits(groups);
    for (int i = 0; i < perGroup; ++i) {
        for (int g = 0; g < groups; ++g) {
            const std::string n = std::to_string(i * groups + g);
            std::string tekst(static_cast<std::size_t>((i * 37 + g * 11) % 300), 't');
            if (largeText && i % 50 == 7) tekst.assign(largeText, 'L');
            hits[g].push_back(Hit{static_cast<std::uint32_t>(i / 3),
                                  {"label " + std::to_string(g), n, n, "", n + "0", tekst + n}});
        }
    }
    return hits;
}

class HitStoreTest : public ::testing::Test {
protected:
    HitStoreTest() : collator_(""), files_(collator_) {
        for (int f = 0; f < 7000; ++f) files_.Add("file " + std::to_string(100000 + f));
    }

    // Adds the hits in turn, label by label, checking after each that the memory the store
    // holds stays within `budget`; returns the bytes of the records added.
    std::uint64_t AddAll(THitStore& store, const std::vector<std::vector<Hit>>& hits,
                         std::size_t budget) {
        std::uint64_t bytes = 0;
        const std::size_t rounds = hits.empty() ? 0 : hits[0].size();
        for (std::size_t i = 0; i < rounds; ++i) {
            for (std::size_t g = 0; g < hits.size(); ++g) {
                const Hit& hit = hits[g][i];
                std::string_view values[6];
                for (int v = 0; v < 6; ++v) values[v] = hit.values[v];
                store.Add(static_cast<int>(g), hit.file, values);
                bytes += THitRecord::kHead;
                for (const auto& v : hit.values) bytes += v.size();
                if (store.MemoryBytes() > budget) {
                    ADD_FAILURE() << store.MemoryBytes() << " bytes held after hit " << i
                                  << " of label " << g;
                    return bytes;
                }
            }
        }
        return bytes;
    }

    // What the store gives back of a label, both ways: record by record, and as export rows.
    void ExpectGivesBack(THitStore& store, const std::vector<std::vector<Hit>>& hits) {
        for (std::size_t g = 0; g < hits.size(); ++g) {
            SCOPED_TRACE("label " + std::to_string(g));
            std::vector<Hit> each;
            store.EachHit(static_cast<int>(g), [&](const THitRecord& r) {
                Hit hit{r.file, {}};
                for (int v = 0; v < 6; ++v) hit.values.emplace_back(r.Value(v));
                each.push_back(hit);
            });
            EXPECT_EQ(each, hits[g]);

            THitRows rows;
            store.View(static_cast<int>(g), files_, rows);
            ASSERT_EQ(rows.RowCount(), hits[g].size());
            // The parts follow each other and cover every row.
            std::size_t next = 0;
            for (std::size_t p = 0; p < rows.PartCount(); ++p) {
                const auto [first, end] = rows.LoadPart(p);
                ASSERT_EQ(first, next);
                ASSERT_LE(end, rows.RowCount());
                for (std::size_t r = first; r < end; ++r) {
                    EXPECT_EQ(rows.Cell(1, r), files_[hits[g][r].file]);
                    for (int v = 0; v < 6; ++v) {
                        EXPECT_EQ(rows.Cell(2 + v, r), hits[g][r].values[v]) << r << " " << v;
                    }
                }
                next = end;
            }
            EXPECT_EQ(next, rows.RowCount());
            EXPECT_EQ(store.Counts(static_cast<int>(g)).hits,
                      static_cast<std::int32_t>(hits[g].size()));
        }
    }

    LabelCollator collator_;
    TFoundFiles files_;
};

TEST_F(HitStoreTest, WithinTheBudgetNothingGoesToATemporaryFile) {
    const auto hits = MakeHits(3, 400);
    const std::size_t budget = std::size_t{64} << 20;
    THitStore store(3, budget);
    AddAll(store, hits, budget);
    EXPECT_EQ(store.SpilledBytes(), 0u);
    EXPECT_EQ(store.SpillPath(), "");
    ExpectGivesBack(store, hits);
    // Files with a hit: three hits per file, the files in list order.
    EXPECT_EQ(store.Counts(0).files, 134);
}

// Past the budget the hits go to a file in TMPDIR, which has no name from the start; they come
// back in order, those in memory and those in the file alike, a text larger than a block too.
TEST_F(HitStoreTest, PastTheBudgetHitsGoToATemporaryFileAndComeBackInOrder) {
    TempDir tmp;
    const test::ScopedEnvironment tmpdir("TMPDIR", tmp.Path() + "/");
    const auto hits = MakeHits(3, 400, 300 << 10);
    const std::size_t budget = 64 << 10;
    THitStore store(3, budget);
    const std::uint64_t bytes = AddAll(store, hits, budget);
    EXPECT_GT(store.SpilledBytes(), bytes / 2);
    EXPECT_LE(store.SpilledBytes(), bytes);
    EXPECT_EQ(store.SpillPath().rfind(tmp.Path() + "/gleanor-hits-", 0), 0u) << store.SpillPath();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Path()));
    ExpectGivesBack(store, hits);
    ExpectGivesBack(store, hits);  // a label can be read back again
}

// A budget of one byte keeps nothing in memory between two hits: each goes to the file as it
// is taken.
TEST_F(HitStoreTest, ABudgetOfOneByteSendsEveryHitToTheFile) {
    const auto hits = MakeHits(2, 50);
    THitStore store(2, 1);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < hits[0].size(); ++i) {
        for (int g = 0; g < 2; ++g) {
            std::string_view values[6];
            for (int v = 0; v < 6; ++v) values[v] = hits[g][i].values[v];
            store.Add(g, hits[g][i].file, values);
            bytes += THitRecord::kHead;
            for (const auto& v : hits[g][i].values) bytes += v.size();
            ASSERT_EQ(store.MemoryBytes(), 0u);
            ASSERT_EQ(store.SpilledBytes(), bytes);
        }
    }
    ExpectGivesBack(store, hits);
}

// However many labels there are, the memory the hits take stays within the budget: the last
// block of every label goes to the file too.
TEST_F(HitStoreTest, ManyLabelsStayWithinTheBudget) {
    const auto hits = MakeHits(5000, 3);
    const std::size_t budget = 256 << 10;  // less than a block of 4 KB per label
    THitStore store(5000, budget);
    AddAll(store, hits, budget);
    EXPECT_GT(store.SpilledBytes(), 0u);
    ExpectGivesBack(store, hits);
}

// One label far larger than the budget is given back in parts: the memory of the store,
// blocks and read-back alike, stays within the budget and a block or two at every moment, also
// while the label is read back, whether its hits are small or some are larger than a block.
TEST_F(HitStoreTest, OneHugeLabelIsReadBackWithinTheBudget) {
    const struct {
        int count;
        std::size_t largeText;
    } cases[] = {{20000, 0}, {2000, std::size_t{300} << 10}};
    for (const auto& [count, largeText] : cases) {
        SCOPED_TRACE("large text " + std::to_string(largeText));
        const auto hits = MakeHits(1, count, largeText);
        const std::size_t budget = 256 << 10;
        THitStore store(1, budget);
        const std::uint64_t bytes = AddAll(store, hits, budget);
        ASSERT_GT(store.SpilledBytes(), 10 * budget);
        ExpectGivesBack(store, hits);
        const std::size_t largest = THitRecord::kHead + largeText + 400;
        EXPECT_LE(store.PeakMemoryBytes(), budget + 2 * std::max(store.BlockBytes(), largest))
            << "of " << bytes << " bytes of hits";
    }
}

TEST_F(HitStoreTest, ATemporaryFileThatCannotBeMadeIsNamed) {
    TempDir tmp;
    const test::ScopedEnvironment tmpdir("TMPDIR", tmp.PathOf("missing"));
    THitStore store(1, 1);
    const std::string_view values[6] = {"a", "1", "2", "3", "4", "text"};
    try {
        store.Add(0, 0, values);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot keep the hits of the labels in a temporary file: No such file or "
                  "directory");
        EXPECT_EQ(e.file().rfind(tmp.PathOf("missing") + "/gleanor-hits-", 0), 0u) << e.file();
    }
}

}  // namespace
}  // namespace gleanor
