// The check of the labelling against its floor, and the findings table at a million rows.
//   bench_check <folder> [catalogue] [rounds=5]
// Each round runs, each in a process of its own and in turn: the floor of the batch's reading
// (FloorGather: every file read whole into a reused buffer, parsed in place, every entry's values
// taken) on one thread and on two (the files shared out by the core's thread group), and the
// check as "Check labels" runs it: the read pass with the check as its consumer, and the
// catalogue checks after it. Ratios are paired round by round against the lower of the two
// floors. Files that are not regular (a FIFO planted by gen_corpus --plant-faults) are left out
// of the floors, which would block on them; the check reports them.
//
// Then, in a process of its own, a findings table of 10^6 rows is filled (findings of every kind,
// 40,000 files, a skewed mix of labels, details that differ) and sorted by Label, File and Detail
// as a header click sorts it, each timed.
//
// Measured on 2 shared CPUs (load 10-12), 40,000 files of 100 entries (zipf and one:25 shapes,
// faults planted): the check's CPU time over the lower floor's, median 1.19-1.25 (best 1.10);
// 10^6 findings held in about 102 MB, sorted by Label in about 0.1 s of CPU, by Detail in 0.5 s.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "Floor.h"
#include "Paired.h"
#include "core/CheckView.h"
#include "core/Collation.h"
#include "core/Discovery.h"
#include "core/FoundFiles.h"
#include "core/LabelCheck.h"
#include "core/LabellingPass.h"
#include "core/Overview.h"
#include "core/Work.h"
#include "documents/XML_de_labels.h"

using namespace gleanor;
using namespace gleanor::bench;

namespace {

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::optional<TCheckCatalogue> LoadCatalogue(const std::string& path) {
    if (path.empty()) return std::nullopt;
    TCheckCatalogue catalogue;
    catalogue.path = path;
    const auto labels = xml::de_labels::LoadLabels(path);
    const auto list = labels->Label();
    for (int i = 0; i < list->Count(); ++i) catalogue.labels.push_back(list->Items(i)->Naam());
    return catalogue;
}

// The floor on two threads: each takes the next file from a shared counter.
long long FloorGatherOnTwo(const std::vector<std::string>& paths) {
    std::atomic<std::size_t> next{0};
    std::atomic<long long> bytes{0};
    const auto body = [&] {
        std::vector<std::string> one(1);
        for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
            one[0] = paths[i];
            bytes += static_cast<long long>(FloorGather(one).bytes);
        }
    };
    TThreadGroup group;
    group.Start(1, body);
    body();
    group.Join();
    return bytes;
}

// A consumer that takes every file and does nothing with it: the read pass's own cost.
class TNothing : public TReadConsumer {
public:
    bool Take(std::size_t, const std::string&, const xml::mijn_labels::IXMLMijnlabelsType&,
              std::unique_ptr<TPrepared>) override {
        return true;
    }
    bool Unreadable(std::size_t, const std::string&, const std::exception_ptr&) override {
        return true;
    }
};

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

void FillAndSort() {
    std::fflush(stdout);
    TSample sample = Measure([](double&) -> long long {
        const std::size_t kRows = 1000000;
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds();
        TCheckFindings findings;
        std::uint32_t file = 0;
        for (std::size_t i = 0; i < kRows; ++i) {
            if (i % 25 == 0) {
                file = findings.AddFile("/corpus/files/" + std::to_string(i / 2500) + "/file" +
                                            std::to_string(i / 25) + "_labels.xml",
                                        static_cast<std::uint32_t>(i / 25));
            }
            const auto kind = static_cast<TCheckKind>(i % 8);
            const std::size_t label = (i * 2654435761u) % 997 % 60;
            findings.Add(DefaultSeverity(kind), kind, file, static_cast<std::uint32_t>(i % 100 + 1),
                         static_cast<std::uint32_t>(i % 100 * 6 + 3),
                         "Label " + std::to_string(label),
                         "Start time " + std::to_string(i * 7919 % 100000) + " is after end time " +
                             std::to_string(i % 1000),
                         i % 3 ? std::string() : "Label " + std::to_string(label % 50));
        }
        const double fill = Since(start);
        const double fillCpu = CpuSeconds() - cpuStart;
        TCheckView view;
        const auto reset = Clock::now();
        view.Reset(&findings);
        const double shown = Since(reset);
        const auto collator = LabelCollator::Instance().Clone();
        double sorts[3];
        double sortCpus[3];
        const std::size_t columns[3] = {kColLabel, kColFile, kColDetail};
        for (int c = 0; c < 3; ++c) {
            const auto sortStart = Clock::now();
            const double cpu = CpuSeconds();
            view.ClickHeader(columns[c], *collator);
            sorts[c] = Since(sortStart);
            sortCpus[c] = CpuSeconds() - cpu;
        }
        const auto filterStart = Clock::now();
        TCheckFilter filter;
        filter.text = "after end time 99";
        view.SetFilter(filter);
        const double filtered = Since(filterStart);
        std::printf("| 10^6 findings | wall s | CPU s |\n|---|---:|---:|\n");
        std::printf("| fill (the bench makes each text, then the table takes it) | %.3f | %.3f |\n",
                    fill, fillCpu);
        std::printf("| show all | %.3f | |\n", shown);
        const char* names[3] = {"Label", "File", "Detail"};
        for (int c = 0; c < 3; ++c) {
            std::printf("| sort by %s | %.3f | %.3f |\n", names[c], sorts[c], sortCpus[c]);
        }
        std::printf("| text filter (%zu kept) | %.3f | |\n", view.ShownCount(), filtered);
        std::printf("table held: %.1f MB\n", findings.BytesHeld() / 1048576.0);
        std::fflush(stdout);
        return static_cast<long long>(findings.Count());
    });
    std::printf("fill and sort process: wall %.3f s, CPU %.3f s, max RSS %.1f MB\n", sample.wall,
                sample.cpu, sample.maxRssMb);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_check <folder> [catalogue] [rounds=5]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // nothing left buffered for a forked run to repeat
    const std::string folder = argv[1];
    const std::string cataloguePath = argc > 2 ? argv[2] : "";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;

    auto files = std::make_shared<TFoundFiles>(LabelCollator::Instance());
    ScanLabelFiles(folder, *files);
    std::vector<std::string> regular;
    for (const std::string& path : files->Items()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) regular.push_back(path);
    }
    const std::optional<TCheckCatalogue> catalogue = LoadCatalogue(cataloguePath);
    std::fflush(stdout);
    std::printf("%zu labelled files (%zu regular), catalogue %s; CPUs allowed %s; load %s\n",
                files->Count(), regular.size(),
                catalogue ? std::to_string(catalogue->labels.size()).c_str() : "none",
                CpusAllowed().c_str(), LoadAverage().c_str());

    TSeries floorOne("floor: read, parse, take every value (1 thread)");
    TSeries floorTwo("floor: the same on 2 threads");
    TSeries passAlone("read pass, consumer doing nothing");
    TSeries check("check (read pass + check)");
    TSeries both("check + overview (read pass + both, as \"Check labels\")");
    std::vector<TCatalogueLabel> overviewCatalogue;
    if (catalogue) {
        for (const std::string& label : catalogue->labels) overviewCatalogue.push_back({label, ""});
    }
    long long findings = -1;
    for (int r = 0; r < rounds; ++r) {
        floorOne.samples.push_back(Measure([&](double&) -> long long {
            return static_cast<long long>(FloorGather(regular).bytes);
        }));
        floorTwo.samples.push_back(
            Measure([&](double&) -> long long { return FloorGatherOnTwo(regular); }));
        passAlone.samples.push_back(Measure([&](double&) -> long long {
            TNothing nothing;
            TLabellingPass pass(files);
            pass.Add(nothing);
            TWork work;
            pass.Run(&work);
            return 0;
        }));
        // The check alone and the check with the overview beside it take turns in going first.
        const auto runCheck = [&](bool withOverview) {
            return Measure([&](double&) -> long long {
                const auto collator = LabelCollator::Instance().Clone();
                TLabelCheck labelCheck(*collator, catalogue, files->Count());
                std::optional<TOverviewConsumer> overview;
                TLabellingPass pass(files);
                pass.Add(labelCheck);
                if (withOverview) pass.Add(overview.emplace(overviewCatalogue, *collator));
                TWork work;
                pass.Run(&work);
                labelCheck.Finish(true);
                if (overview && overview->Result().entries == 0) return -1;
                return static_cast<long long>(labelCheck.Findings().Count());
            });
        };
        if (r % 2 == 0) {
            check.samples.push_back(runCheck(false));
            both.samples.push_back(runCheck(true));
        } else {
            both.samples.push_back(runCheck(true));
            check.samples.push_back(runCheck(false));
        }
        if (findings >= 0 && findings != check.samples.back().count) {
            std::fprintf(stderr, "the check found %lld findings, then %lld\n", findings,
                         check.samples.back().count);
            return 1;
        }
        findings = check.samples.back().count;
    }
    std::printf("findings per check: %lld\n\n", findings);
    PrintRunTable({&floorOne, &floorTwo, &passAlone, &check, &both});
    std::printf("\npeak RSS, check + overview minus check, MB, round by round:");
    for (std::size_t i = 0; i < both.samples.size(); ++i) {
        std::printf(" %.1f", both.samples[i].maxRssMb - check.samples[i].maxRssMb);
    }
    std::printf("\n");
    std::printf("\n");
    const TSeries lower = LowerOf("lower floor", floorOne, floorTwo);
    PrintRatioTable({Paired("check / lower floor", check, {&lower}),
                     Paired("check / floor on 1 thread", check, {&floorOne}),
                     Paired("check / floor on 2 threads", check, {&floorTwo}),
                     Paired("read pass alone / lower floor", passAlone, {&lower}),
                     Paired("check / read pass alone", check, {&passAlone}),
                     Paired("check + overview / check", both, {&check})});
    std::printf("\n");
    FillAndSort();
    return 0;
}
