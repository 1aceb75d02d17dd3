// The README's example files, as they stand: the labelled file and the catalogue can be searched
// and every label's results saved.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/BatchSearch.h"
#include "core/Collation.h"
#include "core/FoundFiles.h"
#include "support/TestSupport.h"

namespace gleanor {
namespace {

// The text of every ```xml block of the README, in order.
std::vector<std::string> XmlBlocks(const std::string& readme) {
    std::vector<std::string> blocks;
    const std::string open = "```xml\n";
    for (std::size_t at = readme.find(open); at != std::string::npos; at = readme.find(open, at)) {
        at += open.size();
        const std::size_t end = readme.find("```", at);
        blocks.push_back(readme.substr(at, end - at));
        at = end;
    }
    return blocks;
}

TEST(ReadmeExampleTest, TheExampleLabelledFileIsSearchedAndSavedForEveryLabel) {
    const std::vector<std::string> blocks = XmlBlocks(test::ReadFile(GLEANOR_README_PATH));
    ASSERT_EQ(blocks.size(), 2u);
    test::TempDir dir;
    LabelCollator collator{"en_US"};
    auto files = std::make_shared<TFoundFiles>(collator);
    files->Add(dir.Write("interviews/episode_01_labels.xml", blocks[0]));
    TBatchInput input;
    input.labels = {"laughter", "music"};
    input.files = files;
    input.schrijfDir = dir.MakeDir("out");
    input.datum = "01-12-2026";
    TSearchState state;

    SearchAllLabels(input, state);

    EXPECT_NE(test::ReadFile(input.schrijfDir + "/Results_laughter.xml")
                  .find("starttijd=\"4000\" eindtijd=\"9000\""),
              std::string::npos);
    EXPECT_EQ(state.log.Items().back(), "Saved 2 label pairs (2 hits) into " + input.schrijfDir);
    EXPECT_NE(blocks[1].find("<naam>music</naam>"), std::string::npos);
}

}  // namespace
}  // namespace gleanor
