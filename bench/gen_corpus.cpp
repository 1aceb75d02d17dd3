// Writes a corpus of labelled files for the search benchmarks, and the label catalogue that goes
// with it, so that the whole flow can be tried on generated data:
//   gen_corpus <folder> [files=10000] [entries=100] [labels=50] [seed=1] [options]
// Without options the labelled files are the same as they have always been: folders of 100,
// named like 0042/file004217_labels.xml; entry names "Label NN" (NN < labels), one in ten in
// another letter case. Options give the shapes real projects have:
//   --sizes skewed    entries per file vary over 25 times: most files hold 0.4 to 1.6 times
//                     `entries`, one in fifty ten times as many
//   --tree deep       deep, uneven folders with long names in many scripts, instead of
//                     folders of 100
//   --names mixed     file names end in mixed-case suffixes (_LABELS.XML, _Labels.Xml) one time
//                     in three, and one entry name in five is in mixed case (lAbEl 07)
//   --other-xml P     P% of the files written are other XML files that are not labelled files
//                     (notes000042.xml, file000042_labels.xml.bak, ...)
//   --labels zipf[:S] label frequencies follow a Zipf law with exponent S (default 1.1): the
//                     k-th label is drawn in proportion to 1/k^S, so "Label 00" carries the
//                     most hits (about a quarter of all entries over 50 labels)
//   --labels one[:P]  "Label 00" carries P% of the entries (default 25: about 10^6 hits in
//                     40,000 files of 100 entries), the others share the rest evenly
//   --labels uniform  every label equally often (the default)
//   --catalogue PATH  where the catalogue goes (default: catalogue.xml beside the folder)
//   --plant-faults    plants every kind of fault a check of the labelling must find (files that
//                     cannot be read, a FIFO, files that are not well-formed, unknown labels and
//                     near misses, empty names, bad rows and times, overlaps, duplicates, and
//                     catalogue labels unused, doubled or empty), each in a file of its own, and
//                     controls where nothing is wrong; see PlantedFaults.h
//   --plant-copies N  each planted case in N files (default 1)
//   --manifest PATH   where the list of what was planted goes (default: planted.tsv beside the
//                     folder), one row per case: file, entry, line, kind, label, near, detail
// The label shapes draw the same numbers as the uniform one, so times, rows and texts stay those
// of the plain corpus; only the names change.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CorpusTree.h"
#include "PlantedFaults.h"

namespace {

namespace fs = std::filesystem;

const char* const kWords[] = {
    "de",     "het",    "een",    "en",    "van",    "ik",   "je",   "dat",   "die",    "in",
    "niet",   "is",     "op",     "te",    "wat",    "zijn", "er",   "maar",  "met",    "voor",
    "hij",    "als",    "ze",     "naar",  "heb",    "kan",  "nog",  "goed",  "hier",   "weet",
    "zou",    "ja",     "nee",    "dan",   "door",   "over", "huis", "water", "morgen", "vandaag",
    "muziek", "stilte", "regen",  "zomer", "winter", "stad", "kind", "tafel", "lamp",   "straat",
    "fiets",  "trein",  "vriend", "werk",  "school", "boek", "film", "scene", "camera", "licht",
    "geluid", "stem",   "lied",   "dans"};

struct Options {
    fs::path folder;
    int files = 10000;
    int entries = 100;
    int labels = 50;
    unsigned seed = 1;
    bool skewedSizes = false;
    bool deepTree = false;
    bool mixedNames = false;
    int otherPercent = 0;
    fs::path catalogue;
    enum class Labels { kUniform, kZipf, kOne } labelShape = Labels::kUniform;
    double zipfExponent = 1.1;
    double onePercent = 25;
    bool plantFaults = false;
    int plantCopies = 1;
    fs::path manifest;
};

// Draws an entry's label from one 32-bit number, so that every shape takes one draw per entry
// as the uniform one always has; counts how often each label is drawn.
class TLabelDraw {
public:
    explicit TLabelDraw(const Options& o) : o_(o), uses_(static_cast<std::size_t>(o.labels)) {
        if (o.labelShape != Options::Labels::kZipf) return;
        double sum = 0;
        for (int k = 1; k <= o.labels; ++k) {
            sum += 1.0 / std::pow(static_cast<double>(k), o.zipfExponent);
            cumulative_.push_back(sum);
        }
        for (double& c : cumulative_) c /= sum;
    }

    int Pick(std::uint32_t draw) {
        const int label = PickFrom(draw);
        ++uses_[static_cast<std::size_t>(label)];
        return label;
    }

    // Entries drawn per label so far.
    const std::vector<long long>& Uses() const { return uses_; }
    // Goes back to counts taken before, forgetting the entries of a file that will not load.
    void Forget(const std::vector<long long>& before) { uses_ = before; }

private:
    int PickFrom(std::uint32_t draw) const {
        const double u = (static_cast<double>(draw) + 0.5) / 4294967296.0;  // in (0, 1)
        switch (o_.labelShape) {
            case Options::Labels::kUniform:
                break;
            case Options::Labels::kZipf: {
                const auto at = std::lower_bound(cumulative_.begin(), cumulative_.end(), u);
                return std::min(static_cast<int>(at - cumulative_.begin()), o_.labels - 1);
            }
            case Options::Labels::kOne: {
                const double share = o_.onePercent / 100.0;
                if (u < share || o_.labels == 1) return 0;
                const int other =
                    1 + static_cast<int>((u - share) / (1.0 - share) * (o_.labels - 1));
                return std::min(other, o_.labels - 1);
            }
        }
        return static_cast<int>(draw % static_cast<std::uint32_t>(o_.labels));
    }

    const Options& o_;
    std::vector<double> cumulative_;
    std::vector<long long> uses_;
};

std::string CanonicalLabel(int label) {
    char name[32];
    std::snprintf(name, sizeof name, "Label %02d", label);
    return name;
}

// An entry's label name. The draw from `rng` is the same with or without mixed names, so that
// the rest of the corpus does not shift.
std::string LabelName(int label, std::mt19937& rng, bool mixed, std::mt19937& shape) {
    std::string text = CanonicalLabel(label);
    const unsigned roll = rng() % 20;
    if (mixed && roll < 4) {
        for (auto& c : text) {
            if (shape() % 2)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            else
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    }
    switch (roll) {
        case 0:
            for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            break;
        case 1:
            for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            break;
        default:
            break;
    }
    return text;
}

std::string Sentence(std::mt19937& rng) {
    const int words = 6 + static_cast<int>(rng() % 9);
    std::string text;
    for (int w = 0; w < words; ++w) {
        if (w > 0) text += ' ';
        text += kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    }
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text + '.';
}

// A labelled file's document with `entries` entries.
std::string LabelledFile(int f, int entries, const Options& o, std::mt19937& rng,
                         std::mt19937& shape, TLabelDraw& draw) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mijnlabels aantal=\"" +
                      std::to_string(entries) +
                      "\" datum=\"12-06-2024\">\n  <algemeen>\n    <bewerker>annotator " +
                      std::to_string(f % 7) + "</bewerker>\n  </algemeen>\n";
    long long time = 0;
    int row = 1;
    for (int e = 0; e < entries; ++e) {
        time += 500 + rng() % 20000;
        const long long end = time + 800 + rng() % 6000;
        const int rows = 1 + static_cast<int>(rng() % 3);
        xml += "  <mijnlabel starttijd=\"" + std::to_string(time) + "\" eindtijd=\"" +
               std::to_string(end) + "\" startrij=\"" + std::to_string(row) + "\" eindrij=\"" +
               std::to_string(row + rows - 1) + "\">\n    <naam>" +
               LabelName(draw.Pick(rng()), rng, o.mixedNames, shape) +
               "</naam>\n    <beschrijving>segment " + std::to_string(e + 1) +
               "</beschrijving>\n    <tekst>" + Sentence(rng) +
               "</tekst>\n    <datum>12-06-2024</datum>\n  </mijnlabel>\n";
        row += rows;
        time = end;
    }
    return xml + "</mijnlabels>\n";
}

// Entries in file f: `entries`, or with skewed sizes a share of it drawn from `shape`.
int EntriesOf(const Options& o, std::mt19937& shape) {
    if (!o.skewedSizes) return o.entries;
    if (shape() % 50 == 0) return o.entries * 10;
    const double factor = 0.4 + static_cast<double>(shape() % 1201) / 1000.0;
    return static_cast<int>(o.entries * factor + 0.5);
}

std::string FileName(int f, const Options& o, std::mt19937& shape) {
    static const char* const kSuffixes[] = {"_labels.xml", "_LABELS.XML", "_Labels.Xml",
                                            "_labels.XML"};
    char name[32];
    std::snprintf(name, sizeof name, "file%06d", f);
    const char* suffix = kSuffixes[0];
    if (o.mixedNames && shape() % 3 == 0) suffix = kSuffixes[1 + shape() % 3];
    return name + std::string(suffix);
}

// A file that is not a labelled file, and what it holds: near misses of the name rule hold a
// labelled file's content, so a search that wrongly read them would find more.
std::pair<std::string, std::string> OtherFile(int n, std::mt19937& rng, const Options& o) {
    TLabelDraw draw(o);  // their labels are no hits: counted apart
    char number[16];
    std::snprintf(number, sizeof number, "%06d", n);
    switch (rng() % 5) {
        case 0:
            return {std::string("file") + number + "_labels.xml.bak",
                    LabelledFile(n, 10, o, rng, rng, draw)};
        case 1:
            return {std::string("file") + number + "-labels.xml",
                    LabelledFile(n, 10, o, rng, rng, draw)};
        case 2:
            return {std::string("file") + number + "_labels.xmlx",
                    LabelledFile(n, 10, o, rng, rng, draw)};
        default:
            return {std::string("notes") + number + ".xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notities>\n  <notitie>" +
                        Sentence(rng) + "</notitie>\n</notities>\n"};
    }
}

// The catalogue; with planted faults, the extra labels of PlantedFaults.h follow the generated
// ones, and the rows that name catalogue faults go into `manifest`. `uses` counts each generated
// label's entries in the files that load.
std::string Catalogue(const Options& o, const std::vector<long long>& uses,
                      std::vector<corpus::TPlanted>& manifest) {
    static const char* const kStatus[] = {"actief", "actief", "voorstel", "vervallen"};
    static const char* const kProposers[] = {"Zoë de Vries", "Jan Jansen",  "Aïcha Bakker",
                                             "Piet Smit",    "Ørjan Løvås", "annotator 3"};
    std::mt19937 rng(o.seed * 31u + 7u);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<labels datum=\"12-06-2024\" aantal=\"" +
        std::to_string(
            o.labels +
            (o.plantFaults ? static_cast<int>(std::size(corpus::kPlantedCatalogueLabels)) : 0)) +
        "\">\n  <algemeen>\n    <auteur>gen_corpus</auteur>\n    <beschrijving>Catalogue of a "
        "generated corpus</beschrijving>\n  </algemeen>\n";
    std::vector<int> lines;  // of each generated label
    for (int l = 0; l < o.labels; ++l) {
        lines.push_back(corpus::planting::LineAt(xml, xml.size()));
        char date[16];
        std::snprintf(date, sizeof date, "%02u-%02u-2024", 1 + static_cast<unsigned>(rng() % 28),
                      1 + static_cast<unsigned>(rng() % 12));
        xml += std::string("  <label aangepast=\"") + date + "\" status=\"" + kStatus[rng() % 4] +
               "\">\n    <naam>" + CanonicalLabel(l) + "</naam>\n    <beschrijving>" +
               Sentence(rng) + "</beschrijving>\n    <indiener datum=\"" + date + "\">" +
               kProposers[rng() % (sizeof kProposers / sizeof kProposers[0])] +
               "</indiener>\n  </label>\n";
    }
    if (!o.plantFaults) return xml + "</labels>\n";

    const std::string file = fs::absolute(o.catalogue).lexically_normal().string();
    const auto row = [&](int entry, const char* kind, const std::string& label, const char* near,
                         const char* detail) {
        manifest.push_back(
            {file, entry, corpus::planting::LineAt(xml, xml.size()), kind, label, near, detail});
    };
    for (int l = 0; l < o.labels; ++l) {
        if (uses[static_cast<std::size_t>(l)] == 0) {
            manifest.push_back({file, l + 1, lines[static_cast<std::size_t>(l)], "catalogue-unused",
                                CanonicalLabel(l), "", "no entry in a file that loads carries it"});
        }
    }
    int entry = o.labels;
    for (const char* name : corpus::kPlantedCatalogueLabels) {
        const std::string label = name;
        ++entry;
        if (label == "Silence") {
            row(entry, "catalogue-unused", label, "", "no entry carries it");
        } else if (label == "APPLAUSE") {
            row(entry, "catalogue-duplicate", label, "Applause",
                "equal to the label before it under the label comparison");
        } else if (label.empty()) {
            row(entry, "catalogue-empty-name", label, "", "an empty naam");
        }
        xml += "  <label aangepast=\"12-06-2024\" status=\"actief\">\n    <naam>" + label +
               "</naam>\n    <beschrijving>Planted beside the generated labels</beschrijving>\n"
               "    <indiener datum=\"12-06-2024\">gen_corpus</indiener>\n  </label>\n";
    }
    return xml + "</labels>\n";
}

bool Write(const fs::path& path, const std::string& text) {
    // A FIFO, link or file of mode 000 planted here before is replaced, not written through.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() != fs::file_type::not_found &&
        (status.type() != fs::file_type::regular ||
         (status.permissions() & fs::perms::owner_write) == fs::perms::none)) {
        fs::remove(path, ec);
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// "uniform", "zipf", "zipf:S", "one" or "one:P".
bool ParseLabels(const std::string& value, Options& o) {
    const std::size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    const char* number = colon == std::string::npos ? nullptr : value.c_str() + colon + 1;
    char* end = nullptr;
    const double parsed = number ? std::strtod(number, &end) : 0;
    if (number && (end == number || *end != '\0')) return false;
    if (name == "uniform" && !number) {
        o.labelShape = Options::Labels::kUniform;
    } else if (name == "zipf") {
        o.labelShape = Options::Labels::kZipf;
        if (number) o.zipfExponent = parsed;
        if (!(o.zipfExponent > 0)) return false;
    } else if (name == "one") {
        o.labelShape = Options::Labels::kOne;
        if (number) o.onePercent = parsed;
        if (!(o.onePercent >= 0 && o.onePercent <= 100)) return false;
    } else {
        return false;
    }
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    std::vector<const char*> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sizes" && hasValue && std::strcmp(argv[i + 1], "skewed") == 0) {
            o.skewedSizes = true;
            ++i;
        } else if (arg == "--tree" && hasValue && std::strcmp(argv[i + 1], "deep") == 0) {
            o.deepTree = true;
            ++i;
        } else if (arg == "--names" && hasValue && std::strcmp(argv[i + 1], "mixed") == 0) {
            o.mixedNames = true;
            ++i;
        } else if (arg == "--other-xml" && hasValue) {
            o.otherPercent = std::atoi(argv[++i]);
        } else if (arg == "--labels" && hasValue) {
            if (!ParseLabels(argv[++i], o)) return false;
        } else if (arg == "--plant-faults") {
            o.plantFaults = true;
        } else if (arg == "--plant-copies" && hasValue) {
            o.plantCopies = std::atoi(argv[++i]);
        } else if (arg == "--manifest" && hasValue) {
            o.manifest = argv[++i];
        } else if (arg == "--catalogue" && hasValue) {
            o.catalogue = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            positional.push_back(argv[i]);
        }
    }
    if (positional.empty() || positional.size() > 5) return false;
    o.folder = positional[0];
    if (positional.size() > 1) o.files = std::atoi(positional[1]);
    if (positional.size() > 2) o.entries = std::atoi(positional[2]);
    if (positional.size() > 3) o.labels = std::atoi(positional[3]);
    if (positional.size() > 4) o.seed = static_cast<unsigned>(std::atoi(positional[4]));
    if (o.catalogue.empty()) {
        fs::path folder = o.folder.lexically_normal();
        if (!folder.has_filename()) folder = folder.parent_path();
        o.catalogue = folder.parent_path() / "catalogue.xml";
    }
    if (o.manifest.empty()) {
        fs::path folder = o.folder.lexically_normal();
        if (!folder.has_filename()) folder = folder.parent_path();
        o.manifest = folder.parent_path() / "planted.tsv";
    }
    return true;
}

// The most and least used labels, so that a corpus's shape can be seen at once.
void PrintLabelUses(const std::vector<long long>& uses) {
    long long total = 0;
    for (const long long n : uses) total += n;
    if (total == 0) return;
    std::vector<int> order(uses.size());
    for (std::size_t l = 0; l < order.size(); ++l) order[l] = static_cast<int>(l);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return uses[a] > uses[b]; });
    std::printf("hits per label:");
    for (std::size_t i = 0; i < order.size() && i < 3; ++i) {
        std::printf(" %s %lld (%.1f%%),", CanonicalLabel(order[i]).c_str(), uses[order[i]],
                    100.0 * uses[order[i]] / total);
    }
    const int last = order.back();
    std::printf(" ... fewest %s %lld; %lld entries\n", CanonicalLabel(last).c_str(), uses[last],
                total);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!Parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s <folder> [files=10000] [entries=100] [labels=50] [seed=1]\n"
                     "       [--sizes skewed] [--tree deep] [--names mixed] [--other-xml P]\n"
                     "       [--labels uniform|zipf[:S]|one[:P]] [--catalogue PATH]\n"
                     "       [--plant-faults [--plant-copies N] [--manifest PATH]]\n",
                     argv[0]);
        return 2;
    }
    if (o.files < 0 || o.entries < 0 || o.labels <= 0 || o.otherPercent < 0 ||
        o.otherPercent >= 100 || o.plantCopies <= 0) {
        std::fprintf(stderr, "counts must be positive, and --other-xml below 100\n");
        return 2;
    }
    // Each planted case takes a file of its own, the files spread evenly over the corpus.
    const std::vector<corpus::planting::TCase> cases =
        o.plantFaults ? corpus::planting::Cases(CanonicalLabel(std::min(7, o.labels - 1)))
                      : std::vector<corpus::planting::TCase>();
    const long long planted = static_cast<long long>(cases.size()) * o.plantCopies;
    if (planted > o.files) {
        std::fprintf(stderr, "%lld planted cases need as many labelled files; give at least %lld\n",
                     planted, planted);
        return 2;
    }
    std::vector<int> caseOfFile(static_cast<std::size_t>(o.files), -1);
    for (long long slot = 0; slot < planted; ++slot) {
        caseOfFile[static_cast<std::size_t>((2 * slot + 1) * o.files / (2 * planted))] =
            static_cast<int>(slot % static_cast<long long>(cases.size()));
    }
    std::vector<corpus::TPlanted> manifest;

    // The shapes draw from generators of their own, so that the entries stay those of the
    // plain corpus.
    std::mt19937 rng(o.seed);
    std::mt19937 shape(o.seed + 1000u);
    std::mt19937 other(o.seed + 2000u);
    TLabelDraw draw(o);
    corpus::TreePlan plan;
    if (o.deepTree) plan = corpus::PlanDeepTree(static_cast<std::size_t>(o.files), o.seed);
    std::vector<fs::path> folderOf;  // each labelled file's folder
    folderOf.reserve(static_cast<std::size_t>(o.files));

    std::uintmax_t bytes = 0;
    int fewest = o.files > 0 ? -1 : 0;
    int most = 0;
    for (int f = 0; f < o.files; ++f) {
        fs::path dir;
        if (o.deepTree) {
            dir = o.folder / plan.folders[plan.fileFolder[static_cast<std::size_t>(f)]];
        } else {
            char sub[16];
            std::snprintf(sub, sizeof sub, "%04d", f / 100);
            dir = o.folder / sub;
        }
        fs::create_directories(dir);
        folderOf.push_back(dir);
        const int entries = EntriesOf(o, shape);
        fewest = fewest < 0 ? entries : std::min(fewest, entries);
        most = std::max(most, entries);
        const int plant = caseOfFile[static_cast<std::size_t>(f)];
        const std::vector<long long> usesBefore =
            plant >= 0 ? draw.Uses() : std::vector<long long>();
        const std::string xml = LabelledFile(f, entries, o, rng, shape, draw);
        const fs::path path = dir / FileName(f, o, shape);
        if (plant < 0) {
            if (!Write(path, xml)) return 1;
        } else {
            const corpus::planting::TCase& c = cases[static_cast<std::size_t>(plant)];
            if (c.file != corpus::planting::FileFault::kNone) draw.Forget(usesBefore);
            if (!corpus::PlantCase(c, path, xml, Write, manifest)) {
                std::fprintf(stderr, "cannot plant a fault at %s\n", path.string().c_str());
                return 1;
            }
        }
        bytes += xml.size();
    }

    const int others = o.files > 0 ? static_cast<int>(static_cast<long long>(o.files) *
                                                      o.otherPercent / (100 - o.otherPercent))
                                   : 0;
    std::uintmax_t otherBytes = 0;
    for (int n = 0; n < others; ++n) {
        const fs::path& dir = folderOf[other() % folderOf.size()];
        const auto [name, xml] = OtherFile(n, other, o);
        if (!Write(dir / name, xml)) return 1;
        otherBytes += xml.size();
    }

    const std::string catalogue = Catalogue(o, draw.Uses(), manifest);
    if (!o.catalogue.parent_path().empty()) fs::create_directories(o.catalogue.parent_path());
    if (!Write(o.catalogue, catalogue)) return 1;

    std::printf("%d labelled files of %d to %d entries over %d labels, %.1f MB, in %s\n", o.files,
                fewest, most, o.labels, static_cast<double>(bytes) / 1e6,
                o.folder.string().c_str());
    if (others > 0) {
        std::printf("%d other XML files (not labelled files), %.1f MB, beside them\n", others,
                    static_cast<double>(otherBytes) / 1e6);
    }
    if (o.labelShape != Options::Labels::kUniform) PrintLabelUses(draw.Uses());
    std::printf(
        "catalogue of %d labels, %zu bytes: %s\n",
        o.labels +
            (o.plantFaults ? static_cast<int>(std::size(corpus::kPlantedCatalogueLabels)) : 0),
        catalogue.size(), o.catalogue.string().c_str());
    if (o.plantFaults) {
        if (!corpus::WriteManifest(o.manifest, manifest)) {
            std::fprintf(stderr, "cannot write %s\n", o.manifest.string().c_str());
            return 1;
        }
        std::printf("planted %lld cases in %lld labelled files and %zu in the catalogue: %s\n",
                    planted, planted, manifest.size() - static_cast<std::size_t>(planted),
                    o.manifest.string().c_str());
        if (::geteuid() == 0) {
            std::printf("running as root: the files of mode 000 can still be read by root\n");
        }
    }
    return 0;
}
