// Loads a label catalogue made of the input bytes and fills the catalogue grid from it, as the
// program does when it opens a catalogue. The program's own errors are expected; anything else
// is a finding.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/AvailableLabels.h"
#include "documents/XML_de_labels.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gleanor;
    const auto labels = fuzz::LoadChecked(data, size, "labels", xml::de_labels::LoadLabels);
    if (!labels) return 0;
    TStringGrid grid(CatalogueGridHeaders(), 100);
    try {
        FillAvailableLabels(*labels, grid);
    } catch (const Error&) {
    }
    return 0;
}
