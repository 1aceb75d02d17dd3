// Large labelled files: a load costs about the size of its text and a constant (counted by the
// system's peak of the memory in use, not by time), a file that cannot fit is refused before it
// is read, and a stop asked for takes effect part-way through the reading and the parse.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "documents/BufferPool.h"
#include "documents/InputFile.h"
#include "documents/XML_mijn_labels.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::TempDir;

constexpr std::size_t kMegabyte = std::size_t{1} << 20;
const std::string kTooLarge = "Cannot read the file: it is too large for the memory available";

// A file of `size` bytes that begins with `head` and is NUL bytes after it, taking no room on
// disk.
std::string SparseFile(const TempDir& dir, const std::string& name, const std::string& head,
                       std::size_t size) {
    const std::string path = dir.PathOf(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    return path;
}

// `text` (ASCII) as UTF-16 little-endian.
std::string Utf16(const std::string& text) {
    std::string units;
    for (const char c : text) {
        units += c;
        units += '\0';
    }
    return units;
}

// A UTF-16 labelled file with one entry whose text is `length` letters: its UTF-8 form is half
// its size.
std::string Utf16File(const TempDir& dir, std::size_t length) {
    const std::string path = dir.PathOf("utf16_labels.xml");
    std::ofstream out(path, std::ios::binary);
    out << "\xFF\xFE" << Utf16("<mijnlabels><mijnlabel><naam>Music</naam><tekst>");
    const std::string letters = Utf16(std::string(kMegabyte, 'x'));
    for (std::size_t written = 0; written < length; written += kMegabyte) out << letters;
    out << Utf16("</tekst></mijnlabel></mijnlabels>");
    return path;
}

// A labelled file declared Latin-1 whose text is `length` letters beyond ASCII: its UTF-8 form
// is twice its size.
std::string Latin1File(const TempDir& dir, std::size_t length) {
    const std::string path = dir.PathOf("latin1_labels.xml");
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><mijnlabels><mijnlabel><naam>Music"
           "</naam><tekst>";
    const std::string letters(kMegabyte, '\xE9');
    for (std::size_t written = 0; written < length; written += kMegabyte) out << letters;
    out << "</tekst></mijnlabel></mijnlabels>";
    return path;
}

// The highest the memory in use by this process has been, in bytes.
std::size_t PeakMemory() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    std::size_t kilobytes = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %zu kB", &kilobytes) == 1) break;
    }
    std::fclose(status);
    return kilobytes * 1024;
}

// Loads `path` in a child process and returns what the load added to the process's peak of
// memory in use (or a word of failure), and, after "|", the outcome: the length of the first
// entry's text, or the error.
std::string LoadCountingMemory(const std::string& path) {
    return test::InChild([&]() -> std::string {
        // From here on the peak counts only what comes.
        std::FILE* reset = std::fopen("/proc/self/clear_refs", "w");
        if (!reset || std::fputs("5", reset) < 0 || std::fclose(reset) != 0) return "no counter|";
        const std::size_t before = PeakMemory();
        std::string outcome;
        try {
            const auto labels = mijn_labels::LoadMijnlabels(path);
            // Measured where it lies: a copy would count too.
            const pugi::xml_node tekst = labels->Node().child("mijnlabel").child("tekst");
            outcome = std::to_string(std::strlen(tekst.child_value()));
        } catch (const Error& e) {
            outcome = std::string(e.what()).substr(0, 40);
        }
        return std::to_string((PeakMemory() - before) / kMegabyte) + "|" + outcome;
    });
}

struct MemoryCase {
    const char* name;
    std::string (*make)(const TempDir& dir);
    std::size_t text;     // megabytes of the text as UTF-8: what a load may hold beyond a constant
    const char* outcome;  // the first entry's text length, or the start of the error
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class LoadMemoryTest : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(LoadMemoryTest, TakesAboutTheSizeOfTheTextAndAConstant) {
    TempDir dir;
    const std::string path = GetParam().make(dir);
    const std::string counted = LoadCountingMemory(path);
    const std::size_t bar = counted.find('|');
    ASSERT_NE(bar, std::string::npos) << counted;
    if (counted.substr(0, bar) == "no counter") GTEST_SKIP() << "no peak memory counter here";
    EXPECT_EQ(counted.substr(bar + 1), GetParam().outcome);
    EXPECT_LE(std::stoul(counted.substr(0, bar)), GetParam().text + 24) << "MB";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadMemoryTest,
    ::testing::Values(
        // Not XML at all: its NUL bytes were read, then copied three times to word the error.
        MemoryCase{"NulBytes",
                   [](const TempDir& dir) {
                       return SparseFile(dir, "nul_labels.xml", "", 256 * kMegabyte);
                   },
                   256, "No document element found\r\nLine: 1\r\n"},
        // "<" and a NUL look like UTF-16: converted once, as it is read, never held twice.
        MemoryCase{"NulBytesTakenForUtf16",
                   [](const TempDir& dir) {
                       return SparseFile(dir, "u16_labels.xml", "<", 256 * kMegabyte);
                   },
                   128, "Could not determine tag type\r\nLine: 1\r\n<"},
        MemoryCase{"Utf16Document",
                   [](const TempDir& dir) { return Utf16File(dir, 64 * kMegabyte); }, 64,
                   "67108864"},
        MemoryCase{"Latin1Document",
                   [](const TempDir& dir) { return Latin1File(dir, 48 * kMegabyte); }, 96,
                   "100663296"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file larger than the memory available can hold with its tree is refused before a byte of
// it is read: here the memory available is what a limit on the address space leaves.
TEST(LargeFileTest, AFileThatCannotFitIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::string path = SparseFile(dir, "big_labels.xml", "", 160 * kMegabyte);
    const std::string outcome =
        test::InChildWithLittleMemory(256 * kMegabyte, [&]() -> std::string {
            std::size_t steps = 0;
            internal::onReadStep = [&](std::size_t) { ++steps; };
            try {
                mijn_labels::LoadMijnlabels(path);
                return "loaded";
            } catch (const Error& e) {
                return std::string(e.what()) + "|" + e.file() + "|" + std::to_string(steps);
            }
        });
    EXPECT_EQ(outcome, kTooLarge + "|" + path + "|0");
}

// A stop asked for while a large file is read, or while it is parsed, ends the load there.
TEST(LargeFileTest, AStopEndsTheLoadPartWayThroughTheReadingAndTheParse) {
    TempDir dir;
    const std::string sparse = SparseFile(dir, "sparse_labels.xml", "", 64 * kMegabyte);
    std::string elements = "<mijnlabels>";
    for (int i = 0; i < 1000000; ++i) elements += "<mijnlabel/>";
    elements += "</mijnlabels>";
    const std::string dense = dir.Write("dense_labels.xml", elements);

    std::atomic<bool> stop{false};
    std::size_t steps = 0;
    internal::onReadStep = [&](std::size_t) {
        if (++steps == 2) stop = true;
    };
    EXPECT_THROW(mijn_labels::LoadMijnlabels(sparse, TStopRequest(&stop)), TCancelled);
    EXPECT_EQ(steps, 2u) << "of " << 64 * kMegabyte / TInputFile::kReadStep;
    internal::onReadStep = nullptr;

    // A million elements need hundreds of pages of tree; the stop comes at the tenth.
    stop = false;
    std::size_t pages = 0;
    internal::onParseAllocation = [&] {
        if (++pages == 10) stop = true;
    };
    EXPECT_THROW(mijn_labels::LoadMijnlabels(dense, TStopRequest(&stop)), TCancelled);
    EXPECT_EQ(pages, 10u);
    internal::onParseAllocation = nullptr;

    // Without a stop both load as before.
    stop = false;
    EXPECT_EQ(mijn_labels::LoadMijnlabels(dense, TStopRequest(&stop))->Mijnlabel()->Count(),
              1000000);
}

}  // namespace
}  // namespace gleanor::xml
