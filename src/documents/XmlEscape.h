#pragma once
// Escaping text for XML character data and attribute values, so that a reader gets back exactly
// the text that was written.

#include <cstddef>
#include <string_view>

namespace gleanor::xml {

// Where a text goes: between tags, or inside a double-quoted attribute value.
enum class TXmlPlace { kText, kAttribute };

// How an escaped text treats what XML 1.0 cannot carry.
enum class TXmlChars {
    // Bytes pass as they are, control characters as character references: what our own loader
    // reads back exactly, whatever the text holds.
    kKeep,
    // The output is always XML 1.0 in UTF-8: control characters other than tab, LF and CR,
    // U+FFFE, U+FFFF and every invalid UTF-8 sequence (one per maximal invalid subpart) become
    // U+FFFD.
    kWellFormed,
};

// The most bytes one input byte becomes.
constexpr std::size_t kMaxEscapedPerByte = 6;

// Writes `text` escaped for `place` at `out`, which has room for kMaxEscapedPerByte bytes per
// byte of `text`, and returns the end of what it wrote. `&` and `<` are always escaped, `>` in
// text, `"` in attributes; CR always as "&#13;", and in attributes tab and LF as "&#9;" and
// "&#10;", since a reader turns those into other characters when they stand as they are.
char* EscapeXmlInto(char* out, std::string_view text, TXmlPlace place, TXmlChars chars);

}  // namespace gleanor::xml
