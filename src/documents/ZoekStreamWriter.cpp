#include "documents/ZoekStreamWriter.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "documents/XmlEscape.h"

namespace gleanor::xml::labelsearch {

namespace {

// The longest `filenaam` whose escaped form is kept for the next hits.
constexpr std::size_t kLongestKeptFilenaam = std::size_t{1} << 16;

// Room for the markup around values and for decimal numbers.
constexpr std::size_t kMarkupRoom = 256;

// Writes ` name="value"` for an integer attribute; the name is at most 16 bytes.
char* IntAttributeInto(char* out, std::string_view name, std::int64_t value) {
    *out++ = ' ';
    out = CopyInto(out, name);
    *out++ = '=';
    *out++ = '"';
    out = std::to_chars(out, out + 24, value).ptr;
    *out++ = '"';
    return out;
}

}  // namespace

TZoekStreamWriter::TZoekStreamWriter(const std::string& path, std::string_view datum,
                                     std::int32_t found, std::string_view naam)
    : file_(path) {
    Put("<?xml version=\"1.0\"?><zoek><zoeklabel datum=\"");
    PutEscaped(datum, TXmlPlace::kAttribute);
    char* out = file_.Claim(kMarkupRoom);
    *out++ = '"';
    out = IntAttributeInto(out, "found", found);
    file_.Advance(CopyInto(out, "><naam>"));
    PutEscaped(naam, TXmlPlace::kText);
    Put("</naam></zoeklabel>");
}

void TZoekStreamWriter::AddBestand(std::string_view filenaam, std::int32_t startrij,
                                   std::int32_t eindrij, std::int64_t starttijd,
                                   std::int64_t eindtijd, std::string_view tekst) {
    char* out = file_.Claim(kMarkupRoom);
    if (!resultaten_) {
        out = CopyInto(out, "<resultaten>");
        resultaten_ = true;
    }
    out = CopyInto(out, "<bestand");
    out = IntAttributeInto(out, "startrij", startrij);
    out = IntAttributeInto(out, "eindrij", eindrij);
    out = IntAttributeInto(out, "starttijd", starttijd);
    out = IntAttributeInto(out, "eindtijd", eindtijd);
    file_.Advance(CopyInto(out, "><filenaam>"));
    if (filenaam.size() > kLongestKeptFilenaam) {
        PutEscaped(filenaam, TXmlPlace::kText);  // no path is this long; nothing kept for it
    } else {
        if (!haveFilenaam_ || filenaam != filenaam_) {
            filenaam_.assign(filenaam);
            escapedFilenaam_.resize(filenaam.size() * kMaxEscapedPerByte);
            char* const start = escapedFilenaam_.data();
            escapedFilenaam_.resize(static_cast<std::size_t>(
                EscapeXmlInto(start, filenaam, TXmlPlace::kText, TXmlChars::kWellFormed) -
                start));
            haveFilenaam_ = true;
        }
        Put(escapedFilenaam_);
    }
    Put("</filenaam><tekst>");
    PutEscaped(tekst, TXmlPlace::kText);
    Put("</tekst></bestand>");
}

void TZoekStreamWriter::Commit() {
    Finish();
    file_.Replace(file_.Sync());
}

void TZoekStreamWriter::Finish() {
    if (resultaten_) Put("</resultaten>");
    Put("</zoek>");
    file_.Finish();
}

void TZoekStreamWriter::Put(std::string_view text) {
    file_.Advance(CopyInto(file_.Claim(text.size()), text));
}

void TZoekStreamWriter::PutEscaped(std::string_view value, TXmlPlace place) {
    // In pieces, so that a very long text does not need six times its size at once. A piece
    // ends where a character does, so that no character is cut in two.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    while (!value.empty()) {
        std::size_t n = std::min(value.size(), kPiece);
        while (n < value.size() && n > kPiece - 4 &&
               (static_cast<unsigned char>(value[n]) & 0xC0) == 0x80) {
            --n;
        }
        char* out = file_.Claim(n * kMaxEscapedPerByte);
        file_.Advance(EscapeXmlInto(out, value.substr(0, n), place, TXmlChars::kWellFormed));
        value.remove_prefix(n);
    }
}

}  // namespace gleanor::xml::labelsearch
