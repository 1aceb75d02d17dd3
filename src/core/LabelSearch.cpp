#include "core/LabelSearch.h"

#include <unordered_map>

#include "core/ReadAhead.h"

namespace gleanor {

const std::vector<std::string>& ResultsGridHeaders() {
    static const std::vector<std::string> headers = {"#",         "Filename",      "Label",
                                                     "Start row", "End row",       "Start time",
                                                     "End time",  "Resulting text"};
    return headers;
}

std::string FilesFoundText(std::int32_t files) { return std::to_string(files) + " files found"; }

std::string ItemsFoundText(std::int32_t hits) { return std::to_string(hits) + " items found"; }

TSearchCounts SearchLabel(const std::string& zoekwoord, const TFoundFiles& files,
                          TStringGrid& results, TLines& log,
                          xml::mijn_labels::IXMLMijnlabelsType& mijnLabels) {
    const LabelCollator& collator = files.Collator();
    // Equality with the search word depends on the name's text alone, so the collator is asked
    // once per distinct name, however many entries carry it.
    std::unordered_map<std::string, bool> matches;
    auto isMatch = [&](const std::string& naam) {
        if (naam == zoekwoord) return true;
        auto found = matches.find(naam);
        if (found == matches.end()) {
            found = matches.emplace(naam, collator.Equal(zoekwoord, naam)).first;
        }
        return found->second;
    };

    const std::size_t fileCount = files.Count();
    TSearchCounts counts;
    results.SetRowCount(0);
    TReadAhead loader(files.Items());
    for (std::size_t i = 0; i < fileCount; ++i) {
        const std::string& path = files[i];
        log.Add(path);
        mijnLabels = loader.Next();
        const auto entries = mijnLabels->Mijnlabel();
        const int n = entries->Count();
        bool fileHit = false;
        for (int e = 0; e < n; ++e) {
            const auto entry = entries->Items(e);
            if (!isMatch(entry->Naam())) continue;
            ++counts.hits;
            if (!fileHit) {
                fileHit = true;
                ++counts.files;
            }
            const std::size_t row = results.AddRow();
            results.SetCell(0, row, std::to_string(i + 1));
            results.SetCell(1, row, path);
            results.SetCell(2, row, entry->Naam());
            results.SetCell(3, row, std::to_string(entry->Startrij()));
            results.SetCell(4, row, std::to_string(entry->Eindrij()));
            results.SetCell(5, row, entry->Starttijd());
            results.SetCell(6, row, entry->Eindtijd());
            results.SetCell(7, row, entry->Tekst());
        }
    }
    return counts;
}

}  // namespace gleanor
