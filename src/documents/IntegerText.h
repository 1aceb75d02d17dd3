#pragma once
// Reading an integer from its text: the one numeral reader of the program, for the attributes of
// the documents and the cells of an export alike.

#include <cstdint>
#include <string_view>

namespace gleanor {

// How a numeral may be written beyond blanks, an optional sign and decimal digits.
struct TIntegerForm {
    bool hexadecimal = false;     // "$", "x", "X", "0x" or "0X" may introduce hexadecimal digits
    bool tabIsBlank = false;      // a tab counts as a blank, besides a space
    bool trailingBlanks = false;  // blanks may follow the digits, as they may precede the sign
};

// What reading a numeral found.
enum class TIntegerRead {
    kOk,
    kNotANumeral,  // not of the form (a sign or prefix without digits included)
    kOutOfRange,   // of the form, but below the least or above the greatest value asked for
};

// Reads `text` as a numeral of `form` into `out` when its value lies in [least, greatest]; `out`
// is left as it was otherwise.
TIntegerRead ReadInteger(std::string_view text, const TIntegerForm& form, std::int64_t least,
                         std::int64_t greatest, std::int64_t& out);

}  // namespace gleanor
