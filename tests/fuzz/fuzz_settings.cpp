// Loads a settings file made of the input bytes and reads it as start-up does: title, author,
// description, the two folders with a delimiter appended, the `use` flag as a Boolean, the
// two file names and the choice for unreadable files, stopping at the first error. The program's
// own errors are expected; anything else is a finding.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/Paths.h"
#include "core/VariantBoolean.h"
#include "documents/xmlSettingsGleanor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gleanor;
    const auto settings = fuzz::LoadChecked(data, size, "invoer", xml::settings::LoadInvoer);
    if (!settings) return 0;
    try {
        settings->Titel();
        settings->Auteur();
        settings->Beschrijving();
        IncludeTrailingDelimiter(settings->Leesdir());
        IncludeTrailingDelimiter(settings->Schrijfdir());
        const auto files = settings->Files();
        VariantToBoolean(files->GetAttribute("use"));
        files->Fn_results();
        files->Fn_availablelabels();
        settings->Onleesbaar();
    } catch (const Error&) {
    }
    return 0;
}
