#include "documents/ZoekStreamWriter.h"

#include <array>
#include <charconv>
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

// Appends `value` escaped for the context `kind`. The tree holds C strings, so a text ends at
// its first NUL, as it does when the tree is saved.
void AppendEscaped(std::string& out, std::string_view value, unsigned char kind) {
    const std::size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p < end) {
        const char* run = p;
        while (p < end && !(kSpecials[static_cast<unsigned char>(*p)] & kind)) ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        switch (*p) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default: {
                // Control characters as two decimal digits, as the tree's writer puts them.
                const auto c = static_cast<unsigned char>(*p);
                const char reference[] = {'&', '#', static_cast<char>('0' + c / 10),
                                          static_cast<char>('0' + c % 10), ';'};
                out.append(reference, sizeof reference);
            }
        }
        ++p;
    }
}

void AppendDecimal(std::string& out, std::int64_t value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// Appends ` name="value"` for an integer attribute.
void AppendIntAttribute(std::string& out, std::string_view name, std::int64_t value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendDecimal(out, value);
    out += '"';
}

// Appends `<name>text</name>` for an element holding one text node.
void AppendTextElement(std::string& out, std::string_view name, std::string_view text) {
    out += '<';
    out += name;
    out += '>';
    AppendEscaped(out, text, kText);
    out += "</";
    out += name;
    out += '>';
}

}  // namespace

TZoekStreamWriter::TZoekStreamWriter(const std::string& path, std::string_view datum,
                                     std::int32_t found, std::string_view naam)
    : file_(path) {
    buffer_.reserve(TBlockFileWriter::kBlock + 4096);
    buffer_ += "<?xml version=\"1.0\"?><zoek><zoeklabel datum=\"";
    AppendEscaped(buffer_, datum, kAttribute);
    buffer_ += '"';
    AppendIntAttribute(buffer_, "found", found);
    buffer_ += '>';
    AppendTextElement(buffer_, "naam", naam);
    buffer_ += "</zoeklabel>";
}

void TZoekStreamWriter::AddBestand(std::string_view filenaam, std::int32_t startrij,
                                   std::int32_t eindrij, std::int64_t starttijd,
                                   std::int64_t eindtijd, std::string_view tekst) {
    if (!resultaten_) {
        buffer_ += "<resultaten>";
        resultaten_ = true;
    }
    buffer_ += "<bestand";
    AppendIntAttribute(buffer_, "startrij", startrij);
    AppendIntAttribute(buffer_, "eindrij", eindrij);
    AppendIntAttribute(buffer_, "starttijd", starttijd);
    AppendIntAttribute(buffer_, "eindtijd", eindtijd);
    buffer_ += '>';
    AppendTextElement(buffer_, "filenaam", filenaam);
    AppendTextElement(buffer_, "tekst", tekst);
    buffer_ += "</bestand>";
    if (buffer_.size() >= TBlockFileWriter::kBlock) Pass();
}

void TZoekStreamWriter::Commit() {
    if (resultaten_) buffer_ += "</resultaten>";
    buffer_ += "</zoek>";
    Pass();
    file_.Commit();
}

void TZoekStreamWriter::Pass() {
    file_.Write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

}  // namespace gleanor::xml::labelsearch
