// Loads a labelled file made of the input bytes and reads its entries as the search does: the
// count once, every entry's name, and for the entries whose name matches the search word (the
// first name met) the rows, times and text. The program's own errors are expected; anything
// else (a crash, a sanitizer report, another exception) is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "core/Collation.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto labels = fuzz::LoadChecked(data, size, "mijnlabels", [](const std::string& path) {
        return xml::mijn_labels::LoadMijnlabels(path);
    });
    if (labels) Search(*labels);
    return 0;
}
