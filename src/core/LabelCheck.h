#pragma once
// The check of the labelling: what is wrong in the labelled files and the catalogue. It is a
// consumer of the read pass, so that it reads each file once, beside the other views of the pass.
//
// Per entry (`mijnlabel`, counted from 1 in its file): its `naam` equal to no catalogue label
// under the label comparison (error, with a suggestion when one label is close), missing or empty
// (error) or holding more than one text node (error); `startrij`/`eindrij` missing, no number or
// out of range, with the messages the search raises (error), or start after end (warning);
// `starttijd`/`eindtijd` that the export would refuse as no integer numeral (warning), or start
// after end (warning). Per file: a file that cannot be loaded (error, its load error, the check
// goes on); two entries of one label (under the comparison) with the same rows and times
// (duplicate entry, warning), or else whose time spans overlap (warning; spans that only touch do
// not). Per catalogue: an empty name (warning), a name equal to an earlier one (warning), and,
// once every file was read, a label no entry uses (note).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/CheckFindings.h"
#include "core/Collation.h"
#include "core/LabelSuggestion.h"
#include "core/ReadPass.h"

namespace gleanor {

// The catalogue a check compares with.
struct TCheckCatalogue {
    std::string path;                 // the catalogue file, as findings about it name it
    std::vector<std::string> labels;  // its names, in catalogue order
};

class TLabelCheck : public TReadConsumer {
public:
    // A check of `files` labelled files against `catalogue` (none: the checks that need one are
    // skipped), comparing names with `collator`, which nothing else may use meanwhile.
    TLabelCheck(const LabelCollator& collator, std::optional<TCheckCatalogue> catalogue,
                std::size_t files);

    std::unique_ptr<TPrepared> Prepare(
        const xml::mijn_labels::IXMLMijnlabelsType& document) const override;
    bool Take(std::size_t index, const std::string& path,
              const xml::mijn_labels::IXMLMijnlabelsType& document,
              std::unique_ptr<TPrepared> prepared) override;
    bool Unreadable(std::size_t index, const std::string& path,
                    const std::exception_ptr& error) override;

    // After the pass: the catalogue's findings; the unused labels only when `completed` (every
    // file was read). Call once.
    void Finish(bool completed);

    const TCheckFindings& Findings() const { return findings_; }
    TCheckFindings TakeFindings() { return std::move(findings_); }
    // Files taken so far (read or found unreadable).
    std::size_t FilesChecked() const { return checked_; }
    std::size_t Files() const { return files_; }
    bool HasCatalogue() const { return catalogue_.has_value(); }

private:
    // What the check knows of a name met in the files.
    struct TName {
        std::uint32_t group;       // names equal under the comparison share it
        std::uint32_t catalogued;  // the catalogue label it equals, or kNone
        std::uint32_t suggestion;  // the catalogue label to suggest, or kNone
    };
    const TName& NameInfo(std::string_view name);

    const LabelCollator& collator_;
    const std::optional<TCheckCatalogue> catalogue_;
    const std::size_t files_;
    std::unique_ptr<TLabelSuggester> suggester_;
    std::unordered_map<std::string, std::uint32_t> catalogueKeys_;  // sort key → first label
    std::unordered_map<std::string, std::uint32_t> groupKeys_;      // sort key → group
    std::unordered_map<std::string, TName> names_;
    std::vector<bool> used_;  // per catalogue label
    TCheckFindings findings_;
    std::size_t checked_ = 0;
};

// The line of a load error's message ("…\r\nLine: <n>\r\n…"); 0 when it names none.
std::uint32_t LineOfLoadError(const std::string& message);

}  // namespace gleanor
