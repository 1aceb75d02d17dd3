#include "documents/XmlEscape.h"

#include <cstdint>
#include <cstring>

#include "documents/Utf8.h"

namespace gleanor::xml {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

char* Put(char* out, const char* text, std::size_t size) {
    std::memcpy(out, text, size);
    return out + size;
}

// "&#<decimal>;" for a control character.
char* PutReference(char* out, unsigned c) {
    *out++ = '&';
    *out++ = '#';
    if (c >= 10) *out++ = static_cast<char>('0' + c / 10);
    *out++ = static_cast<char>('0' + c % 10);
    *out++ = ';';
    return out;
}

}  // namespace

char* EscapeXmlInto(char* out, std::string_view text, TXmlPlace place, TXmlChars chars) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const bool attribute = place == TXmlPlace::kAttribute;
    const bool wellFormed = chars == TXmlChars::kWellFormed;

    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const std::uint64_t third = kOnes * static_cast<unsigned char>(attribute ? '"' : '>');
    const std::uint64_t highs = wellFormed ? kHighs : 0;
    const auto zeroIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };

    while (p < end) {
        // Eight bytes at a time while none of them may need attention, which is nearly always:
        // no control character, none of & < and > or ", and, when the output must be
        // well-formed, no byte of a multi-byte sequence to check.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t suspect =
                ((word - kOnes * 0x20) & ~word & kHighs) | zeroIn(word ^ (kOnes * '&')) |
                zeroIn(word ^ (kOnes * '<')) | zeroIn(word ^ third) | (word & highs);
            if (suspect) break;
            std::memcpy(out, p, 8);
            out += 8;
            p += 8;
        }
        // Then character by character over the next eight bytes, which decides exactly.
        for (const unsigned char* const stop = p + (end - p < 8 ? end - p : 8); p < stop;) {
            const unsigned c = *p;
            if (c >= 0x80) {
                if (!wellFormed) {
                    *out++ = static_cast<char>(*p++);
                    continue;
                }
                const int length = Utf8SequenceAt(p, end);
                if (length < 0) {
                    out = Put(out, kReplacement, 3);
                    p += -length;
                } else if (length == 3 && c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) {
                    out = Put(out, kReplacement, 3);  // U+FFFE and U+FFFF are no characters
                    p += 3;
                } else {
                    out = Put(out, reinterpret_cast<const char*>(p), length);
                    p += length;
                }
                continue;
            }
            ++p;
            switch (c) {
                case '&':
                    out = Put(out, "&amp;", 5);
                    break;
                case '<':
                    out = Put(out, "&lt;", 4);
                    break;
                case '>':
                    if (attribute) {
                        *out++ = '>';
                    } else {
                        out = Put(out, "&gt;", 4);
                    }
                    break;
                case '"':
                    if (attribute) {
                        out = Put(out, "&quot;", 6);
                    } else {
                        *out++ = '"';
                    }
                    break;
                case '\r':
                    // A reader turns a CR as it stands into a line feed.
                    out = Put(out, "&#13;", 5);
                    break;
                case '\t':
                case '\n':
                    // In an attribute value a reader turns them into blanks.
                    if (attribute) {
                        out = PutReference(out, c);
                    } else {
                        *out++ = static_cast<char>(c);
                    }
                    break;
                default:
                    if (c >= 0x20) {
                        *out++ = static_cast<char>(c);
                    } else if (wellFormed) {
                        out = Put(out, kReplacement, 3);
                    } else {
                        out = PutReference(out, c);
                    }
            }
        }
    }
    return out;
}

}  // namespace gleanor::xml
