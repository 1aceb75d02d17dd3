#pragma once
// Writing a search-results document (root `zoek`) straight to its file, hit by hit.

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/BlockFileWriter.h"

namespace gleanor::xml::labelsearch {

// Writes, byte for byte, the file that NewZoek(), Zoeklabel()->SetDatum/SetFound/SetNaam, one
// Resultaten()->Add() with SetFilenaam, SetStartrij, SetEindrij, SetStarttijd, SetEindtijd and
// SetTekst per hit, and SaveToFile() would write, without building the tree. The old file is
// replaced only by Commit(); failures are XmlSaveError as SaveToFile reports them.
class TZoekStreamWriter {
public:
    // Opens the file at `path` and writes the declaration and `zoeklabel`.
    TZoekStreamWriter(const std::string& path, std::string_view datum, std::int32_t found,
                      std::string_view naam);
    // Writes one `bestand`; the first one opens `resultaten`.
    void AddBestand(std::string_view filenaam, std::int32_t startrij, std::int32_t eindrij,
                    std::int64_t starttijd, std::int64_t eindtijd, std::string_view tekst);
    // Closes the document and replaces the file with it.
    void Commit();
    // Closes the document and writes it to the temporary; the save then goes on with File()'s
    // Sync() and Replace().
    void Finish();
    TBlockFileWriter& File() { return file_; }

private:
    void Put(std::string_view text);
    void PutEscaped(std::string_view value, unsigned char kind);

    TBlockFileWriter file_;
    bool resultaten_ = false;
};

}  // namespace gleanor::xml::labelsearch
