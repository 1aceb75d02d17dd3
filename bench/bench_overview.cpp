// What the overview costs on top of the one read pass over the labelled files:
//   bench_overview DIR [--rounds R] [--pin CPUS]
//
// Every run reads the labelled files below DIR in a forked process of its own (its time, CPU
// time and peak memory its own; the list is made once, before), in interleaved rounds whose
// runs take turns in going first:
// - floor: the plainest reading, one thread, each file read whole into a reused buffer and
//   parsed in place by pugixml, its entries counted;
// - pass: ReadEachFileOnce with one consumer that counts every entry and reads its name and
//   times (what any view of the labelling does at least: the check of the labels stands here);
// - pass + overview: the same pass with that consumer and the overview's consumer beside it, as
//   the window's labelling pass runs them, and the overview's result made.
// The overview's cost is the ratio of the last to the second, paired round by round, in wall
// time and in CPU time (which holds on a busy machine); its memory the difference of their peaks.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Floor.h"
#include "Paired.h"
#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/EntryNodes.h"
#include "core/FoundFiles.h"
#include "core/Overview.h"
#include "core/ReadPass.h"
#include "documents/XML_mijn_labels.h"

namespace {

using namespace gleanor;
using namespace gleanor::bench;

// Counts the entries and touches each one's name and times.
class TEntryCounter : public TReadConsumer {
public:
    bool Take(std::size_t, const std::string&, const xml::mijn_labels::IXMLMijnlabelsType& doc,
              std::unique_ptr<TPrepared>) override {
        for (pugi::xml_node node = doc->Node().first_child(); node; node = node.next_sibling()) {
            if (!IsElementNamed(node, "mijnlabel")) continue;
            const TEntryNodes nodes(node);
            const char* naam = PlainText(nodes.naam);
            bytes += (naam ? std::strlen(naam) : 0) +
                     (nodes.starttijd ? std::strlen(nodes.starttijd) : 0) +
                     (nodes.eindtijd ? std::strlen(nodes.eindtijd) : 0);
            ++entries;
        }
        return true;
    }
    bool Unreadable(std::size_t, const std::string&, const std::exception_ptr&) override {
        return true;
    }
    long long entries = 0;
    long long bytes = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [--rounds R] [--pin CPUS]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int rounds = 5;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--pin") == 0) {
            if (!PinTo(argv[i + 1])) {
                std::fprintf(stderr, "cannot pin to %s\n", argv[i + 1]);
                return 2;
            }
        }
    }
    TFoundFiles found(LabelCollator::Instance());
    ScanLabelFiles(folder, found);
    // Only regular files: a FIFO among planted faults would keep the floor's read waiting.
    std::vector<std::string> paths;
    for (const std::string& path : found.Items()) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) paths.push_back(path);
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int cpus = 0;
    const std::string allowed = CpusAllowed(&cpus);
    std::printf(
        "%zu labelled files below %s (%zu that are no regular files left out); CPUs allowed %s "
        "(%d); load %s\n",
        paths.size(), folder.c_str(), found.Items().size() - paths.size(), allowed.c_str(), cpus,
        LoadAverage().c_str());

    TSeries floor("floor: read + in-place parse, 1 thread");
    TSeries pass("pass (entry counter)");
    TSeries both("pass (entry counter) + overview");
    for (int r = 0; r < rounds; ++r) {
        const auto runFloor = [&] {
            floor.samples.push_back(Measure([&](double&) {
                long long entries = 0;
                EachParsed(paths, [&](const pugi::xml_document& doc) {
                    for (const pugi::xml_node entry :
                         doc.document_element().children("mijnlabel")) {
                        (void)entry;
                        ++entries;
                    }
                });
                return entries;
            }));
        };
        const auto runPass = [&] {
            pass.samples.push_back(Measure([&](double&) {
                TEntryCounter counter;
                ReadEachFileOnce(paths, {&counter});
                return counter.entries;
            }));
        };
        const auto runBoth = [&] {
            both.samples.push_back(Measure([&](double& extra) {
                TEntryCounter counter;
                TOverviewConsumer overview({});
                ReadEachFileOnce(paths, {&counter, &overview});
                const TOverview result = overview.Result();
                extra = static_cast<double>(result.labels.size());
                return static_cast<long long>(result.entries);
            }));
        };
        // Each run goes first, second and last in turn.
        switch (r % 3) {
            case 0:
                runFloor(), runPass(), runBoth();
                break;
            case 1:
                runPass(), runBoth(), runFloor();
                break;
            default:
                runBoth(), runFloor(), runPass();
        }
        // The floor also counts the entries of files the program refuses (a wrong root
        // element), so only the two passes must agree.
        if (both.samples.back().count != pass.samples.back().count) {
            std::fprintf(stderr, "the passes counted different entries: %lld %lld\n",
                         pass.samples.back().count, both.samples.back().count);
            return 1;
        }
    }
    std::printf("%lld entries, %.0f labels\n\n", both.samples.back().count,
                both.samples.back().extra);
    PrintRunTable({&floor, &pass, &both});
    std::printf("\n");
    PrintRatioTable({Paired("pass / floor", pass, {&floor}),
                     Paired("pass + overview / pass", both, {&pass}),
                     Paired("pass + overview / floor", both, {&floor})});
    std::vector<double> rss;
    for (std::size_t i = 0; i < both.samples.size() && i < pass.samples.size(); ++i) {
        rss.push_back(both.samples[i].maxRssMb - pass.samples[i].maxRssMb);
    }
    std::printf("\noverview's memory (peak RSS difference, paired): median %.1f MB, max %.1f MB\n",
                MedianOf(rss), rss.empty() ? 0 : *std::max_element(rss.begin(), rss.end()));
    return 0;
}
