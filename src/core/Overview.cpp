/*
 * Builds a matrix of labels against files, with hits, timed entries and total durations per label.
 * Prepare() reduces one document to counts per spelling without changing the consumer, and Take()
 * merges those counts into the shared totals and appends one row of cells for the file. Labels are
 * numbered in the order met, catalogue first, until Result() sorts them and renumbers the cells.
 * Spellings with the same sort key share one label, and the collator is asked for a key only when
 * a spelling is new. Result() comes last, since it moves the totals out and empties the lookup
 * tables.
 */
#include "core/Overview.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "core/EntryNodes.h"
#include "core/ResultsExport.h"
#include "documents/Errors.h"
#include "documents/XML_mijn_labels.h"

namespace gleanor {

namespace {

using xml::mijn_labels::IXMLMijnlabelsType;

// What the loaders make of a file: its entries counted per spelling of their name, so that the
// pass's thread only adds a few numbers per label and file.
struct TFileCounts : TPrepared {
    struct TSpelling {
        std::string_view name;   // in the tree, which outlives Take()
        std::uint64_t hash = 0;  // NameHash(name)
        std::uint32_t count = 0;
        std::uint32_t timed = 0;
        // The sum of end minus start over the timed entries, in 128 bits because a single
        // difference of two 64-bit times may already need more than 64.
        __int128 duration = 0;
    };
    std::vector<TSpelling> spellings;
    // Entries whose name is not plain text, left to the entry's accessor on the pass's thread,
    // each with its times' contribution.
    struct TOther {
        pugi::xml_node node;
        bool timed = false;
        __int128 duration = 0;
    };
    std::vector<TOther> others;
    std::uint64_t entries = 0;
};

// FNV-1a over the name's bytes: enough to tell a file's few spellings apart.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    // Through unsigned char, since a negative char would be sign-extended and flip the upper bits
    // of the hash too.
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return hash;
}

// Twice the slots, every spelling put in again.
void Rehash(const std::vector<TFileCounts::TSpelling>& spellings,
            std::vector<std::int32_t>& slots) {
    // The slot count must stay a power of two for the mask to work; it starts at 64 and doubling
    // keeps it so. The spellings are distinct, so putting them back needs no comparison of names.
    slots.assign(slots.size() * 2, -1);
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        std::size_t slot = spellings[i].hash & mask;
        while (slots[slot] >= 0) slot = (slot + 1) & mask;
        slots[slot] = static_cast<std::int32_t>(i);
    }
}

// A time as a plain decimal numeral of at most 18 digits, the common case, read without the
// general reader; false for any other text, which the general reader then decides.
bool PlainDecimal(const char* text, std::int64_t& value) {
    std::int64_t v = 0;
    int digits = 0;
    for (; *text; ++text, ++digits) {
        // A character below '0' wraps round to a large unsigned number, so the one test d > 9
        // refuses signs, blanks and letters alike.
        const unsigned d = static_cast<unsigned char>(*text) - '0';
        // Eighteen digits reach at most 999,999,999,999,999,999, which fits in 64 bits, so the sum
        // below cannot overflow. A nineteenth digit sends the text to the general reader.
        if (d > 9 || digits == 18) return false;
        v = v * 10 + d;
    }
    if (digits == 0) return false;
    value = v;
    return true;
}

}  // namespace

// Catalogue labels without an entry in the files read stay in `labels` with no hits and are not
// counted here.
std::size_t TOverview::LabelsInFiles() const {
    return static_cast<std::size_t>(std::count_if(
        labels.begin(), labels.end(), [](const TOverviewLabel& l) { return l.hits > 0; }));
}

// `duration` is written only when both times can be read; a missing attribute comes in as null and
// gives false.
bool UsableTimes(const char* starttijd, const char* eindtijd, __int128& duration) {
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (!starttijd || !eindtijd ||
        !(PlainDecimal(starttijd, start) || IsInt64Numeral(starttijd, start)) ||
        !(PlainDecimal(eindtijd, end) || IsInt64Numeral(eindtijd, end))) {
        return false;
    }
    // Widened before the subtraction, which could overflow in 64 bits. An end before the start is
    // kept as a negative duration: 2500 and 1000 give -1500.
    duration = static_cast<__int128>(end) - start;
    return true;
}

TOverviewConsumer::TOverviewConsumer(const std::vector<TCatalogueLabel>& catalogue,
                                     const LabelCollator& collator)
    : collator_(collator.Clone()) {
    for (const TCatalogueLabel& label : catalogue) {
        std::string key = collator_->SortKey(label.name);
        // A later catalogue label with the same sort key is dropped, so the first one gives the
        // name and the status.
        if (byKey_.count(key)) continue;
        const auto index = static_cast<std::uint32_t>(overview_.labels.size());
        byKey_.emplace(std::move(key), index);
        AddSpelling(label.name, NameHash(label.name), index);
        TOverviewLabel& added = overview_.labels.emplace_back();
        added.name = label.name;
        added.inCatalogue = true;
        added.status = label.status;
    }
    // Runs parallel to `labels`, and is zero for every label between two files.
    rowCounts_.assign(overview_.labels.size(), 0);
}

TOverviewConsumer::~TOverviewConsumer() = default;

void TOverviewConsumer::AddSpelling(std::string_view name, std::uint64_t hash,
                                    std::uint32_t label) {
    spelled_.push_back({hash, std::string(name), label});
    if (spelled_.size() * 2 > spelledSlots_.size()) {
        spelledSlots_.assign(spelledSlots_.size() * 2, -1);
        // The newest spelling is left out here, because it is placed after the rebuild by the code
        // below; including it would give it two slots.
        for (std::size_t i = 0; i + 1 < spelled_.size(); ++i) {
            std::size_t slot = spelled_[i].hash & (spelledSlots_.size() - 1);
            while (spelledSlots_[slot] >= 0) slot = (slot + 1) & (spelledSlots_.size() - 1);
            spelledSlots_[slot] = static_cast<std::int32_t>(i);
        }
    }
    std::size_t slot = hash & (spelledSlots_.size() - 1);
    while (spelledSlots_[slot] >= 0) slot = (slot + 1) & (spelledSlots_.size() - 1);
    spelledSlots_[slot] = static_cast<std::int32_t>(spelled_.size() - 1);
}

// Looks for the exact bytes first, then for the sort key, so the costly key is made once per
// spelling. A free slot ends the first search, which AddSpelling() guarantees by keeping the table
// at most half full.
std::uint32_t TOverviewConsumer::LabelOf(std::string_view name, std::uint64_t hash) {
    const std::size_t mask = spelledSlots_.size() - 1;
    for (std::size_t slot = hash & mask; spelledSlots_[slot] >= 0; slot = (slot + 1) & mask) {
        const TSpelled& spelled = spelled_[static_cast<std::size_t>(spelledSlots_[slot])];
        if (spelled.hash == hash && spelled.text == name) return spelled.label;
    }
    std::string key = collator_->SortKey(name);
    auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        const auto index = static_cast<std::uint32_t>(overview_.labels.size());
        found = byKey_.emplace(std::move(key), index).first;
        // The spelling met first names a label that is not in the catalogue; later ones with the
        // same key are counted under it.
        overview_.labels.emplace_back().name = std::string(name);
        // Must grow together with `labels`, since Take() indexes both by the same number.
        rowCounts_.push_back(0);
    }
    AddSpelling(name, hash, found->second);
    return found->second;
}

std::unique_ptr<TPrepared> TOverviewConsumer::Prepare(const IXMLMijnlabelsType& document) const {
    auto counts = std::make_unique<TFileCounts>();
    // The spellings met so far by a hash of their bytes: open addressing, -1 for a free slot.
    std::vector<std::int32_t> slots(64, -1);
    counts->spellings.reserve(32);
    for (pugi::xml_node node = document->Node().first_child(); node; node = node.next_sibling()) {
        if (!IsElementNamed(node, "mijnlabel")) continue;
        ++counts->entries;
        // The first attribute of each name, as the accessors take it, in one walk.
        const char* starttijd = nullptr;
        const char* eindtijd = nullptr;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            // The first letter rules out most names without a call.
            if (name[0] == 's' && !starttijd && std::strcmp(name, "starttijd") == 0) {
                starttijd = a.value();
            } else if (name[0] == 'e' && !eindtijd && std::strcmp(name, "eindtijd") == 0) {
                eindtijd = a.value();
            }
        }
        __int128 duration = 0;
        // An entry without usable times still counts as a hit; it just adds nothing to the timed
        // count or the duration.
        const bool timed = UsableTimes(starttijd, eindtijd, duration);
        const char* plain = PlainText(FirstElement(node, "naam"));
        if (!plain) {
            counts->others.push_back({node, timed, duration});
            continue;
        }
        const std::string_view name(plain);
        const std::uint64_t hash = NameHash(name);
        std::size_t slot = hash & (slots.size() - 1);
        // Stops at a free slot or at the same name. Different names may share a slot, so the text
        // itself is compared.
        while (slots[slot] >= 0 && counts->spellings[slots[slot]].name != name) {
            slot = (slot + 1) & (slots.size() - 1);
        }
        TFileCounts::TSpelling* at = nullptr;
        if (slots[slot] >= 0) {
            at = &counts->spellings[slots[slot]];
        } else {
            slots[slot] = static_cast<std::int32_t>(counts->spellings.size());
            // Taken after the vector has grown. Rehash() moves slot numbers and leaves the
            // spellings in place, so the pointer still holds for the counting below.
            at = &counts->spellings.emplace_back();
            at->name = name;
            at->hash = hash;
            // Half full at most, so that a probe ends soon.
            if (counts->spellings.size() * 2 > slots.size()) Rehash(counts->spellings, slots);
        }
        ++at->count;
        if (timed) {
            ++at->timed;
            at->duration += duration;
        }
    }
    return counts;
}

bool TOverviewConsumer::Take(std::size_t index, const std::string& path,
                             const IXMLMijnlabelsType& document,
                             std::unique_ptr<TPrepared> prepared) {
    // Relies on `prepared` being what this class's Prepare() made for the same document, whose
    // tree the names and nodes point into.
    const auto& counts = static_cast<const TFileCounts&>(*prepared);
    // The names left to the accessor are read first: one that cannot be read leaves the whole
    // file out, as unreadable.
    std::vector<std::string> otherNames;
    otherNames.reserve(counts.others.size());
    try {
        for (const TFileCounts::TOther& other : counts.others) {
            xml::mijn_labels::TXMLMijnlabelType entry(document->OwnerDocument(), other.node);
            otherNames.push_back(entry.Naam());
        }
    } catch (const TCancelled&) {
        // A stop must end the pass and not be counted as an unreadable file.
        throw;
    } catch (...) {
        return Unreadable(index, path, std::current_exception());
    }

    touched_.clear();
    const auto add = [this](std::uint32_t label, std::uint32_t count, std::uint32_t timed,
                            __int128 duration) {
        TOverviewLabel& l = overview_.labels[label];
        // Tested before the count is added: zero means the label is new in this file, so it enters
        // touched_ once. If two spellings of one label occur 3 and 2 times, the file gets one cell
        // of 5 and the label's `files` rises by one.
        if (rowCounts_[label] == 0) touched_.push_back(label);
        rowCounts_[label] += count;
        l.hits += count;
        l.timed += timed;
        l.totalDuration += duration;
    };
    for (const TFileCounts::TSpelling& s : counts.spellings) {
        // LabelOf() may add a label and enlarge the arrays; it has finished before `add` takes a
        // reference into them.
        add(LabelOf(s.name, s.hash), s.count, s.timed, s.duration);
    }
    for (std::size_t o = 0; o < counts.others.size(); ++o) {
        const TFileCounts::TOther& other = counts.others[o];
        add(LabelOf(otherNames[o], NameHash(otherNames[o])), 1, other.timed ? 1 : 0,
            other.timed ? other.duration : 0);
    }
    for (const TFileCounts::TSpelling& s : counts.spellings) overview_.timedEntries += s.timed;
    for (const TFileCounts::TOther& other : counts.others) overview_.timedEntries += other.timed;

    // In the order met; Result() puts each row in label order once the labels are ordered.
    for (const std::uint32_t label : touched_) {
        ++overview_.labels[label].files;
        overview_.cells.push_back({label, rowCounts_[label]});
        // Resetting just the labels touched spares a walk over the whole label list for every
        // file.
        rowCounts_[label] = 0;
    }
    overview_.fileIndex.push_back(static_cast<std::uint32_t>(index));
    // The end of this row is the start of the next: row r runs from rowStart[r] up to rowStart[r +
    // 1]. A file without entries gets an empty row.
    overview_.rowStart.push_back(static_cast<std::uint32_t>(overview_.cells.size()));
    ++overview_.files;
    overview_.entries += counts.entries;
    if (counts.entries == 0) ++overview_.filesWithoutEntry;
    return true;
}

// The file gets no row and adds to no other total, so fileIndex and rowStart stay in step.
bool TOverviewConsumer::Unreadable(std::size_t, const std::string&, const std::exception_ptr&) {
    ++overview_.unreadable;
    return true;
}

TOverview TOverviewConsumer::Result() {
    TOverview result = std::move(overview_);
    const std::size_t count = result.labels.size();
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // Stable, so labels that the collator puts neither before the other keep the order in which
    // they were met.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return collator_->Before(result.labels[a].name, result.labels[b].name);
    });
    std::vector<std::uint32_t> newIndex(count);
    std::vector<TOverviewLabel> sorted;
    sorted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The inverse of `order`, from old number to new: an order of {2, 0, 1} gives newIndex {1,
        // 2, 0}.
        newIndex[order[i]] = static_cast<std::uint32_t>(i);
        sorted.push_back(std::move(result.labels[order[i]]));
    }
    result.labels = std::move(sorted);
    for (std::size_t r = 0; r + 1 < result.rowStart.size(); ++r) {
        const auto begin = result.cells.begin() + result.rowStart[r];
        const auto end = result.cells.begin() + result.rowStart[r + 1];
        // Renumbered before the sort, which compares the new numbers. A label has at most one cell
        // in a row, so no two compare equal.
        for (auto cell = begin; cell != end; ++cell) cell->label = newIndex[cell->label];
        std::sort(begin, end,
                  [](const TMatrixCell& a, const TMatrixCell& b) { return a.label < b.label; });
    }
    byKey_.clear();
    spelled_.clear();
    return result;
}

// Runs the consumer as the sole view of a pass; an error or a stop that leaves the pass gives no
// partial overview.
TOverview ReadOverview(const std::vector<std::string>& paths,
                       const std::vector<TCatalogueLabel>& catalogue, TWork* work) {
    TOverviewConsumer overview(catalogue);
    ReadEachFileOnce(paths, {&overview}, work);
    return overview.Result();
}

}  // namespace gleanor
