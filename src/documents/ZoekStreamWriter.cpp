#include "documents/ZoekStreamWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gleanor::xml::labelsearch {

namespace {

// Which bytes the document writer escapes: in element text, control characters other than
// tab, CR and LF, and & < >; in attribute values every control character, and & < ".
enum : unsigned char { kText = 1, kAttribute = 2 };

constexpr std::array<unsigned char, 256> MakeSpecials() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 32; ++c) {
        table[c] = kAttribute;
        if (c != '\t' && c != '\n' && c != '\r') table[c] |= kText;
    }
    table['&'] = kText | kAttribute;
    table['<'] = kText | kAttribute;
    table['>'] = kText;
    table['"'] = kAttribute;
    return table;
}

constexpr std::array<unsigned char, 256> kSpecials = MakeSpecials();

// The most bytes one byte becomes when escaped ("&quot;").
constexpr std::size_t kMaxEscaped = 6;

// Writes the bytes from `p` to `end` escaped for the context `kind` at `out`, which has room for
// kMaxEscaped bytes per byte, and returns the end of what it wrote. The tree holds C strings, so
// a text ends at its first NUL, as it does when the tree is saved; `cut` tells that it was met.
char* EscapeInto(char* out, const char* p, const char* const end, unsigned char kind, bool& cut) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t third = kOnes * static_cast<unsigned char>(kind == kText ? '>' : '"');
    const auto zeroIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    while (p < end) {
        // Eight bytes at a time while none of them may need escaping, which is nearly always:
        // a word passes when no byte is below 0x20, nor one of & < and > or ".
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t suspect = ((word - kOnes * 0x20) & ~word & kHighs) |
                                          zeroIn(word ^ (kOnes * '&')) |
                                          zeroIn(word ^ (kOnes * '<')) | zeroIn(word ^ third);
            if (suspect) break;
            std::memcpy(out, p, 8);
            out += 8;
            p += 8;
        }
        // Then byte by byte over the next eight, which decides exactly.
        for (const char* const stop = p + std::min<std::ptrdiff_t>(end - p, 8); p < stop; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (!(kSpecials[c] & kind)) {
                *out++ = static_cast<char>(c);
                continue;
            }
            switch (c) {
                case '\0':
                    cut = true;
                    return out;
                case '&':
                    std::memcpy(out, "&amp;", 5);
                    out += 5;
                    break;
                case '<':
                    std::memcpy(out, "&lt;", 4);
                    out += 4;
                    break;
                case '>':
                    std::memcpy(out, "&gt;", 4);
                    out += 4;
                    break;
                case '"':
                    std::memcpy(out, "&quot;", 6);
                    out += 6;
                    break;
                default:
                    // Control characters as two decimal digits, as the tree's writer puts them.
                    out[0] = '&';
                    out[1] = '#';
                    out[2] = static_cast<char>('0' + c / 10);
                    out[3] = static_cast<char>('0' + c % 10);
                    out[4] = ';';
                    out += 5;
            }
        }
    }
    return out;
}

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
    PutEscaped(datum, kAttribute);
    char* out = file_.Claim(kMarkupRoom);
    *out++ = '"';
    out = IntAttributeInto(out, "found", found);
    file_.Advance(CopyInto(out, "><naam>"));
    PutEscaped(naam, kText);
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
    PutEscaped(filenaam, kText);
    Put("</filenaam><tekst>");
    PutEscaped(tekst, kText);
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

void TZoekStreamWriter::PutEscaped(std::string_view value, unsigned char kind) {
    // In pieces, so that a very long text does not need six times its size at once.
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    bool cut = false;
    while (!value.empty() && !cut) {
        const std::size_t n = std::min(value.size(), kPiece);
        char* out = file_.Claim(n * kMaxEscaped);
        file_.Advance(EscapeInto(out, value.data(), value.data() + n, kind, cut));
        value.remove_prefix(n);
    }
}

}  // namespace gleanor::xml::labelsearch
