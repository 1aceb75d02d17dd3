#pragma once
// Telling well-formed UTF-8 from bytes that are not: the one check of the program, for file
// names, texts written into documents and paths shown alike.

#include <cstddef>
#include <string_view>

namespace gleanor {

// The length of the well-formed UTF-8 sequence that starts at `p` (before `end`), or, negated,
// the length of the maximal invalid subpart there: the lead byte and the continuation bytes that
// fit it. Overlong forms, surrogates and values past U+10FFFF are not well-formed.
inline int Utf8SequenceAt(const unsigned char* p, const unsigned char* end) {
    const unsigned lead = p[0];
    if (lead < 0x80) return 1;
    int need;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
    } else if (lead == 0xE0) {
        need = 2;
        low = 0xA0;  // shorter forms are overlong
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        need = 2;
    } else if (lead == 0xED) {
        need = 2;
        high = 0x9F;  // beyond are the surrogates
    } else if (lead == 0xF0) {
        need = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        need = 3;
    } else if (lead == 0xF4) {
        need = 3;
        high = 0x8F;  // beyond is past U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i <= need; ++i) {
        if (p + i >= end) return -i;
        const unsigned next = p[i];
        if (next < low || next > high) return -i;
        low = 0x80;
        high = 0xBF;
    }
    return need + 1;
}

// The length of the longest prefix of `text` that is well-formed UTF-8 (the whole text when it
// all is).
std::size_t ValidUtf8Prefix(std::string_view text);

// Whether all of `text` is well-formed UTF-8.
inline bool IsValidUtf8(std::string_view text) { return ValidUtf8Prefix(text) == text.size(); }

}  // namespace gleanor
