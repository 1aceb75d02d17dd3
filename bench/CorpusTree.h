#pragma once
// The shape of a deep, uneven folder tree as real annotation projects grow one: chains of
// nested folders with long names in many scripts, some folders holding hundreds of files and
// many holding a few or none. Shared by the corpus generator and the discovery benchmark so
// that both make the same trees.

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace corpus {

// Folders (relative paths, parents before children, "" the top) and the folder of each file.
struct TreePlan {
    std::vector<std::string> folders;
    std::vector<std::size_t> fileFolder;  // one entry per file, an index into `folders`
};

namespace detail {

// Words that exercise the comparison: accents, other scripts, blanks and punctuation that sort
// before or after the path delimiter.
inline const char* const kFolderWords[] = {
    "Opname",
    "Aflevering",
    "Seizoen",
    "Interview",
    "Ondertiteling",
    "définitif",
    "résumé",
    "naïve",
    "Zürich",
    "Ærøskøbing",
    "Łódź",
    "São Paulo",
    "Ελλάδα",
    "Москва",
    "東京",
    "インタビュー",
    "Straße",
    "İstanbul",
    "Árvíztűrő",
    "Ñandú",
    "œuvre",
    "Crème",
    "bijlagen",
    "ruwe-data",
    "eindversie",
    "concept",
    "2019",
    "2020-03",
    "v2",
    "A",
    "b",
    "ZZ",
    "archief",
    "Camera 1",
};

inline const char* const kSeparators[] = {" ",  " ", "_", "-",  " - ", " — ",
                                          ", ", ".", "+", " (", ") "};

// A folder name of about 15 to 60 bytes, unique among its siblings through `serial`.
inline std::string FolderName(std::mt19937& rng, std::size_t serial) {
    const int words = 2 + static_cast<int>(rng() % 4);
    std::string name;
    for (int w = 0; w < words; ++w) {
        if (w > 0) name += kSeparators[rng() % (sizeof kSeparators / sizeof kSeparators[0])];
        name += kFolderWords[rng() % (sizeof kFolderWords / sizeof kFolderWords[0])];
    }
    char number[24];
    std::snprintf(number, sizeof number, " %04zu", serial);
    return name + number;
}

// Files in one folder: a quarter hold none, most a few, some tens, a few hundreds.
inline std::size_t FolderFileCount(std::mt19937& rng) {
    const unsigned roll = rng() % 100;
    if (roll < 25) return 0;
    if (roll < 70) return 1 + rng() % 10;
    if (roll < 95) return 10 + rng() % 50;
    return 60 + rng() % 340;
}

}  // namespace detail

constexpr int kMaxDepth = 10;

// Plans a deep tree that holds `files` files, the same for the same seed.
inline TreePlan PlanDeepTree(std::size_t files, unsigned seed) {
    std::mt19937 rng(seed);
    TreePlan plan;
    std::vector<int> depth;
    plan.folders.push_back("");
    depth.push_back(0);
    plan.fileFolder.reserve(files);
    while (plan.fileFolder.size() < files) {
        // Mostly go one deeper below the folder made last, else branch off anywhere.
        std::size_t parent = plan.folders.size() - 1;
        if (rng() % 100 >= 55 || depth[parent] >= kMaxDepth) {
            do {
                parent = rng() % plan.folders.size();
            } while (depth[parent] >= kMaxDepth);
        }
        const std::string& base = plan.folders[parent];
        std::string folder = detail::FolderName(rng, plan.folders.size());
        plan.folders.push_back(base.empty() ? folder : base + "/" + folder);
        depth.push_back(depth[parent] + 1);
        std::size_t count = detail::FolderFileCount(rng);
        if (count > files - plan.fileFolder.size()) count = files - plan.fileFolder.size();
        plan.fileFolder.insert(plan.fileFolder.end(), count, plan.folders.size() - 1);
    }
    return plan;
}

}  // namespace corpus
