// Loading a labelled file that is not a plain file: a named pipe, a device, a socket, a folder,
// links to them. Each load must end at once with a message naming what the file is, and the
// error must name the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "documents/LoadDeadline.h"
#include "support/TestSupport.h"

namespace gleanor::xml {
namespace {

using test::LoadWithinDeadline;
using test::TempDir;

// Runs one table of file kinds through a single parameterised test. A case's maker builds the
// entry in a fresh temporary folder, LoadWithinDeadline loads it on a thread of its own, and the
// outcome is compared with what the case expects. A maker returns the path to load, or nullopt to
// have its case skipped. The message of a case also picks the branch: empty text means that the
// load must succeed, while other text must equal the error's what() to the last character.
constexpr char kLabelled[] =
    "<?xml version=\"1.0\"?>\n<mijnlabels>\n"
    "  <mijnlabel startrij=\"1\" eindrij=\"2\"><naam>Muziek</naam></mijnlabel>\n"
    "  <mijnlabel startrij=\"3\" eindrij=\"4\"><naam>Stilte</naam></mijnlabel>\n"
    "</mijnlabels>\n";

// symlink does not look at its target, so this also makes links that lead nowhere. A relative
// target would be resolved from the folder of the link, not from the working directory. A failure
// is recorded, but the path is still returned and the test goes on.
std::string Link(const TempDir& dir, const std::string& target, const std::string& name) {
    const std::string path = dir.PathOf(name);
    EXPECT_EQ(symlink(target.c_str(), path.c_str()), 0) << std::strerror(errno);
    return path;
}

// Nothing opens the writing end, so a plain blocking open for reading would wait without end. That
// is the hang the deadline turns into a failure.
std::string Fifo(const TempDir& dir, const std::string& name) {
    const std::string path = dir.PathOf(name);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    return path;
}

// Each maker builds the file to load below `dir` and returns its path; nullopt when this system
// does not let the test make such a file.
using Maker = std::optional<std::string> (*)(const TempDir& dir);

// An empty message makes the test compare entries; with a message set, entries is not looked at.
struct FileKindCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing and must spell
    // out this exact return type to convert to it.
    Maker make;
    int entries;          // when it loads
    std::string message;  // when it does not: the exact text
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the raw bytes of the struct.
void PrintTo(const FileKindCase& c, std::ostream* os) { *os << c.name; }

class FileKindTest : public ::testing::TestWithParam<FileKindCase> {};

TEST_P(FileKindTest, LoadEndsAtOnceWithTheExactOutcome) {
    TempDir dir;
    const std::optional<std::string> path = GetParam().make(dir);
    // The skip returns from the test body, so the path is not dereferenced below when it is empty.
    if (!path) GTEST_SKIP() << "this system does not let the test make such a file";
    // Errors thrown by the load are caught on its thread and come back as text in the outcome, so
    // both branches below read plain fields.
    const auto outcome = LoadWithinDeadline(*path);
    ASSERT_TRUE(outcome) << "the load has not ended after 10 s";
    if (GetParam().message.empty()) {
        EXPECT_TRUE(outcome->loaded) << outcome->message;
        EXPECT_EQ(outcome->entries, GetParam().entries);
    } else {
        EXPECT_FALSE(outcome->loaded);
        EXPECT_EQ(outcome->message, GetParam().message);
        // The path as it was passed in: for a link, the error must name the link and not its
        // target.
        EXPECT_EQ(outcome->file, *path);
    }
}

// The last argument uses each case's name as the suffix of its test, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTest,
                         ::testing::Values(
                             FileKindCase{"RegularFile",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // kLabelled holds two mijnlabel elements, hence the
                                              // 2 expected here and for the link.
                                              return dir.Write("plain_labels.xml", kLabelled);
                                          },
                                          2, ""},
                             FileKindCase{"LinkToRegularFile",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              return Link(dir, dir.Write("target.xml", kLabelled),
                                                          "link_labels.xml");
                                          },
                                          2, ""},
                             FileKindCase{"EmptyFile",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              return dir.Write("empty_labels.xml", "");
                                          },
                                          0, "No document element found\r\nLine: 1\r\n"},
                             // A kernel file says it holds nothing and yet gives text: no more than
                             // the size the file reported is read.
                             FileKindCase{"LinkToFileThatGivesMoreThanItsSize",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // The target counts as a regular file, so it is not
                                              // refused for its kind; with nothing read, the
                                              // outcome equals that of EmptyFile.
                                              return Link(dir, "/proc/self/status",
                                                          "proc_labels.xml");
                                          },
                                          0, "No document element found\r\nLine: 1\r\n"},
                             FileKindCase{"MissingFile",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              return dir.PathOf("absent_labels.xml");
                                          },
                                          0, "No such file or directory\r\nLine: 0\r\n"},
                             FileKindCase{"DanglingLink",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // The link itself exists but its target was not
                                              // made, so the system reports the same error as for
                                              // a missing file.
                                              return Link(dir, dir.PathOf("gone.xml"),
                                                          "dangling_labels.xml");
                                          },
                                          0, "No such file or directory\r\nLine: 0\r\n"},
                             FileKindCase{"NamedPipe",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              return Fifo(dir, "x_labels.xml");
                                          },
                                          0, "Not a regular file (a named pipe)\r\nLine: 0\r\n"},
                             FileKindCase{"LinkToNamedPipe",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // The inner call makes the pipe before the link to
                                              // it; the kind in the message is that of the target.
                                              return Link(dir, Fifo(dir, "pipe"),
                                                          "pipe_labels.xml");
                                          },
                                          0, "Not a regular file (a named pipe)\r\nLine: 0\r\n"},
                             FileKindCase{"LinkToDevNull",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // Reading this device gives end of file at once, so
                                              // without a look at the kind it would pass for an
                                              // empty file.
                                              return Link(dir, "/dev/null", "null_labels.xml");
                                          },
                                          0,
                                          "Not a regular file (a character device)\r\nLine: 0\r\n"},
                             FileKindCase{"LinkToDevZero",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // Reading this device never reaches an end, so a
                                              // load that read until end of file would not finish.
                                              return Link(dir, "/dev/zero", "zero_labels.xml");
                                          },
                                          0,
                                          "Not a regular file (a character device)\r\nLine: 0\r\n"},
                             FileKindCase{
                                 "BlockDevice",
                                 [](const TempDir& dir) -> std::optional<std::string> {
                                     // Only where the test may make device nodes (as root).
                                     const std::string path = dir.PathOf("disk_labels.xml");
                                     // S_IFBLK in the mode asks for a block device. Any failure of
                                     // mknod, not just a lack of rights, skips the case.
                                     if (mknod(path.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0) {
                                         return std::nullopt;
                                     }
                                     return path;
                                 },
                                 0, "Not a regular file (a block device)\r\nLine: 0\r\n"},
                             FileKindCase{"Socket",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              const std::string path =
                                                  dir.PathOf("sock_labels.xml");
                                              sockaddr_un address{};
                                              address.sun_family = AF_UNIX;
                                              // The path must fit with its closing NUL: with the
                                              // 108 bytes of sun_path on Linux, 107 characters fit
                                              // and 108 do not.
                                              if (path.size() >= sizeof address.sun_path)
                                                  return std::nullopt;
                                              std::memcpy(address.sun_path, path.c_str(),
                                                          path.size() + 1);
                                              const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                                              // bind is what creates the socket's entry in the
                                              // folder. If socket failed, fd is -1 and bind fails
                                              // as well, so the one check of bound covers both
                                              // calls.
                                              const int bound = bind(
                                                  fd, reinterpret_cast<const sockaddr*>(&address),
                                                  sizeof address);
                                              // Closing the descriptor leaves the entry in place,
                                              // so there is still a socket file to load.
                                              close(fd);
                                              if (bound != 0) return std::nullopt;
                                              return path;
                                          },
                                          0, "Not a regular file (a socket)\r\nLine: 0\r\n"},
                             FileKindCase{"Folder",
                                          [](const TempDir& dir) -> std::optional<std::string> {
                                              // On Linux a folder can be opened for reading and
                                              // only the read fails, so a successful open says
                                              // nothing about the kind.
                                              return dir.MakeDir("folder_labels.xml");
                                          },
                                          0, "Not a regular file (a folder)\r\nLine: 0\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gleanor::xml
