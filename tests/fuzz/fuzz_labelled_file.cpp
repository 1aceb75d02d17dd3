// Loads a labelled file made of the input bytes and reads its entries as the search does: the
// count once, every entry's name, and for the entries whose name matches the search word (the
// first name met) the rows, times and text; before that, checks its labelling as "Check labels"
// does, which must never raise: bad input is a finding of the check. The program's own errors
// are expected of the search; anything else (a crash, a sanitizer report, another exception) is
// a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/Collation.h"
#include "core/LabelCheck.h"
#include "documents/XML_mijn_labels.h"

namespace {

using namespace gleanor;

void Search(xml::mijn_labels::TXMLMijnlabelsType& labels) {
    static const LabelCollator& collator = LabelCollator::Instance();
    const auto entries = labels.Mijnlabel();
    const int count = entries->Count();
    std::string word;
    bool haveWord = false;
    for (int i = 0; i < count; ++i) {
        // An error ends the search in the program; here each entry is read on its own, so that
        // one bad entry does not hide the rest of the input from the fuzzer.
        try {
            const auto entry = entries->Items(i);
            const std::string naam = entry->Naam();
            if (!haveWord) {
                word = naam;
                haveWord = true;
            }
            if (!collator.Equal(word, naam)) continue;
            entry->Naam();
            entry->Startrij();
            entry->Eindrij();
            entry->Starttijd();
            entry->Eindtijd();
            entry->Tekst();
        } catch (const Error&) {
        }
    }
    fuzz::Check(entries->Count() == count, "reading the entries changed their number");
}

// The check of one file against a small catalogue: every finding names an entry of the file.
void CheckLabelling(const xml::mijn_labels::IXMLMijnlabelsType& labels, const std::string& path) {
    static const LabelCollator& collator = LabelCollator::Instance();
    TLabelCheck check(collator, TCheckCatalogue{"catalogue.xml", {"music", "Laughter", ""}}, 1);
    check.Take(0, path, labels, check.Prepare(labels));
    check.Finish(true);
    std::size_t entries = 0;
    for (pugi::xml_node node = labels->Node().first_child(); node; node = node.next_sibling()) {
        entries += node.type() == pugi::node_element && std::string(node.name()) == "mijnlabel";
    }
    const TCheckFindings& findings = check.Findings();
    for (std::size_t i = 0; i < findings.Count(); ++i) {
        if (findings.File(i) == "catalogue.xml") continue;
        fuzz::Check(findings.Entry(i) >= 1 && findings.Entry(i) <= entries,
                    "a finding names no entry of the file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string loaded;
    const auto labels =
        fuzz::LoadChecked(data, size, "mijnlabels", [&loaded](const std::string& path) {
            loaded = path;
            return xml::mijn_labels::LoadMijnlabels(path);
        });
    if (labels) {
        CheckLabelling(labels, loaded);
        Search(*labels);
    }
    return 0;
}
