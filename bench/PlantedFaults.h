#pragma once
// Faults of every kind a check of the labelling must find, planted by the corpus generator into
// chosen labelled files and the catalogue, and a manifest of what went where. Beside the faults
// go controls: entries that look odd but are sound (a label in other letter case, a decomposed
// accent, hexadecimal times, spans that only touch), where a check must find nothing.
//
// An entry fault is one or two extra entries put in after a file's second entry; a file fault
// replaces the file (or what it holds). Each planted case takes a file of its own, spread evenly
// over the corpus; the rest of the corpus is exactly the plain one.

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corpus {

// Labels the catalogue gains when faults are planted, after the generated ones.
// "Applause" and "APPLAUSE" are one label under the label comparison; "Silence" is never used;
// the empty name is a fault of its own.
inline const char* const kPlantedCatalogueLabels[] = {"Laughter", "Music",   "Café", "Applause",
                                                      "APPLAUSE", "Silence", ""};

// One row of the manifest.
struct TPlanted {
    std::string file;   // the labelled file or the catalogue, an absolute path
    int entry = 0;      // 1-based position of the entry (`mijnlabel` or catalogue `label`); 0: none
    int line = 0;       // line of that entry's start tag, or of the fault in the file; 0: none
    std::string kind;   // what a check must report, or "control" where it must report nothing
    std::string label;  // the entry's `naam` as planted (exact bytes; may end in a blank)
    std::string near;   // the catalogue label it is a near miss of, if any
    std::string detail;
};

namespace planting {

// An entry as planted: a missing value is left out of the element altogether.
struct TEntry {
    std::optional<std::string> naam = std::string("Music");
    std::optional<std::string> starttijd = std::string("90000000");
    std::optional<std::string> eindtijd = std::string("90001000");
    std::optional<std::string> startrij = std::string("9001");
    std::optional<std::string> eindrij = std::string("9002");
    std::string tekst = "Planted entry.";
};

inline std::string EntryXml(const TEntry& e) {
    std::string xml = "  <mijnlabel";
    const auto attribute = [&xml](const char* name, const std::optional<std::string>& value) {
        if (value) xml += std::string(" ") + name + "=\"" + *value + "\"";
    };
    attribute("starttijd", e.starttijd);
    attribute("eindtijd", e.eindtijd);
    attribute("startrij", e.startrij);
    attribute("eindrij", e.eindrij);
    xml += ">\n";
    if (e.naam) xml += "    <naam>" + *e.naam + "</naam>\n";
    xml += "    <beschrijving>planted</beschrijving>\n    <tekst>" + e.tekst +
           "</tekst>\n    <datum>12-06-2024</datum>\n  </mijnlabel>\n";
    return xml;
}

enum class FileFault { kNone, kUnreadable, kDanglingLink, kFifo, kCut, kBadEndTag, kEmpty, kRoot };

// One planted case: extra entries (the first row of the manifest names the first of them), or a
// fault of the whole file.
struct TCase {
    std::string kind;
    std::string label;
    std::string near;
    std::string detail;
    std::vector<TEntry> entries;
    FileFault file = FileFault::kNone;
};

inline TEntry Named(const std::string& naam) {
    TEntry e;
    e.naam = naam;
    return e;
}

inline TEntry Span(const std::string& naam, const char* start, const char* end, const char* row) {
    TEntry e = Named(naam);
    e.starttijd = start;
    e.eindtijd = end;
    e.startrij = row;
    e.eindrij = row;
    return e;
}

// The cases, near misses built on `generated`, a label of the generated catalogue ("Label 07").
inline std::vector<TCase> Cases(const std::string& generated) {
    std::vector<TCase> cases;
    const auto unknown = [&](const std::string& naam, const std::string& near, const char* detail) {
        cases.push_back({"unknown-label", naam, near, detail, {Named(naam)}});
    };
    unknown("Laughter ", "Laughter", "a trailing blank");
    unknown(" Laughter", "Laughter", "a leading blank");
    unknown("laugther", "Laughter", "two letters swapped");
    unknown("Läughter", "Laughter", "a diacritic added");
    unknown("Cafe", "Café", "the diacritic left off");
    std::string variant = generated;
    const std::size_t blank = variant.find(' ');
    if (blank != std::string::npos) {
        unknown(variant.substr(0, blank) + variant.substr(blank + 1), generated.c_str(),
                "the blank left out");
        variant[blank] = '-';
        unknown(variant, generated.c_str(), "a hyphen for the blank");
    }
    if (generated.size() >= 5) {
        variant = generated;
        std::swap(variant[3], variant[4]);
        unknown(variant, generated.c_str(), "two letters swapped");
    }
    unknown("muziek", "", "the Dutch word for the catalogue's Music: no near miss");
    unknown("Gibberish", "", "like no catalogue label");

    const auto entry = [&](const char* kind, const std::string& label, const char* detail,
                           TEntry e) {
        cases.push_back({kind, label, "", detail, {e}});
    };
    entry("empty-label", "", "empty naam element", Named(""));
    TEntry noName;
    noName.naam.reset();
    entry("empty-label", "", "no naam element", noName);

    TEntry rows;
    rows.startrij.reset();
    entry("rows", "Music", "startrij missing", rows);
    rows = TEntry();
    rows.eindrij = "";
    entry("rows", "Music", "eindrij empty", rows);
    rows = TEntry();
    rows.startrij = "zes";
    entry("rows", "Music", "startrij not a number: zes", rows);
    rows = TEntry();
    rows.eindrij = "2147483648";
    entry("rows", "Music", "eindrij beyond 32 bits: 2147483648", rows);
    rows = TEntry();
    rows.startrij = "-2147483649";
    rows.eindrij = "12";
    entry("rows", "Music", "startrij beyond 32 bits: -2147483649", rows);
    rows = TEntry();
    rows.startrij = "9";
    rows.eindrij = "3";
    entry("rows", "Music", "start row 9 after end row 3", rows);

    TEntry times;
    times.starttijd.reset();
    entry("times", "Music", "starttijd missing", times);
    times = TEntry();
    times.eindtijd = "";
    entry("times", "Music", "eindtijd empty", times);
    times = TEntry();
    times.starttijd = "00:00:04";
    times.eindtijd = "00:00:06";
    entry("times", "Music", "clock times 00:00:04 to 00:00:06", times);
    times = TEntry();
    times.starttijd = "1500.5";
    entry("times", "Music", "starttijd a fraction: 1500.5", times);
    times = TEntry();
    times.starttijd = "5000";
    times.eindtijd = "4000";
    entry("times", "Music", "start time 5000 after end time 4000", times);

    cases.push_back(
        {"overlap",
         "Laughter",
         "",
         "1000-3000 and, in the next entry, 2000-4000",
         {Span("Laughter", "1000", "3000", "9001"), Span("Laughter", "2000", "4000", "9002")}});
    cases.push_back(
        {"duplicate",
         "Laughter",
         "",
         "the next entry has the same label, rows and times (the two also overlap)",
         {Span("Laughter", "1000", "3000", "9001"), Span("Laughter", "1000", "3000", "9001")}});

    const auto control = [&](const std::string& label, const char* detail,
                             std::vector<TEntry> entries) {
        cases.push_back({"control", label, "", detail, std::move(entries)});
    };
    control("LAUGHTER", "the catalogue's Laughter in other letter case", {Named("LAUGHTER")});
    control("music", "the catalogue's Music in other letter case", {Named("music")});
    control("CAFÉ", "the catalogue's Café in other letter case", {Named("CAFÉ")});
    control("Cafe\xCC\x81", "the catalogue's Café with the accent as a combining character",
            {Named("Cafe\xCC\x81")});
    control("applause", "equals the catalogue's Applause and APPLAUSE", {Named("applause")});
    TEntry hex;
    hex.starttijd = "$10";
    hex.eindtijd = "0x20";
    control("Music", "hexadecimal times $10 to 0x20, which the export takes", {hex});
    control("Laughter", "1000-2000 and, in the next entry, 2000-3000: spans that only touch",
            {Span("Laughter", "1000", "2000", "9001"), Span("Laughter", "2000", "3000", "9002")});
    control("Laughter", "1000-3000 overlapping Music 2000-4000 in the next entry: other labels",
            {Span("Laughter", "1000", "3000", "9001"), Span("Music", "2000", "4000", "9002")});

    const auto file = [&](const char* kind, FileFault fault, const char* detail) {
        cases.push_back({kind, "", "", detail, {}, fault});
    };
    file("unreadable", FileFault::kUnreadable,
         "mode 000 (still readable to root, who ignores file modes)");
    file("unreadable", FileFault::kDanglingLink, "a link to a file that is not there");
    file("not-regular", FileFault::kFifo, "a FIFO (named pipe): opening it to read may block");
    file("not-well-formed", FileFault::kCut, "the file ends in the middle of an entry");
    file("not-well-formed", FileFault::kBadEndTag, "</tekts> closes <tekst>");
    file("not-well-formed", FileFault::kEmpty, "an empty file");
    file("not-a-labelled-file", FileFault::kRoot, "root element MijnLabels, not mijnlabels");
    return cases;
}

inline int LineAt(const std::string& text, std::size_t pos) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + pos, '\n'));
}

// Where the extra entries go: after the second entry (or the first, or before any).
inline std::size_t InsertionPoint(const std::string& xml, int& entriesBefore) {
    std::size_t at = xml.find("</algemeen>\n");
    at = at == std::string::npos ? 0 : at + 12;
    entriesBefore = 0;
    for (; entriesBefore < 2; ++entriesBefore) {
        const std::size_t end = xml.find("</mijnlabel>\n", at);
        if (end == std::string::npos) break;
        at = end + 13;
    }
    return at;
}

// Removes whatever is at `path` (a FIFO, a link, a file nobody may write) before a new file is
// written there.
inline void Clear(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

}  // namespace planting

// Plants `c` into the labelled file at `path` whose plain content is `xml`: writes the file (or
// what takes its place) and appends the manifest's rows. False when writing failed.
template <class TWrite>
bool PlantCase(const planting::TCase& c, const std::filesystem::path& path, std::string xml,
               TWrite&& write, std::vector<TPlanted>& manifest) {
    using namespace planting;
    const std::string file = std::filesystem::absolute(path).lexically_normal().string();
    TPlanted row{file, 0, 0, c.kind, c.label, c.near, c.detail};
    Clear(path);
    switch (c.file) {
        case FileFault::kNone: {
            int before = 0;
            std::size_t at = InsertionPoint(xml, before);
            row.entry = before + 1;
            row.line = LineAt(xml, at);
            std::string extra;
            for (const TEntry& e : c.entries) extra += EntryXml(e);
            xml.insert(at, extra);
            manifest.push_back(row);
            return write(path, xml);
        }
        case FileFault::kUnreadable:
            manifest.push_back(row);
            return write(path, xml) && ::chmod(path.c_str(), 0) == 0;
        case FileFault::kDanglingLink: {
            std::error_code ec;
            std::filesystem::create_symlink(path.filename().string() + ".gone", path, ec);
            manifest.push_back(row);
            return !ec;
        }
        case FileFault::kFifo:
            manifest.push_back(row);
            return ::mkfifo(path.c_str(), 0644) == 0;
        case FileFault::kCut: {
            // In the middle of the text of the entry halfway through the file.
            std::size_t at = xml.find("<tekst>", xml.size() / 2);
            at = at == std::string::npos ? xml.size() / 2 : at + 10;
            row.line = LineAt(xml, at);
            manifest.push_back(row);
            return write(path, xml.substr(0, at));
        }
        case FileFault::kBadEndTag: {
            int before = 0;
            const std::size_t at = xml.find("</tekst>", InsertionPoint(xml, before));
            if (at != std::string::npos) {
                xml.replace(at, 8, "</tekts>");
                row.line = LineAt(xml, at);
            }
            manifest.push_back(row);
            return write(path, xml);
        }
        case FileFault::kEmpty:
            manifest.push_back(row);
            return write(path, std::string());
        case FileFault::kRoot: {
            const std::size_t open = xml.find("<mijnlabels");
            if (open != std::string::npos) {
                xml.replace(open, 11, "<MijnLabels");
                row.line = LineAt(xml, open);
            }
            const std::size_t close = xml.rfind("</mijnlabels>");
            if (close != std::string::npos) xml.replace(close, 13, "</MijnLabels>");
            manifest.push_back(row);
            return write(path, xml);
        }
    }
    return false;
}

// The manifest as a tab-separated file with a header line; no value holds a tab or line break.
inline bool WriteManifest(const std::filesystem::path& path, const std::vector<TPlanted>& rows) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::fprintf(out, "file\tentry\tline\tkind\tlabel\tnear\tdetail\n");
    for (const TPlanted& r : rows) {
        std::fprintf(out, "%s\t%s\t%s\t%s\t%s\t%s\t%s\n", r.file.c_str(),
                     r.entry ? std::to_string(r.entry).c_str() : "",
                     r.line ? std::to_string(r.line).c_str() : "", r.kind.c_str(), r.label.c_str(),
                     r.near.c_str(), r.detail.c_str());
    }
    return std::fclose(out) == 0;
}

}  // namespace corpus
