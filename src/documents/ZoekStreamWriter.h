#pragma once
// Writing a search-results document (root `zoek`) straight to its file, hit by hit.

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/BlockFileWriter.h"
#include "documents/XmlEscape.h"

namespace gleanor::xml::labelsearch {

// Writes the document that NewZoek(), Zoeklabel()->SetDatum/SetFound/SetNaam, one
// Resultaten()->Add() with SetFilenaam, SetStartrij, SetEindrij, SetStarttijd, SetEindtijd and
// SetTekst per hit, and SaveToFile() would write, without building the tree; byte for byte the
// same while the texts are valid UTF-8 free of the characters below. The document is always
// well-formed XML 1.0: characters it cannot carry and invalid UTF-8 are written as U+FFFD, and
// CR (in the date also tab and LF) as character references, so that every text reads back as
// written. The old file is replaced only by Commit(), and a link at the path is replaced rather
// than followed; failures are XmlSaveError as SaveToFile reports them.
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
    void PutEscaped(std::string_view value, TXmlPlace place);

    TBlockFileWriter file_;
    bool resultaten_ = false;
    // The last `filenaam` and its escaped form: the hits of one file follow each other, and a
    // long path is escaped once for them all.
    std::string filenaam_;
    std::string escapedFilenaam_;
    bool haveFilenaam_ = false;
};

}  // namespace gleanor::xml::labelsearch
