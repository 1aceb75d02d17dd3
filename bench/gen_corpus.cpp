// Writes a corpus of labelled files for the search benchmarks:
//   gen_corpus <folder> [files=10000] [entries=100] [labels=50] [seed=1]
// Files go into sub-folders of 100, named like 0042/file004217_labels.xml. Entry names are
// "Label NN" (NN < labels), one in ten written in another letter case.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

const char* const kWords[] = {
    "de",     "het",    "een",    "en",    "van",    "ik",   "je",   "dat",   "die",    "in",
    "niet",   "is",     "op",     "te",    "wat",    "zijn", "er",   "maar",  "met",    "voor",
    "hij",    "als",    "ze",     "naar",  "heb",    "kan",  "nog",  "goed",  "hier",   "weet",
    "zou",    "ja",     "nee",    "dan",   "door",   "over", "huis", "water", "morgen", "vandaag",
    "muziek", "stilte", "regen",  "zomer", "winter", "stad", "kind", "tafel", "lamp",   "straat",
    "fiets",  "trein",  "vriend", "werk",  "school", "boek", "film", "scene", "camera", "licht",
    "geluid", "stem",   "lied",   "dans"};

std::string LabelName(int label, std::mt19937& rng) {
    char name[32];
    std::snprintf(name, sizeof name, "Label %02d", label);
    std::string text = name;
    switch (rng() % 20) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s <folder> [files=10000] [entries=100] [labels=50] [seed=1]\n",
                     argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int files = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int entries = argc > 3 ? std::atoi(argv[3]) : 100;
    const int labels = argc > 4 ? std::atoi(argv[4]) : 50;
    const unsigned seed = argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1u;
    if (files < 0 || entries < 0 || labels <= 0) {
        std::fprintf(stderr, "counts must be positive\n");
        return 2;
    }

    std::mt19937 rng(seed);
    std::uintmax_t bytes = 0;
    for (int f = 0; f < files; ++f) {
        char sub[16];
        char name[32];
        std::snprintf(sub, sizeof sub, "%04d", f / 100);
        std::snprintf(name, sizeof name, "file%06d_labels.xml", f);
        const auto dir = folder / sub;
        std::filesystem::create_directories(dir);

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
                   LabelName(static_cast<int>(rng() % labels), rng) +
                   "</naam>\n    <beschrijving>segment " + std::to_string(e + 1) +
                   "</beschrijving>\n    <tekst>" + Sentence(rng) +
                   "</tekst>\n    <datum>12-06-2024</datum>\n  </mijnlabel>\n";
            row += rows;
            time = end;
        }
        xml += "</mijnlabels>\n";
        std::ofstream out(dir / name, std::ios::binary);
        out << xml;
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).string().c_str());
            return 1;
        }
        bytes += xml.size();
    }
    std::printf("%d files of %d entries over %d labels, %.1f MB, in %s\n", files, entries, labels,
                static_cast<double>(bytes) / 1e6, folder.string().c_str());
    return 0;
}
