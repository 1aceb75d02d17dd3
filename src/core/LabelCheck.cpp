/*
 * Checks label files one at a time, reading their entries, comparing them with each other and with
 * an optional catalogue, and records what is wrong with them as findings. Prepare turns a document
 * into plain entries plus the findings that need only one entry. Take then resolves the names,
 * sweeps each label's times for duplicates and overlaps, and adds the file's findings with their
 * line numbers. A file that did not load goes to Unreadable instead. The name cache, the group
 * numbers and the marks of used catalogue labels carry over from file to file, so Finish, which
 * reads those marks, has to come after the last Take.
 */
#include "core/LabelCheck.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "core/EntryNodes.h"
#include "core/LabelSearch.h"
#include "documents/Errors.h"
#include "documents/IntegerText.h"
#include "documents/MessageText.h"
#include "documents/XmlDocument.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;
// Stands for no suggestion and no catalogue label, and in Finish also for the catalogue's position
// in the file list and for a catalogue not yet added to the findings.
constexpr std::uint32_t kNone = TCheckFindings::kNone;

// A time as the export reads it: leading blanks, a sign, decimal or hexadecimal digits, 64 bits.
constexpr TIntegerForm kTimeForm{true, false, false};

// A finding about one entry or the file, before it is given its place among the file's findings.
struct TLocal {
    std::uint32_t entry;  // from 1; 0 for the file
    TCheckKind kind;
    TSeverity severity;
    std::string detail;
    // A view of the text TEntry::naam points to. ReadEntries leaves it empty and Take fills it in
    // where the entry has a name.
    std::string_view label;
    // Index into the catalogue's labels.
    std::uint32_t suggestion = kNone;
};

// One entry as the loading thread read it.
struct TEntry {
    // Kept as the pointer PlainText gave, without a copy, so the text has to last until Take is
    // done with the entry.
    const char* naam = nullptr;  // null unless the name reads as text
    std::uint32_t naamLength = 0;
    std::ptrdiff_t offset = -1;  // of the element's name in the parsed text, -1 when not known
    std::int64_t start = 0, end = 0;
    std::int32_t startrij = 0, eindrij = 0;
    // Each is true only when both values of its pair were read. A pair in the wrong order still
    // counts as read, so users of the times compare start and end themselves.
    bool rowsRead = false, timesRead = false;
};

// What Prepare hands to Take, which gets it back from the base type by a dynamic_cast. Every
// mijnlabel element has its place in entries, in document order, so entry number n is entries[n -
// 1].
struct TFileEntries : TPrepared {
    std::vector<TEntry> entries;
    std::vector<TLocal> found;  // rows, times, empty and unreadable names
};

// Reads a row number as the accessor does; "" when it reads, else the accessor's message.
std::string RowError(const pugi::xml_attribute& attribute, std::int32_t& value) {
    // A missing attribute is read as empty text. The exception becomes text here so that one bad
    // row number gives a finding and the rest of the file is still read; value then keeps what it
    // had.
    try {
        value = xml::AttributeTextToInt(attribute ? attribute.value() : "");
        return {};
    } catch (const Error& error) {
        return error.what();
    }
}

// Reads a time as the export does; "" when it reads, else the export's message.
std::string TimeError(const pugi::xml_attribute& attribute, std::int64_t& value) {
    // A missing attribute and an empty one are treated alike, as empty text.
    const std::string_view text = attribute ? attribute.value() : "";
    if (ReadInteger(text, kTimeForm, std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max(), value) == TIntegerRead::kOk) {
        return {};
    }
    return "'" + QuotedValue(text) + "' is not a valid integer value for Int64 type";
}

// The nodes of an entry the check reads, found in one walk over its attributes and children:
// the first attribute of each name and the first child element `naam`, as the accessors find
// them.
struct TCheckedNodes {
    // Attributes that are absent, and a missing naam, stay null handles, which test as false;
    // ReadEntries and the two readers above rely on that.
    explicit TCheckedNodes(const pugi::xml_node& entry) {
        for (pugi::xml_attribute a = entry.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            pugi::xml_attribute* slot = nullptr;
            if (std::strcmp(name, "startrij") == 0) {
                slot = &startrij;
            } else if (std::strcmp(name, "eindrij") == 0) {
                slot = &eindrij;
            } else if (std::strcmp(name, "starttijd") == 0) {
                slot = &starttijdAttribute;
            } else if (std::strcmp(name, "eindtijd") == 0) {
                slot = &eindtijdAttribute;
            }
            // Only an empty slot is filled, so of two attributes startrij="1" and startrij="9" the
            // 1 counts. Other attribute names leave slot null.
            if (slot && !*slot) *slot = a;
        }
        for (pugi::xml_node child = entry.first_child(); child; child = child.next_sibling()) {
            if (IsElementNamed(child, "naam")) {
                naam = child;
                // Later naam elements are not looked at: an empty first one makes the name empty
                // even if a second has text.
                break;
            }
        }
    }
    pugi::xml_node naam;
    pugi::xml_attribute startrij, eindrij, starttijdAttribute, eindtijdAttribute;
};

// Works from the document alone, so Take can call it too when it gets no prepared entries.
std::unique_ptr<TFileEntries> ReadEntries(const IXMLMijnlabelsType& document) {
    auto file = std::make_unique<TFileEntries>();
    std::uint32_t number = 0;
    for (pugi::xml_node node = document->Node().first_child(); node; node = node.next_sibling()) {
        // Other children are passed over before the count, so a comment or another element between
        // two entries does not shift their numbers.
        if (!IsElementNamed(node, "mijnlabel")) continue;
        ++number;
        TEntry entry;
        entry.offset = node.offset_debug();
        const TCheckedNodes nodes(node);
        const auto add = [&](TCheckKind kind, TSeverity severity, std::string detail) {
            // The label stays empty here, as the name may not be read yet; Take adds it.
            file->found.push_back(TLocal{number, kind, severity, std::move(detail), {}, kNone});
        };
        if (!nodes.naam) {
            add(TCheckKind::kEmptyLabel, TSeverity::kError, "The entry has no naam");
        } else if (!nodes.naam.first_child()) {
            add(TCheckKind::kEmptyLabel, TSeverity::kError, "The naam is empty");
        } else if (const char* text = PlainText(nodes.naam)) {
            entry.naam = text;
            entry.naamLength = static_cast<std::uint32_t>(std::strlen(text));
            // A text node can exist and still hold no characters. The name goes back to null so
            // that Take leaves the entry out of the catalogue lookup and the comparisons.
            if (entry.naamLength == 0) {
                add(TCheckKind::kEmptyLabel, TSeverity::kError, "The naam is empty");
                entry.naam = nullptr;
            }
        } else {
            add(TCheckKind::kUnreadableLabel, TSeverity::kError,
                "Element \"naam\" does not contain a single text node");
        }

        // Both rows are read before either is reported, so a bad start row does not hide a bad end
        // row.
        const std::string startRow = RowError(nodes.startrij, entry.startrij);
        const std::string endRow = RowError(nodes.eindrij, entry.eindrij);
        if (!startRow.empty()) add(TCheckKind::kRows, TSeverity::kError, "Start row: " + startRow);
        if (!endRow.empty()) add(TCheckKind::kRows, TSeverity::kError, "End row: " + endRow);
        entry.rowsRead = startRow.empty() && endRow.empty();
        // Compared only when both were read: a row that failed is still 0, and start row 5 would
        // then seem to be after end row 0. Equal rows are fine.
        if (entry.rowsRead && entry.startrij > entry.eindrij) {
            add(TCheckKind::kRows, TSeverity::kWarning,
                "Start row " + std::to_string(entry.startrij) + " is after end row " +
                    std::to_string(entry.eindrij));
        }

        const std::string startTime = TimeError(nodes.starttijdAttribute, entry.start);
        const std::string endTime = TimeError(nodes.eindtijdAttribute, entry.end);
        if (!startTime.empty()) {
            add(TCheckKind::kTimes, TSeverity::kWarning, "Start time: " + startTime);
        }
        if (!endTime.empty()) add(TCheckKind::kTimes, TSeverity::kWarning, "End time: " + endTime);
        entry.timesRead = startTime.empty() && endTime.empty();
        // Reversed times leave timesRead true, so Take tests the order again before it uses them.
        if (entry.timesRead && entry.start > entry.end) {
            add(TCheckKind::kTimes, TSeverity::kWarning,
                "Start time " + std::to_string(entry.start) + " is after end time " +
                    std::to_string(entry.end));
        }
        // Added whatever was found about it, since Take looks entries up by number - 1.
        file->entries.push_back(entry);
    }
    return file;
}

// The lines of the entries at `offsets` (of their names in the parsed text), read again from the
// file; 0 for each where the file's text is not the parsed text (another encoding, a changed
// file). Only files with findings are read again.
std::vector<std::uint32_t> LinesAt(const std::string& path,
                                   const std::vector<std::ptrdiff_t>& offsets) {
    // Results stand in the order of offsets, although the text is walked in order of position.
    std::vector<std::uint32_t> lines(offsets.size(), 0);
    std::ptrdiff_t last = -1;
    for (const std::ptrdiff_t offset : offsets) last = std::max(last, offset);
    // Without a single known position the file is not opened.
    if (last < 0) return lines;
    std::ifstream in(path, std::ios::binary);
    // Reads no further than the last entry asked for. The 16 bytes leave room for a 3-byte mark
    // and the 9 letters of the element name: with last = 100 and a mark, the name ends at byte 112
    // of the 116 read.
    std::string text(static_cast<std::size_t>(last) + 16, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    // The parsed text may lack the file's byte-order mark.
    const std::size_t shift = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    const auto isEntryAt = [&](std::size_t at) { return text.compare(at, 9, "mijnlabel") == 0; };
    std::vector<std::size_t> order(offsets.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // In order of position, one forward pass counts the newlines for all offsets. Several findings
    // on one entry share an offset and so get the same line; unknown offsets (-1) come first and
    // are skipped.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    std::size_t at = 0;
    std::uint32_t line = 1;
    for (const std::size_t i : order) {
        if (offsets[i] < 0) continue;
        std::size_t where = static_cast<std::size_t>(offsets[i]);
        if (!isEntryAt(where)) {
            if (shift == 0 || !isEntryAt(where + shift)) continue;
            where += shift;
        }
        // The line is 1 plus the newlines before the entry. A \r\n pair counts once, as only \n is
        // looked for.
        for (; at < where; ++at) line += text[at] == '\n';
        lines[i] = line;
    }
    return lines;
}

}  // namespace

// Finds the number after the first "\r\nLine: " (8 characters) in a load error: "...\r\nLine:
// 42\r\n" gives 4, then 42. Gives 0 when the marker is absent or no digit follows it.
std::uint32_t LineOfLoadError(const std::string& message) {
    const std::size_t at = message.find("\r\nLine: ");
    if (at == std::string::npos) return 0;
    std::uint32_t line = 0;
    for (std::size_t i = at + 8; i < message.size() && message[i] >= '0' && message[i] <= '9';
         ++i) {
        line = line * 10 + static_cast<std::uint32_t>(message[i] - '0');
    }
    return line;
}

TLabelCheck::TLabelCheck(const LabelCollator& collator, std::optional<TCheckCatalogue> catalogue,
                         std::size_t files)
    : collator_(collator), catalogue_(std::move(catalogue)), files_(files) {
    // Without a catalogue suggester_ stays null, so the other methods test catalogue_ before they
    // use it or the catalogue's keys.
    if (!catalogue_) return;
    suggester_ = std::make_unique<TLabelSuggester>(catalogue_->labels);
    used_.assign(catalogue_->labels.size(), false);
    for (std::size_t i = 0; i < catalogue_->labels.size(); ++i) {
        const std::string& label = catalogue_->labels[i];
        // Nameless labels get no key; Finish reports them.
        if (label.empty()) continue;
        // emplace keeps the first label of a key: if those at 1 and 4 have equal keys, the key
        // leads to 1. Finish recognises duplicates by this.
        catalogueKeys_.emplace(collator_.SortKey(label), static_cast<std::uint32_t>(i));
    }
}

// Looks a name up by its exact spelling, so the sort key and the suggestion are worked out once
// per spelling over all files. Spellings with equal sort keys share a group, and so are compared
// as one label.
const TLabelCheck::TName& TLabelCheck::NameInfo(std::string_view name) {
    const auto known = names_.find(std::string(name));
    if (known != names_.end()) return known->second;
    const std::string key = collator_.SortKey(name);
    // The group number is provisional: with three keys known, a new key takes 3, while for a known
    // key emplace changes nothing and the next line takes its existing number.
    TName info{static_cast<std::uint32_t>(groupKeys_.size()), kNone, kNone};
    const auto group = groupKeys_.emplace(key, info.group);
    info.group = group.first->second;
    if (catalogue_) {
        const auto catalogued = catalogueKeys_.find(key);
        if (catalogued != catalogueKeys_.end()) {
            info.catalogued = catalogued->second;
        } else {
            // Searched only for names the catalogue lacks, and kept with the name, so a repeated
            // unknown name costs one search.
            const std::size_t suggested = suggester_->Suggest(name);
            if (suggested != TLabelSuggester::npos) {
                info.suggestion = static_cast<std::uint32_t>(suggested);
            }
        }
    }
    return names_.emplace(std::string(name), info).first->second;
}

// Changes nothing in the check, unlike Take, which adds to the name cache and the findings.
std::unique_ptr<TPrepared> TLabelCheck::Prepare(const IXMLMijnlabelsType& document) const {
    return ReadEntries(document);
}

bool TLabelCheck::Take(std::size_t index, const std::string& path,
                       const IXMLMijnlabelsType& document, std::unique_ptr<TPrepared> prepared) {
    ++checked_;
    std::unique_ptr<TFileEntries> own;
    // A null pointer and a TPrepared of another type both give null here, and the entries are then
    // read from the document. Whichever object holds them lives until Take returns, as the views
    // into it need.
    auto* file = dynamic_cast<TFileEntries*>(prepared.get());
    if (!file) {
        own = ReadEntries(document);
        file = own.get();
    }
    std::vector<TLocal>& found = file->found;
    const std::vector<TEntry>& entries = file->entries;

    // Names, and the entries that can be compared for duplicates and overlaps.
    struct TSpan {
        std::uint32_t group, entry;
        std::int64_t start, end;
    };
    std::vector<TSpan> spans;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const TEntry& entry = entries[i];
        if (!entry.naam) continue;
        const std::string_view name(entry.naam, entry.naamLength);
        const TName& info = NameInfo(name);
        if (catalogue_) {
            if (info.catalogued != kNone) {
                // Marks the first of equal catalogue labels, the one catalogueKeys_ leads to.
                used_[info.catalogued] = true;
            } else {
                found.push_back(
                    TLocal{i + 1, TCheckKind::kUnknownLabel, TSeverity::kError,
                           "\u201C" + std::string(name) + "\u201D is not in the catalogue", name,
                           info.suggestion});
            }
        }
        // The sweep below needs spans that do not end before they start. An entry of zero length
        // is let in.
        if (entry.timesRead && entry.start <= entry.end) {
            spans.push_back(TSpan{info.group, i, entry.start, entry.end});
        }
    }
    // Gives the findings made by ReadEntries their label. Entries whose name could not be read
    // keep an empty one.
    for (TLocal& local : found) {
        if (local.label.empty() && local.entry > 0 && entries[local.entry - 1].naam) {
            const TEntry& entry = entries[local.entry - 1];
            local.label = std::string_view(entry.naam, entry.naamLength);
        }
    }

    // Duplicates and overlaps within each label, by a sweep over the spans in order of start.
    // Entries mostly come in order of time: the spans are put in order of label first, keeping
    // document order, and only a label's run that is out of order is sorted.
    const auto before = [](const TSpan& a, const TSpan& b) {
        // The entry comes last so that no two spans are equal in this order, and spans with the
        // same times stay in document order even after an unstable sort.
        return std::tie(a.group, a.start, a.end, a.entry) <
               std::tie(b.group, b.start, b.end, b.entry);
    };
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TSpan& a, const TSpan& b) { return a.group < b.group; });
    for (std::size_t first = 0; first < spans.size();) {
        std::size_t last = first + 1;
        while (last < spans.size() && spans[last].group == spans[first].group) ++last;
        if (!std::is_sorted(spans.begin() + first, spans.begin() + last, before)) {
            std::sort(spans.begin() + first, spans.begin() + last, before);
        }
        first = last;
    }
    const auto sameRows = [&](std::uint32_t a, std::uint32_t b) {
        const TEntry& x = entries[a];
        const TEntry& y = entries[b];
        // Rows that were not read match nothing, as two failed values could both be 0.
        return x.rowsRead && y.rowsRead && x.startrij == y.startrij && x.eindrij == y.eindrij;
    };
    const auto label = [&](std::uint32_t e) {
        return std::string_view(entries[e].naam, entries[e].naamLength);
    };
    for (std::size_t first = 0; first < spans.size();) {
        std::size_t last = first;
        while (last < spans.size() && spans[last].group == spans[first].group) ++last;
        // Comparing with this one span is enough: starts only rise, so a span that overlaps any
        // earlier one also starts before the furthest end. With 0 to 100, 10 to 20 and 30 to 40,
        // the third misses the second but is caught by the first.
        std::size_t reach = first;  // the span reaching furthest so far
        for (std::size_t s = first + 1; s < last; ++s) {
            const TSpan& span = spans[s];
            // An equal span with equal rows earlier in the group is a duplicate.
            bool duplicate = false;
            // Spans with equal times are neighbours after the sort, so the walk back stops at the
            // first that differs. The test comes before the decrement, so e runs from s - 1 down
            // to first without wrapping.
            for (std::size_t e = s; e-- > first;) {
                if (spans[e].start != span.start || spans[e].end != span.end) break;
                // Same times but other rows: one further back may still match.
                if (!sameRows(spans[e].entry, span.entry)) continue;
                const std::uint32_t earlier = std::min(spans[e].entry, span.entry);
                const std::uint32_t later = std::max(spans[e].entry, span.entry);
                found.push_back(
                    TLocal{later + 1, TCheckKind::kDuplicateEntry, TSeverity::kWarning,
                           "Same label, rows and times as entry " + std::to_string(earlier + 1),
                           label(later), kNone});
                duplicate = true;
                break;
            }
            const TSpan& other = spans[reach];
            // Touching is not overlapping: 10 to 20 and 20 to 30 pass. A duplicate is not reported
            // as an overlap as well.
            if (!duplicate && span.start < other.end) {
                const std::uint32_t earlier = std::min(other.entry, span.entry);
                const std::uint32_t later = std::max(other.entry, span.entry);
                // The finding goes to the later entry in the document, not the later in time. If
                // entry 7 is 0 to 50 and entry 3 is 40 to 60, entry 7 gets it, quoting 40 to 60.
                const TSpan& earlierSpan = earlier == span.entry ? span : other;
                found.push_back(TLocal{later + 1, TCheckKind::kOverlap, TSeverity::kWarning,
                                       "Times overlap those of entry " +
                                           std::to_string(earlier + 1) + " (" +
                                           std::to_string(earlierSpan.start) + " to " +
                                           std::to_string(earlierSpan.end) + ")",
                                       label(later), kNone});
            }
            if (span.end > other.end) reach = s;
        }
        first = last;
    }
    // A file without findings is not read again and is not added to the findings.
    if (found.empty()) return true;

    // Stable, so findings of one entry and kind keep the order they were made in, such as the
    // start row before the end row. It has to come before the offsets are gathered, because
    // lines[i] belongs to found[i].
    std::stable_sort(found.begin(), found.end(), [](const TLocal& a, const TLocal& b) {
        return std::tie(a.entry, a.kind) < std::tie(b.entry, b.kind);
    });
    std::vector<std::ptrdiff_t> offsets;
    offsets.reserve(found.size());
    for (const TLocal& local : found) {
        offsets.push_back(local.entry ? entries[local.entry - 1].offset : -1);
    }
    const std::vector<std::uint32_t> lines = LinesAt(path, offsets);
    const std::uint32_t fileNumber = findings_.AddFile(path, static_cast<std::uint32_t>(index));
    for (std::size_t i = 0; i < found.size(); ++i) {
        const TLocal& local = found[i];
        findings_.Add(local.severity, local.kind, fileNumber, local.entry, lines[i], local.label,
                      local.detail,
                      local.suggestion == kNone
                          ? std::string_view()
                          : std::string_view(catalogue_->labels[local.suggestion]));
    }
    return true;
}

bool TLabelCheck::Unreadable(std::size_t index, const std::string& path,
                             const std::exception_ptr& error) {
    ++checked_;
    std::string detail;
    std::uint32_t line = 0;
    try {
        // Rethrown to tell the types apart; error must hold an exception, as rethrowing a null
        // pointer is undefined.
        std::rethrow_exception(error);
    } catch (const Error& e) {
        detail = SkipReason(e);
        // Taken from the full message rather than from detail. The other handlers leave the line
        // at 0, not known.
        line = LineOfLoadError(e.what());
    } catch (const std::exception& e) {
        detail = e.what();
    } catch (...) {
        detail = "Unknown error";
    }
    const std::uint32_t file = findings_.AddFile(path, static_cast<std::uint32_t>(index));
    findings_.Add(TSeverity::kError, TCheckKind::kUnreadableFile, file, 0, line, {}, detail);
    return true;
}

// With completed false the unused labels are left out, since a file not taken might use them.
// Nameless and duplicate labels depend on the catalogue alone and are reported either way.
void TLabelCheck::Finish(bool completed) {
    if (!catalogue_) return;
    const std::vector<std::string>& labels = catalogue_->labels;
    std::uint32_t file = kNone;
    const auto add = [&](TSeverity severity, TCheckKind kind, std::size_t i,
                         std::string_view detail) {
        // The catalogue is added as a file at its first finding only, so one without findings does
        // not appear.
        if (file == kNone) file = findings_.AddFile(catalogue_->path, kNone);
        findings_.Add(severity, kind, file, static_cast<std::uint32_t>(i + 1), 0, labels[i],
                      detail);
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i].empty()) {
            add(TSeverity::kWarning, TCheckKind::kEmptyCatalogueName, i,
                "Catalogue label " + std::to_string(i + 1) + " has no name");
            continue;
        }
        // at() finds every key, because the constructor added one for each label that has a name.
        const std::uint32_t first = catalogueKeys_.at(collator_.SortKey(labels[i]));
        // If the labels at 2 and 5 are equal, first is 2 for both: 2 goes on to the test for use,
        // and 5 is reported as equal to label 3, counted from 1. A duplicate is thus not also
        // called unused.
        if (first != i) {
            add(TSeverity::kWarning, TCheckKind::kDuplicateCatalogue, i,
                "Equal to catalogue label " + std::to_string(first + 1) + " \u201C" +
                    labels[first] + "\u201D");
        } else if (completed && !used_[i]) {
            add(TSeverity::kNote, TCheckKind::kUnusedLabel, i, "No entry of any file uses it");
        }
    }
}

}  // namespace gleanor
