// The overview of a labelling: exact counts and durations per label on a small set of files,
// the line above the table, and the two files it is saved as, read back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LabelledFiles.h"
#include "core/Overview.h"
#include "core/OverviewFiles.h"
#include "core/OverviewView.h"
#include "documents/Errors.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

using test::Entry;
using test::LabelledFile;
using test::ReadFile;

// An entry with no time attributes at all.
std::string Untimed(const std::string& naam) {
    return "<mijnlabel startrij=\"1\" eindrij=\"2\"><naam>" + naam +
           "</naam><tekst>t</tekst></mijnlabel>\n";
}

// Four files, the last unreadable, and a catalogue: a label only in the catalogue (Noise), one
// only in the files (Laugh, met first as "LAUGH"), case variants of Music, times that are no
// numerals, hexadecimal and blank-led times, a negative duration, a name in a CDATA section,
// and a file without entries.
class OverviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        paths_ = {
            dir_.Write("a_labels.xml",
                       LabelledFile("a", {Entry("Music", "1", "2", "0", "10", "x"),
                                          Entry("music", "3", "4", "5", "later", "x"),
                                          Entry("Speech", "5", "6", " 20", "$1E", "x"),
                                          Entry("LAUGH", "7", "8", "10", "4", "x")})),
            dir_.Write("b_labels.xml",
                       LabelledFile("b", {Untimed("MUSIC"), Entry("Laugh", "1", "1", "1", "2", ""),
                                          Untimed("<![CDATA[speech]]>")})),
            dir_.Write("c_labels.xml", LabelledFile("c", {})),
            dir_.Write("d_labels.xml", "<mijnlabels><mijnlabel>"),
        };
        catalogue_ = {{"Music", "approved"},
                      {"Speech", ""},
                      {"Noise", "proposed"},
                      {"MUSIC", "rejected"}};  // listed twice: the first stays
    }

    test::TempDir dir_;
    std::vector<std::string> paths_;
    std::vector<TCatalogueLabel> catalogue_;
};

TEST_F(OverviewTest, CountsAndDurationsPerLabel) {
    const TOverview overview = ReadOverview(paths_, catalogue_);
    EXPECT_EQ(overview.files, 3u);
    EXPECT_EQ(overview.unreadable, 1u);
    EXPECT_EQ(overview.entries, 7u);
    EXPECT_EQ(overview.timedEntries, 4u);
    EXPECT_EQ(overview.filesWithoutEntry, 1u);
    EXPECT_EQ(overview.LabelsInFiles(), 3u);

    // Label, in catalogue, hits, files with hits, share, timed, total, mean.
    const std::vector<std::vector<std::string>> expected = {
        {"LAUGH", "not in catalogue", "2", "2", "66.7%", "2", "-5", "-2.5"},
        {"Music", "approved", "3", "2", "66.7%", "1", "10", "10.0"},
        {"Noise", "proposed", "0", "0", "0.0%", "0", "", ""},
        {"Speech", "in catalogue", "2", "2", "66.7%", "1", "10", "10.0"},
    };
    std::vector<std::vector<std::string>> cells;
    for (std::size_t r = 0; r < overview.labels.size(); ++r) {
        auto& row = cells.emplace_back();
        for (int c = 0; c < kOverviewColumns; ++c) {
            row.push_back(OverviewCell(overview, r, static_cast<TOverviewColumn>(c)));
        }
    }
    EXPECT_EQ(cells, expected);
    EXPECT_EQ(OverviewSummary(overview),
              "3 files, 7 entries, 3 labels, 1 files without any entry, 1 files could not be "
              "read; 4 of 7 entries have usable times");
}

TEST_F(OverviewTest, SavedTableAndMatrixReadBack) {
    const TOverview overview = ReadOverview(paths_, catalogue_);
    const std::string table = dir_.PathOf("out/overview.tsv");
    dir_.MakeDir("out");
    SaveOverview(table, MatrixPathFor(table), overview, paths_);
    EXPECT_EQ(ReadFile(table),
              "\xEF\xBB\xBFLabel\tIn catalogue\tHits\tFiles with hits\tShare of files\tTimed "
              "entries\tTotal duration\tMean duration\r\n"
              "LAUGH\tnot in catalogue\t2\t2\t66.7%\t2\t-5\t-2.5\r\n"
              "Music\tapproved\t3\t2\t66.7%\t1\t10\t10.0\r\n"
              "Noise\tproposed\t0\t0\t0.0%\t0\t\t\r\n"
              "Speech\tin catalogue\t2\t2\t66.7%\t1\t10\t10.0\r\n");
    EXPECT_EQ(ReadFile(dir_.PathOf("out/overview_matrix.tsv")),
              "\xEF\xBB\xBF"
              "File\tLAUGH\tMusic\tNoise\tSpeech\r\n" +
                  paths_[0] + "\t1\t2\t0\t1\r\n" + paths_[1] + "\t1\t1\t0\t1\r\n" + paths_[2] +
                  "\t0\t0\t0\t0\r\n");
}

TEST_F(OverviewTest, ASaveThatFailsLeavesBothOldFiles) {
    const TOverview overview = ReadOverview(paths_, catalogue_);
    const std::string table = dir_.Write("overview.tsv", "old table");
    // The matrix cannot be made: a folder stands at its path.
    dir_.MakeDir("overview_matrix.tsv");
    try {
        SaveOverview(table, MatrixPathFor(table), overview, paths_);
        FAIL() << "no error";
    } catch (const FileCreateError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(
                      "Cannot create file \"" + dir_.PathOf("overview_matrix.tsv") + "\". ", 0),
                  0u)
            << e.what();
    }
    EXPECT_EQ(ReadFile(table), "old table");
}

// The chart's bars and the table's order on the fixture: longest first, catalogue labels marked,
// labels without hits left out of the chart; the filter and every sortable column.
TEST_F(OverviewTest, ChartBarsAndTableOrder) {
    const TOverview overview = ReadOverview(paths_, catalogue_);
    TOverviewChart chart;
    chart.SetOverview(&overview);
    std::vector<std::string> bars;
    for (const TChartBar& bar : chart.Bars()) {
        bars.push_back(overview.labels[bar.label].name + " " + std::to_string(bar.hits) +
                       (bar.inCatalogue ? "" : " not in catalogue"));
    }
    EXPECT_EQ(bars, (std::vector<std::string>{"Music 3", "LAUGH 2 not in catalogue", "Speech 2"}));
    EXPECT_EQ(chart.BarLength(0, 300), 300);
    EXPECT_EQ(chart.BarLength(1, 300), 200);

    const auto names = [&](TOverviewColumn column, bool ascending, const std::string& filter) {
        std::string text;
        for (const std::uint32_t r : OverviewRows(overview, column, ascending, filter)) {
            text += (text.empty() ? "" : ",") + overview.labels[r].name;
        }
        return text;
    };
    EXPECT_EQ(names(TOverviewColumn::Label, true, ""), "LAUGH,Music,Noise,Speech");
    EXPECT_EQ(names(TOverviewColumn::Label, false, ""), "Speech,Noise,Music,LAUGH");
    EXPECT_EQ(names(TOverviewColumn::Hits, false, ""), "Music,LAUGH,Speech,Noise");
    EXPECT_EQ(names(TOverviewColumn::TotalDuration, true, ""), "Noise,LAUGH,Music,Speech");
    EXPECT_EQ(names(TOverviewColumn::MeanDuration, false, ""), "Music,Speech,LAUGH,Noise");
    EXPECT_EQ(names(TOverviewColumn::InCatalogue, true, ""), "Music,Speech,LAUGH,Noise");
    // The filter looks in the name and the catalogue column, letter case ignored.
    EXPECT_EQ(names(TOverviewColumn::Hits, false, "mus"), "Music");
    EXPECT_EQ(names(TOverviewColumn::Label, true, "NOT IN"), "LAUGH");
    EXPECT_EQ(names(TOverviewColumn::Label, true, "zzz"), "");
}

// 250 labels: every bar has its own place, the content is taller than a window, and a click
// finds the bar under it or none between bars.
TEST(OverviewChartTest, ManyLabelsScrollAndClicksFindTheirBar) {
    TOverview overview;
    for (int i = 0; i < 250; ++i) {
        TOverviewLabel& label = overview.labels.emplace_back();
        label.name = "label " + std::to_string(i);
        label.hits = static_cast<std::uint64_t>(i % 50 + 1);
        label.inCatalogue = i % 2 == 0;
    }
    TOverviewChart chart;
    chart.SetOverview(&overview);
    ASSERT_EQ(chart.Bars().size(), 250u);
    for (std::size_t i = 1; i < chart.Bars().size(); ++i) {
        EXPECT_GE(chart.Bars()[i - 1].hits, chart.Bars()[i].hits);
    }
    EXPECT_EQ(chart.ContentHeight(),
              TOverviewChart::BarTop(249) + TOverviewChart::kBarHeight + TOverviewChart::kMargin);
    EXPECT_GT(chart.ContentHeight(), 4000);
    EXPECT_EQ(chart.BarAt(TOverviewChart::BarTop(137) + 1), 137);
    EXPECT_EQ(chart.BarAt(TOverviewChart::BarTop(137) + TOverviewChart::kBarHeight), -1);
    EXPECT_EQ(chart.BarAt(0), -1);
    EXPECT_EQ(chart.BarAt(chart.ContentHeight() + 50), -1);
    // The shortest bar stays visible.
    EXPECT_EQ(chart.BarLength(249, 10), 1);
}

TEST(OverviewTimesTest, UsableTimesAreTheExportsNumerals) {
    struct TCase {
        const char* start;
        const char* end;
        bool usable;
        long long duration;
    };
    const TCase cases[] = {
        {"0", "10", true, 10},
        {" 20", "$1E", true, 10},
        {"0x10", "-4", true, -20},
        {"00:00:01", "5", false, 0},
        {"1.5", "3", false, 0},
        {"", "3", false, 0},
        {nullptr, "3", false, 0},
        {"3", "9223372036854775808", false, 0},
        {"-9223372036854775808", "9223372036854775807", true, 0},
    };
    for (const TCase& c : cases) {
        __int128 duration = 0;
        EXPECT_EQ(UsableTimes(c.start, c.end, duration), c.usable)
            << (c.start ? c.start : "(none)") << " " << c.end;
        if (c.usable && c.duration) EXPECT_EQ(duration, c.duration) << c.start;
    }
    // A duration beyond 64 bits stays exact.
    __int128 wide = 0;
    ASSERT_TRUE(UsableTimes("-9223372036854775808", "9223372036854775807", wide));
    EXPECT_EQ(DecimalOf(wide), "18446744073709551615");
}

TEST(OverviewPathsTest, MatrixPathGoesBesideTheTable) {
    EXPECT_EQ(MatrixPathFor("/x/overview.tsv"), "/x/overview_matrix.tsv");
    EXPECT_EQ(MatrixPathFor("/x.d/overview"), "/x.d/overview_matrix");
    EXPECT_EQ(MatrixPathFor("/x/.tsv"), "/x/.tsv_matrix");
}

}  // namespace
}  // namespace gleanor
