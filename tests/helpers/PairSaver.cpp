// A program that saves one pair of result files, for tests that run two savers at once.
//
//   pair_saver FILE.xml TEXT [--pause PAUSED RESUME] [--note-wait WAITING]
//
// Saves one hit whose text is TEXT, as "Save results" does. --pause: between the two renames
// that put the pair in place, creates the file PAUSED and waits until a byte can be read from
// the named pipe RESUME. --note-wait: creates the file WAITING when another saver holds the
// folder and this one starts to wait for it. Exits 0 once saved, 1 with the message otherwise.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "core/ResultsExport.h"
#include "core/StringGrid.h"
#include "documents/Errors.h"
#include "documents/PlacementLock.h"

namespace {

class OneHit : public gleanor::TResultRows {
public:
    explicit OneHit(std::string text) : text_(std::move(text)) {}
    std::size_t RowCount() const override { return 1; }
    std::string_view Cell(std::size_t col, std::size_t) const override {
        switch (col) {
            case 1:
                return "/r/a_labels.xml";
            case 7:
                return text_;
            default:
                return "1";
        }
    }

private:
    std::string text_;
};

void Touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: pair_saver FILE.xml TEXT [--pause PAUSED RESUME] "
                     "[--note-wait WAITING]\n");
        return 2;
    }
    const std::string fnSave = argv[1];
    const std::string text = argv[2];
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--pause" && i + 2 < argc) {
            const std::string paused = argv[++i];
            const std::string resume = argv[++i];
            gleanor::internal::betweenPairRenames = [paused, resume] {
                Touch(paused);
                const int fd = ::open(resume.c_str(), O_RDONLY | O_CLOEXEC);
                char byte;
                if (fd >= 0) {
                    while (::read(fd, &byte, 1) < 0) {
                    }
                    ::close(fd);
                }
            };
        } else if (option == "--note-wait" && i + 1 < argc) {
            const std::string waiting = argv[++i];
            gleanor::xml::internal::onPlacementLockBusy = [waiting](const std::string&) {
                Touch(waiting);
            };
        } else {
            std::fprintf(stderr, "pair_saver: unknown argument %s\n", option.c_str());
            return 2;
        }
    }
    try {
        std::string fnExcel;
        gleanor::TLines log;
        gleanor::SaveResults(fnSave, text, OneHit(text), "01-01-2025", fnExcel, log);
    } catch (const gleanor::Error& e) {
        std::fprintf(stderr, "pair_saver: %s\n", e.what());
        return 1;
    }
    return 0;
}
