#include "core/LabelSearch.h"

#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/EntryNodes.h"
#include "core/ErrorBoxText.h"
#include "core/LabelIndex.h"
#include "core/ReadAhead.h"
#include "documents/Errors.h"
#include "documents/MessageText.h"

namespace gleanor {

std::string FilesFoundText(std::int32_t files) { return std::to_string(files) + " files found"; }

std::string ItemsFoundText(std::int32_t hits) { return std::to_string(hits) + " items found"; }

std::string ForLabel(const std::string& text, const std::string& label) {
    return text + " for \"" + QuotedValue(label) + "\"";
}

std::string StoppedAfter(const std::string& text, std::size_t searched, std::size_t files) {
    return text + " (stopped after " + std::to_string(searched) + " of " + std::to_string(files) +
           " files)";
}

std::string GroupedNumber(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3;) {
        at -= 3;
        digits.insert(at, 1, ',');
    }
    return digits;
}

TSearchCounts CountRows(const TResultsGrid& results) {
    TSearchCounts counts;
    std::uint32_t last = TResultsGrid::kNoFile;
    for (std::size_t row = 0; row < results.RowCount(); ++row) {
        const std::uint32_t file = results.File(row);
        if (file == TResultsGrid::kNoFile) continue;
        ++counts.hits;
        if (file != last) {
            last = file;
            ++counts.files;
        }
    }
    return counts;
}

std::string SkipReason(const Error& error) {
    // The lines of the message, but for "Line: 0", which only says the file was not parsed.
    std::string reason;
    const std::string_view message = error.what();
    for (std::size_t start = 0; start <= message.size();) {
        std::size_t end = message.find('\n', start);
        if (end == std::string_view::npos) end = message.size();
        std::string_view line = message.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line != "Line: 0") {
            if (!reason.empty()) reason += "; ";
            reason += line;
        }
        start = end + 1;
    }
    if (!error.where().empty()) reason += "; " + error.where();
    return reason;
}

std::string SkippedLine(const TSkippedFile& skipped) {
    return "Skipped: " + skipped.path + ": " + skipped.reason;
}

std::string SkippedReport(const std::vector<TSkippedFile>& skipped, std::size_t listed) {
    const std::set<std::string_view> paths = [&] {
        std::set<std::string_view> distinct;
        for (const TSkippedFile& file : skipped) distinct.insert(file.path);
        return distinct;
    }();
    std::string text =
        std::to_string(paths.size()) + " labelled files could not be read and were skipped:";
    for (std::size_t i = 0; i < skipped.size() && i < listed; ++i) {
        text += "\n" + DisplayText(skipped[i].path) + ": " + skipped[i].reason;
    }
    if (skipped.size() > listed) {
        text += "\n\u2026 and " + std::to_string(skipped.size() - listed) + " more in the log";
    }
    return text;
}

namespace {

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

// Both texts are plain ASCII and differ at most in the case of letters.
bool AsciiCaseEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80) return false;
        if (x != y && !((x ^ y) == 0x20 && IsAsciiLetter(x))) return false;
    }
    return true;
}

std::string AsciiCase(std::string text, bool upper) {
    for (char& c : text) {
        if (IsAsciiLetter(static_cast<unsigned char>(c))) c = upper ? (c & ~0x20) : (c | 0x20);
    }
    return text;
}

}  // namespace

TSearchWordMatch::TSearchWordMatch(const LabelCollator& collator, std::string zoekwoord)
    : collator_(collator), zoekwoord_(std::move(zoekwoord)) {
    // Equality with the search word depends on the name's text alone: names are looked up
    // rather than compared again, and plain case variants need no comparison at all where
    // the comparison ignores the case of every ASCII letter, in the word too.
    asciiCaseIgnored_ = collator_.Equal(zoekwoord_, AsciiCase(zoekwoord_, false)) &&
                        collator_.Equal(zoekwoord_, AsciiCase(zoekwoord_, true));
    for (char c = 'a'; asciiCaseIgnored_ && c <= 'z'; ++c) {
        asciiCaseIgnored_ = collator_.Equal(std::string(1, c), std::string(1, char(c - 32)));
    }
}

bool TSearchWordMatch::operator()(std::string_view naam) {
    if (naam == zoekwoord_) return true;
    if (asciiCaseIgnored_ && AsciiCaseEqual(naam, zoekwoord_)) return true;
    auto found = matches_.find(naam);
    if (found == matches_.end()) {
        const std::string& stored = seen_.emplace_back(naam);
        found = matches_.emplace(stored, collator_.Equal(zoekwoord_, stored)).first;
    }
    return found->second;
}

namespace {

// The entries of a labelled file, in list order, each with its name where it is in plain form
// (null where the entry's accessor must read it). The loader works this out while the tree is
// fresh in its cache.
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

// Reads the values of a hit in the order its cells are written, straight from the tree where
// they are in plain form and through the entry's accessor where not; when a read fails, the row
// is added with the values read before it, and the error goes on.
void AddHitRow(const pugi::xml_node& node,
               std::optional<xml::mijn_labels::TXMLMijnlabelType>& entry,
               const xml::mijn_labels::IXMLMijnlabelsType& doc, std::uint32_t file,
               TResultsGrid& results) {
    std::string_view values[TResultsGrid::kValues];
    TEntryDigits digits;
    const unsigned plain = ReadPlainValues(node, values, digits);
    std::string read[TResultsGrid::kValues];
    int filled = 0;
    try {
        for (; filled < TResultsGrid::kValues; ++filled) {
            if (plain & (1u << filled)) continue;
            if (!entry) entry.emplace(doc->OwnerDocument(), node);
            switch (filled) {
                case 0:
                    read[0] = entry->Naam();
                    break;
                case 1:
                    read[1] = std::to_string(entry->Startrij());
                    break;
                case 2:
                    read[2] = std::to_string(entry->Eindrij());
                    break;
                case 3:
                    read[3] = entry->Starttijd();
                    break;
                case 4:
                    read[4] = entry->Eindtijd();
                    break;
                default:
                    read[5] = entry->Tekst();
                    break;
            }
            values[filled] = read[filled];
        }
    } catch (...) {
        results.AddRow(file, values, filled);
        throw;
    }
    results.AddRow(file, values, filled);
}

// Runs `searchFile` (which adds the rows of file i to `results` and counts them) for each file
// in list order, with the steps, log lines, skips and sink of a search. Any error names the
// file; running out of memory on it says so, not bad_alloc.
template <class SearchFile>
void SearchEachFile(const TFoundFiles& files, TResultsGrid& results, TLines* log, TWork* work,
                    std::vector<TSkippedFile>* skipped, TRowSink* sink, TSearchCounts& counts,
                    SearchFile& searchFile) {
    for (std::size_t i = 0; i < files.Count(); ++i) {
        const std::string& path = files[i];
        if (work) work->Step(i, path);
        if (log) log->Add(path);
        const std::size_t rowsBefore = results.RowCount();
        const TSearchCounts countsBefore = counts;
        try {
            NamingFile(path, [&] { searchFile(i); });
        } catch (const Error& error) {
            // A sink never hears of a file that did not complete.
            if (sink) results.ClearRows();
            if (!skipped) throw;
            // Passed over whole, as if the file were not in the list.
            results.DropRowsFrom(rowsBefore);
            counts = countsBefore;
            skipped->push_back(TSkippedFile{path, SkipReason(error)});
            if (log) log->Add(SkippedLine(skipped->back()));
            if (work) work->Skipped();
        } catch (...) {
            if (sink) results.ClearRows();
            throw;
        }
        if (sink && results.RowCount() > 0) {
            sink->FileRows(results);
            results.ClearRows();
        }
    }
}

// The search, with `isMatch` telling the names looked for.
template <class IsMatch>
TSearchCounts SearchEntries(IsMatch& isMatch, const std::shared_ptr<const TFoundFiles>& files,
                            TResultsGrid& results, TLines* log,
                            xml::mijn_labels::IXMLMijnlabelsType& mijnLabels, TWork* work,
                            std::vector<TSkippedFile>* skipped, TRowSink* sink) {
    const std::size_t fileCount = files->Count();
    if (work) work->Begin(fileCount);
    TSearchCounts counts;
    results.Reset(files);
    TReadAhead loader(files->Items(), FindNames, 0, work ? &work->CancelFlag() : nullptr);
    std::unique_ptr<TPrepared> prepared;
    // Loads file i into mijnLabels and adds a row per matching entry.
    const auto searchFile = [&](std::size_t i) {
        mijnLabels = loader.Next(&prepared);
        bool fileHit = false;
        std::size_t read = 0;
        // The entries are those of mijnLabels->Mijnlabel(), bound straight to their nodes.
        for (const TEntryNames::TEntry& found :
             static_cast<const TEntryNames&>(*prepared).entries) {
            // A file of millions of entries takes a while: a stop need not wait for its end.
            if (work && ++read % kEntriesBetweenStops == 0 && work->Cancelled()) {
                throw TCancelled{};
            }
            std::optional<xml::mijn_labels::TXMLMijnlabelType> entry;
            if (!found.naam) entry.emplace(mijnLabels->OwnerDocument(), found.node);
            if (!isMatch(found.naam ? std::string_view(found.naam) : entry->Naam())) continue;
            ++counts.hits;
            if (!fileHit) {
                fileHit = true;
                ++counts.files;
            }
            AddHitRow(found.node, entry, mijnLabels, static_cast<std::uint32_t>(i), results);
        }
    };
    SearchEachFile(*files, results, log, work, skipped, sink, counts, searchFile);
    if (work) work->Done();
    return counts;
}

// The same search with each file's entries taken from its record: from the index when the file is
// unchanged, else read anew and recorded; the index is brought up to date afterwards.
template <class IsMatch>
TSearchCounts SearchRecords(IsMatch& isMatch, const TIndexPlace& place,
                            const std::shared_ptr<const TFoundFiles>& files, TResultsGrid& results,
                            TLines* log, xml::mijn_labels::IXMLMijnlabelsType& mijnLabels,
                            TWork* work, std::vector<TSkippedFile>* skipped, TRowSink* sink) {
    const std::size_t fileCount = files->Count();
    if (work) work->Begin(fileCount);
    TSearchCounts counts;
    results.Reset(files);
    TIndexedFiles source(place.indexFile, place.readFolder, files,
                         work ? &work->CancelFlag() : nullptr);
    // Whether each name of the table matches: asked once per name (-1 not asked yet).
    std::vector<signed char> matches;
    const auto searchFile = [&](std::size_t i) {
        const TFileRecord record = source.Next(i, &mijnLabels);
        if (record.LoadFailed()) record.ThrowLoadError();
        if (matches.size() < source.NameCount()) matches.resize(source.NameCount(), -1);
        const TIndexEntry* entries = record.Entries();
        const char* texts = record.Texts();
        const std::uint32_t count = record.EntryCount();
        bool fileHit = false;
        for (std::uint32_t e = 0; e < count; ++e) {
            if (work && (e + 1) % kEntriesBetweenStops == 0 && work->Cancelled()) {
                throw TCancelled{};
            }
            const TIndexEntry entry = entries[e];
            if (entry.name == TIndexEntry::kNameUnreadable) ThrowNameError(texts + entry.at);
            signed char& match = matches[entry.name];
            if (match < 0) match = isMatch(source.Name(entry.name)) ? 1 : 0;
            if (!match) continue;
            ++counts.hits;
            if (!fileHit) {
                fileHit = true;
                ++counts.files;
            }
            TEntryValues read = ReadEntryValues(texts + entry.at);
            read.values[0] = source.Name(entry.name);
            if (read.filled < TResultsGrid::kValues) {
                results.AddRow(static_cast<std::uint32_t>(i), read.values, read.filled);
                read.Throw();
            }
            results.AddRow(static_cast<std::uint32_t>(i), read.values, read.filled);
        }
    };
    try {
        SearchEachFile(*files, results, log, work, skipped, sink, counts, searchFile);
    } catch (const TCancelled&) {
        throw;
    } catch (...) {
        // What was learnt up to the error is kept.
        source.Save();
        if (place.use) *place.use = source.Use();
        throw;
    }
    source.Save();
    if (place.use) *place.use = source.Use();
    if (work) work->Done();
    return counts;
}

}  // namespace

TSearchCounts SearchLabel(const std::string& zoekwoord,
                          const std::shared_ptr<const TFoundFiles>& files, TResultsGrid& results,
                          TLines* log, xml::mijn_labels::IXMLMijnlabelsType& mijnLabels,
                          TWork* work, std::vector<TSkippedFile>* skipped, TRowSink* sink,
                          const TIndexPlace* index) {
    TSearchWordMatch isMatch(files->Collator(), zoekwoord);
    if (index) {
        return SearchRecords(isMatch, *index, files, results, log, mijnLabels, work, skipped, sink);
    }
    return SearchEntries(isMatch, files, results, log, mijnLabels, work, skipped, sink);
}

TSearchCounts SearchLabels(TLabelMatcher& matcher, const std::shared_ptr<const TFoundFiles>& files,
                           TResultsGrid& results, TLines* log,
                           xml::mijn_labels::IXMLMijnlabelsType& mijnLabels, TWork* work,
                           std::vector<TSkippedFile>* skipped, TRowSink* sink,
                           const TIndexPlace* index) {
    if (const std::string* single = matcher.SingleLabel()) {
        return SearchLabel(*single, files, results, log, mijnLabels, work, skipped, sink, index);
    }
    // As above: the matcher is asked once per distinct name.
    std::deque<std::string> seen;
    std::unordered_map<std::string_view, bool> matches;
    auto isMatch = [&](std::string_view naam) {
        auto found = matches.find(naam);
        if (found == matches.end()) {
            const std::string& stored = seen.emplace_back(naam);
            found = matches.emplace(stored, matcher.Matches(stored)).first;
        }
        return found->second;
    };
    if (index) {
        return SearchRecords(isMatch, *index, files, results, log, mijnLabels, work, skipped, sink);
    }
    return SearchEntries(isMatch, files, results, log, mijnLabels, work, skipped, sink);
}

}  // namespace gleanor
