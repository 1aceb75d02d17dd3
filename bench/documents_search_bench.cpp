// Compares loading labelled files through the bindings and walking every entry's name with a bare
// read and parse of the same files. Usage: documents_search_bench [files] [entries per file]

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "documents/XML_mijn_labels.h"

namespace {

using Clock = std::chrono::steady_clock;

// Output depends only on the two arguments, so a rerun parses the same bytes. The seed shifts the
// cycle of 97 names: entry 96 of file 3 gets (96 + 3) % 97 = 2, "label2". No name is empty, which
// lets both walks count every entry.
std::string MakeFile(int entries, int seed) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mijnlabels aantal=\"" +
                      std::to_string(entries) + "\" datum=\"01-01-2024\">\n";
    xml += "  <algemeen><bewerker>bench</bewerker></algemeen>\n";
    for (int i = 0; i < entries; ++i) {
        xml += "  <mijnlabel starttijd=\"00:00:" + std::to_string(i % 60) + "\" eindtijd=\"" +
               std::to_string(i * 7) + "\" startrij=\"" + std::to_string(i) + "\" eindrij=\"" +
               std::to_string(i + 1) + "\">\n    <naam>label" + std::to_string((i + seed) % 97) +
               "</naam>\n    <beschrijving>b</beschrijving>\n    <tekst>Some labelled text " +
               std::to_string(i) + "</tekst>\n    <datum>02-02-2024</datum>\n  </mijnlabel>\n";
    }
    xml += "</mijnlabels>\n";
    return xml;
}

// Opening at the end makes tellg give the size, so the buffer is allocated once and filled by one
// read; path must name a readable file.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Sets the floor: the count restarts at zero on each call, so repeated rounds don't add up.
double Bare(const std::vector<std::string>& paths, long& entries) {
    const auto start = Clock::now();
    entries = 0;
    for (const std::string& path : paths) {
        const std::string bytes = ReadAll(path);
        // Declared inside the loop so that freeing each tree falls within the measured time.
        pugi::xml_document doc;
        doc.load_buffer(bytes.data(), bytes.size());
        for (pugi::xml_node n = doc.document_element().child("mijnlabel"); n;
             n = n.next_sibling("mijnlabel")) {
            // pugixml returns an empty string, not null, for a missing naam, so indexing its first
            // character is valid and adds 0.
            entries += n.child("naam").text().get()[0] != 0;
        }
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Must count by the same rule as Bare, non-empty names only, or main's comparison of the totals
// fails.
double Bound(const std::vector<std::string>& paths, long& entries) {
    const auto start = Clock::now();
    entries = 0;
    for (const std::string& path : paths) {
        const auto root = gleanor::xml::mijn_labels::LoadMijnlabels(path);
        const int count = root->Mijnlabel()->Count();
        for (int i = 0; i < count; ++i) entries += !root->Mijnlabel()->Items(i)->Naam().empty();
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int perFile = argc > 2 ? std::atoi(argv[2]) : 100;
    QTemporaryDir dir;
    std::vector<std::string> paths;
    for (int f = 0; f < files; ++f) {
        paths.push_back(dir.path().toStdString() + "/f" + std::to_string(f) + "_labels.xml");
        // The temporary stream closes at the end of this statement, so each file is complete
        // before any timed read.
        std::ofstream(paths.back(), std::ios::binary) << MakeFile(perFile, f);
    }
    double bare = 1e9, bound = 1e9;
    long bareEntries = 0, boundEntries = 0;
    // Keeping each side's fastest round discards slow ones, such as a first round that reads from
    // a cold cache.
    for (int round = 0; round < 3; ++round) {
        bare = std::min(bare, Bare(paths, bareEntries));
        bound = std::min(bound, Bound(paths, boundEntries));
    }
    // A ratio of 3.00 means, say, 0.9 s through the bindings against 0.3 s bare.
    std::printf(
        "%d files, %ld entries\nbare read+parse+walk: %.3f s\nbindings: %.3f s\nratio: %.2f\n",
        files, boundEntries, bare, bound, bound / bare);
    // Differing counts mean the two sides did different work, so the exit code marks the ratio as
    // void.
    return bareEntries == boundEntries ? 0 : 1;
}
