#include "documents/IntegerText.h"

#include <cstddef>

namespace gleanor {

TIntegerRead ReadInteger(std::string_view text, const TIntegerForm& form, std::int64_t least,
                         std::int64_t greatest, std::int64_t& out) {
    const auto blank = [&form](char c) { return c == ' ' || (form.tabIsBlank && c == '\t'); };
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && blank(text[i])) ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (form.hexadecimal) {
        if (i < end && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
            base = 16;
            ++i;
        } else if (i + 1 < end && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
    }
    if (form.trailingBlanks) {
        while (end > i && blank(text[end - 1])) --end;
    }
    if (i == end) return TIntegerRead::kNotANumeral;  // a sign or prefix without digits

    // Most numerals are short decimals, which cannot overflow 64 bits: no check per digit.
    if (base == 10 && end - i <= 18) {
        std::int64_t magnitude = 0;
        for (; i < end; ++i) {
            const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
            if (digit > 9) return TIntegerRead::kNotANumeral;
            magnitude = magnitude * 10 + digit;
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (value < least || value > greatest) return TIntegerRead::kOutOfRange;
        out = value;
        return TIntegerRead::kOk;
    }

    // The magnitude may reach |least|, which may be one more than `greatest` can be.
    const std::uint64_t limit =
        negative ? (least < 0 ? static_cast<std::uint64_t>(-(least + 1)) + 1u : 0u)
                 : (greatest < 0 ? 0u : static_cast<std::uint64_t>(greatest));
    // Divided once here rather than once per digit, and by a constant so that no hardware
    // division is needed.
    const std::uint64_t cutoff = base == 10 ? limit / 10 : limit / 16;
    const unsigned cutoffDigit = static_cast<unsigned>(base == 10 ? limit % 10 : limit % 16);
    std::uint64_t magnitude = 0;
    bool outOfRange = false;
    // Every character is looked at: a text that is no numeral says so, however large it reads.
    for (; i < end; ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return TIntegerRead::kNotANumeral;
        }
        if (outOfRange) continue;
        if (magnitude > cutoff || (magnitude == cutoff && digit > cutoffDigit)) {
            outOfRange = true;
            continue;
        }
        magnitude = magnitude * base + digit;
    }
    if (outOfRange) return TIntegerRead::kOutOfRange;
    const std::int64_t value =
        negative ? static_cast<std::int64_t>(0u - magnitude) : static_cast<std::int64_t>(magnitude);
    // A limit of 0 for the sign that lies outside the range lets only zero through.
    if (value < least || value > greatest) return TIntegerRead::kOutOfRange;
    out = value;
    return TIntegerRead::kOk;
}

}  // namespace gleanor
