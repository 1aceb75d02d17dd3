// The Boolean conversion of a text value, and the text of the error box.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/ErrorBoxText.h"
#include "core/VariantBoolean.h"
#include "documents/Errors.h"

namespace gleanor {
namespace {

// When failure is not empty the conversion must throw, and value is not looked at.
struct BoolCase {
    std::optional<std::string> text;
    bool value;
    const char* failure;  // "" when the text converts
};

// GoogleTest finds this through the namespace of BoolCase, so the two must stay together. A
// missing text prints without quotes, which tells it from an empty one.
void PrintTo(const BoolCase& c, std::ostream* os) {
    *os << (c.text ? '"' + *c.text + '"' : std::string("missing"));
}

class VariantToBooleanTest : public ::testing::TestWithParam<BoolCase> {};

TEST_P(VariantToBooleanTest, ConvertsOrFailsWithTheExactMessage) {
    const BoolCase& c = GetParam();
    if (std::string(c.failure).empty()) {
        EXPECT_EQ(VariantToBoolean(c.text), c.value);
        return;
    }
    // Only VariantTypeCastError is caught; another exception escapes and fails the test by itself.
    try {
        VariantToBoolean(c.text);
        ADD_FAILURE() << "no error";
    } catch (const VariantTypeCastError& e) {
        EXPECT_STREQ(e.what(), c.failure);
    }
}

const char* const kOleStr = "Could not convert variant of type (OleStr) into type (Boolean)";

// Words count in any letter case but not with a space around them: " true" fails. Numbers may have
// spaces and are true unless zero, so " 0.0 " is false and "-2" true. A number must be complete:
// "1e" and "0x1" fail. A missing text is named Null in the message, an empty one OleStr.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantToBooleanTest,
    ::testing::Values(BoolCase{"true", true, ""}, BoolCase{"TRUE", true, ""},
                      BoolCase{"False", false, ""}, BoolCase{"fAlSe", false, ""},
                      BoolCase{"1", true, ""}, BoolCase{"0", false, ""}, BoolCase{"-2", true, ""},
                      BoolCase{" 0.0 ", false, ""}, BoolCase{"1.5", true, ""},
                      BoolCase{"1e3", true, ""}, BoolCase{"+0", false, ""},
                      BoolCase{std::nullopt, false,
                               "Could not convert variant of type (Null) into type (Boolean)"},
                      BoolCase{"", false, kOleStr}, BoolCase{"yes", false, kOleStr},
                      BoolCase{" true", false, kOleStr}, BoolCase{"truex", false, kOleStr},
                      BoolCase{"1x", false, kOleStr}, BoolCase{"-", false, kOleStr},
                      BoolCase{".", false, kOleStr}, BoolCase{"1e", false, kOleStr},
                      BoolCase{"0x1", false, kOleStr}));

// The last character decides by its code: "-" (0x2D) lies just below the full stop (0x2E) and gets
// none, "/" (0x2F) just above and gets one. The é must count as above it too, though its bytes are
// negative where char is signed.
TEST(ErrorBoxTextTest, FullStopOnlyAfterCharactersAboveTheFullStop) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "abc."}, {"abc.", "abc."}, {"abc!", "abc!"}, {"abc)", "abc)"}, {"", ""},
        {"7", "7."},     {"a-", "a-"},     {"a/", "a/."},    {"café", "café."}};
    for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

TEST(ErrorBoxTextTest, TheFileFollowsOnALineOfItsOwnAsShown) {
    EXPECT_EQ(ErrorBoxText("Start-end tags mismatch\r\nLine: 6\r\n<a>", "/r/x_labels.xml"),
              "Start-end tags mismatch\r\nLine: 6\r\n<a>.\n/r/x_labels.xml");
    // A lone E9 byte is not valid UTF-8, so the box shows U+FFFD in its place.
    EXPECT_EQ(ErrorBoxText("No such file", "/r/caf\xE9_labels.xml"),
              "No such file.\n/r/caf\xEF\xBF\xBD_labels.xml");
    // The third text gets a line of its own after the file, and no full stop.
    EXPECT_EQ(ErrorBoxText("'00:00:04' is not a valid integer value for Int64 type",
                           "/r/x_labels.xml", "Start row: 12"),
              "'00:00:04' is not a valid integer value for Int64 type.\n/r/x_labels.xml\n"
              "Start row: 12");
}

TEST(ErrorBoxTextTest, ALongFileIsCutKeepingItsStartAndItsName) {
    // The length is 3 + 1048576 + 13 = 1048592 characters. What stays is the first 100 (3 + 97)
    // and the last 100 (87 + 13), with an ellipsis between them.
    const std::string file = "/r/" + std::string(1u << 20, 'x') + "/a_labels.xml";
    const std::string shown = ErrorBoxText("No such file", file);
    EXPECT_EQ(shown, "No such file.\n/r/" + std::string(97, 'x') + "\xE2\x80\xA6" +
                         std::string(87, 'x') + "/a_labels.xml (1048592 characters)");
}

}  // namespace
}  // namespace gleanor
