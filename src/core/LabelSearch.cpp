#include "core/LabelSearch.h"

#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/EntryNodes.h"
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

namespace {

// The entries of a labelled file, in list order, each with its name where it is in plain form
// (null where the entry's accessor must read it). The loader works this out while the tree is
// fresh in its cache, when the search has other files to work on meanwhile.
struct TEntryNames : TPrepared {
    struct TEntry {
        pugi::xml_node node;
        const char* naam;
    };
    std::vector<TEntry> entries;
};

std::unique_ptr<TPrepared> FindNames(const xml::mijn_labels::IXMLMijnlabelsType& doc) {
    auto names = std::make_unique<TEntryNames>();
    for (pugi::xml_node node = doc->Node().first_child(); node; node = node.next_sibling()) {
        if (IsElementNamed(node, "mijnlabel")) {
            names->entries.push_back({node, PlainText(FirstElement(node, "naam"))});
        }
    }
    return names;
}

}  // namespace

TSearchCounts SearchLabel(const std::string& zoekwoord, const TFoundFiles& files,
                          TStringGrid& results, TLines& log,
                          xml::mijn_labels::IXMLMijnlabelsType& mijnLabels) {
    const LabelCollator& collator = files.Collator();
    // Equality with the search word depends on the name's text alone, so the collator is asked
    // once per distinct name, however many entries carry it.
    std::deque<std::string> seen;  // the distinct names met, where the keys of `matches` point
    std::unordered_map<std::string_view, bool> matches;
    auto isMatch = [&](std::string_view naam) {
        if (naam == zoekwoord) return true;
        auto found = matches.find(naam);
        if (found == matches.end()) {
            const std::string& stored = seen.emplace_back(naam);
            found = matches.emplace(stored, collator.Equal(zoekwoord, stored)).first;
        }
        return found->second;
    };

    const std::size_t fileCount = files.Count();
    TSearchCounts counts;
    results.SetRowCount(0);
    TReadAhead loader(files.Items(), FindNames);
    std::unique_ptr<TPrepared> prepared;
    for (std::size_t i = 0; i < fileCount; ++i) {
        const std::string& path = files[i];
        log.Add(path);
        mijnLabels = loader.Next(&prepared);
        bool fileHit = false;
        // The entries are those of mijnLabels->Mijnlabel(), bound straight to their nodes.
        for (const TEntryNames::TEntry& found :
             static_cast<const TEntryNames&>(*prepared).entries) {
            std::optional<xml::mijn_labels::TXMLMijnlabelType> entry;
            if (!found.naam) entry.emplace(mijnLabels->OwnerDocument(), found.node);
            if (!isMatch(found.naam ? std::string_view(found.naam) : entry->Naam())) continue;
            if (!entry) entry.emplace(mijnLabels->OwnerDocument(), found.node);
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
