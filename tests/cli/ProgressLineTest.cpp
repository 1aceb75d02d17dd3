// The progress line on a terminal: the bar, the window's words, the time, all within the
// terminal's width.

#include <gtest/gtest.h>

#include <string>

#include "cli/ProgressLine.h"

namespace gleanor::cli {
namespace {

// The characters of UTF-8 text; -1 when it is not valid UTF-8 (a sequence cut in two).
int Characters(const std::string& text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        if (length == 0 || i + length > text.size()) return -1;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        }
        i += length;
        ++count;
    }
    return count;
}

TEST(ProgressLineTest, ShowsTheBarTheWordsAndTheTime) {
    EXPECT_EQ(
        ProgressLineText({"Searching file 4 of 10: /a_labels.xml", 300}, "/a_labels.xml", 65, 79),
        "[######..............] Searching file 4 of 10: /a_labels.xml  1:05");
    EXPECT_EQ(ProgressLineText({"Saving the results", -1}, "", 3, 79), "Saving the results  0:03");
}

// A text too long for the terminal gives up the start of its path, then its own middle; a
// narrow terminal gets no more than it has room for, and no character is cut in two.
TEST(ProgressLineTest, KeepsWithinTheWidth) {
    const std::string folder = "/d\xC3\xA9j\xC3\xA0/v\xC3\xA9rifi\xC3\xA9";
    std::string path;
    for (int i = 0; i < 12; ++i) path += folder;
    path += "/\xE6\x97\xA5\xE6\x9C\xAC_labels.xml";
    const TProgressText progress{"Reading files 1/2 (file 4 of 10): " + path, 300};
    for (const std::size_t columns : {79u, 40u, 31u, 30u, 29u, 28u, 5u}) {
        SCOPED_TRACE(columns);
        const std::string line = ProgressLineText(progress, path, 65, columns);
        ASSERT_GE(Characters(line), 0) << line;
        EXPECT_EQ(static_cast<std::size_t>(Characters(line)), std::max<std::size_t>(columns, 29))
            << line;
        EXPECT_EQ(line.rfind("[######..............] ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 6), "  1:05");
    }
    EXPECT_EQ(ProgressLineText(progress, path, 65, 79),
              "[######..............] Reading files 1/2 (file 4 of 10): \xE2\x80\xA6\xC3\xA9/"
              "\xE6\x97\xA5\xE6\x9C\xAC_labels.xml  1:05");
    EXPECT_EQ(ProgressLineText(progress, path, 65, 40),
              "[######..............] Rea\xE2\x80\xA6"
              "els.xml  1:05");
}

}  // namespace
}  // namespace gleanor::cli
