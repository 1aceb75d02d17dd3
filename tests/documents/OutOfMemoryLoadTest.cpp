// Running out of memory while loading: the user learns which file and why, never
// "std::bad_alloc".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <ostream>
#include <string>

#include "documents/LoadDeadline.h"
#include "documents/MemoryAvailable.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::LoadWithinDeadline;
using test::TempDir;

const std::string kTooLarge = "Cannot read the file: it is too large for the memory available";

std::size_t PhysicalMemory() {
    return static_cast<std::size_t>(sysconf(_SC_PHYS_PAGES)) *
           static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A file of `size` zero bytes that takes no room on disk.
std::string SparseFile(const TempDir& dir, const std::string& name, std::size_t size) {
    const std::string path = dir.PathOf(name);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    close(fd);
    return path;
}

// No system could hold it: refused before any memory is asked for, so the test needs no limit.
TEST(OutOfMemoryTest, FileLargerThanThePhysicalMemoryIsRefusedAtOnce) {
    TempDir dir;
    const std::string path = SparseFile(dir, "huge_labels.xml", PhysicalMemory() + 4096);
    const auto outcome = LoadWithinDeadline(path);
    ASSERT_TRUE(outcome) << "the load has not ended after 10 s";
    EXPECT_EQ(outcome->message, kTooLarge);
    EXPECT_EQ(outcome->file, path);
}

// Loads `path` with an address space that may grow by `room` bytes only, and returns
// "<what()>|<file()>" of the error, or what else happened.
std::string LoadWithLittleMemory(const std::string& path, std::size_t room) {
    return test::InChildWithLittleMemory(room, [&]() -> std::string {
        try {
            mijn_labels::LoadMijnlabels(path);
            return "loaded";
        } catch (const Error& e) {
            return std::string(e.what()) + "|" + e.file();
        }
    });
}

struct LimitCase {
    const char* name;
    // Writes the file below `dir`; returns its path.
    std::string (*make)(const TempDir& dir);
    std::size_t room;  // bytes the child's address space may grow by
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class OutOfMemoryLimitTest : public ::testing::TestWithParam<LimitCase> {};

// In a process started afresh (the way ctest runs every test): memory that tests run before
// freed in the same process could hold what the load needs, and the limit would show nothing.
TEST_P(OutOfMemoryLimitTest, NamesTheFileAndSaysItIsTooLarge) {
    TempDir dir;
    const auto verdict = [&]() -> std::string {
        const std::string path = GetParam().make(dir);
        const std::string outcome = LoadWithLittleMemory(path, GetParam().room);
        const std::string expected = kTooLarge + "|" + path;
        return outcome == expected ? "named" : "expected " + expected + ", got " + outcome;
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(test::ExitWith(verdict(), "named", {dir.Path()}), ::testing::ExitedWithCode(0),
                "^named$");
}

INSTANTIATE_TEST_SUITE_P(
    Where, OutOfMemoryLimitTest,
    ::testing::Values(
        // Larger than any block the pool may hold, so that fresh memory must be asked for.
        LimitCase{"BufferForTheBytes",
                  [](const TempDir& dir) {
                      return SparseFile(dir, "big_labels.xml", std::size_t{96} << 20);
                  },
                  std::size_t{32} << 20},
        // Eight megabytes of empty elements fit; the tree of two million nodes does not.
        LimitCase{"TreeOfTheParser",
                  [](const TempDir& dir) {
                      std::string xml = "<mijnlabels>";
                      xml.reserve((std::size_t{8} << 20) + 32);
                      for (int i = 0; i < 2000000; ++i) xml += "<a/>";
                      xml += "</mijnlabels>";
                      return dir.Write("deep_labels.xml", xml);
                  },
                  std::size_t{24} << 20}),
    [](const auto& info) { return std::string(info.param.name); });

// Under a limit on the address space, what is left of it is what may still be taken.
TEST(AvailableMemoryTest, FollowsALimitOnTheAddressSpace) {
    const std::size_t room = std::size_t{64} << 20;
    const std::string seen =
        test::InChildWithLittleMemory(room, [] { return std::to_string(AvailableMemory()); });
    ASSERT_NE(seen, "no limit");
    const std::size_t available = std::stoull(seen);
    EXPECT_LE(available, room);
    EXPECT_GE(available, room - (std::size_t{8} << 20));
}

TEST(NamingFileTest, RunningOutOfMemoryBecomesTheTooLargeErrorForThatFile) {
    try {
        NamingFile("/data/a_labels.xml", []() -> int { throw std::bad_alloc(); });
        FAIL() << "nothing raised";
    } catch (const OutOfMemoryError& e) {
        EXPECT_EQ(e.what(), kTooLarge);
        EXPECT_EQ(e.file(), "/data/a_labels.xml");
    }
}

TEST(NamingFileTest, ErrorGetsTheFileUnlessItNamesOneAlready) {
    try {
        NamingFile("/data/a_labels.xml", [] { throw XmlNodeError("inner"); });
        FAIL() << "nothing raised";
    } catch (const XmlNodeError& e) {
        EXPECT_STREQ(e.what(), "inner");
        EXPECT_EQ(e.file(), "/data/a_labels.xml");
    }
    try {
        NamingFile("/data/outer.xml",
                   [] { NamingFile("/data/inner.xml", [] { throw XmlParseError("bad"); }); });
        FAIL() << "nothing raised";
    } catch (const XmlParseError& e) {
        EXPECT_EQ(e.file(), "/data/inner.xml");
    }
}

TEST(NamingFileTest, ResultPassesThrough) {
    EXPECT_EQ(NamingFile("/data/a.xml", [] { return 42; }), 42);
}

}  // namespace
}  // namespace gleanor::xml
