#include "documents/MessageText.h"

namespace gleanor {

namespace {

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string QuotedValue(std::string_view value) {
    std::size_t characters = 0;
    std::size_t cut = value.size();
    // Most values are short: a value no longer in bytes than the limit is within it.
    if (value.size() > kQuotedCharacters) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!StartsCharacter(value[i])) continue;
            if (characters == kQuotedCharacters) cut = i;
            ++characters;
        }
    }
    std::string quoted;
    quoted.reserve(cut + 32);
    // A message is read as a C string: a NUL would end it.
    for (const char c : value.substr(0, cut)) {
        if (c == '\0') {
            quoted += "\xEF\xBF\xBD";
        } else {
            quoted += c;
        }
    }
    if (cut < value.size()) {
        quoted += "\xE2\x80\xA6 (" + std::to_string(characters) + " characters)";
    }
    return quoted;
}

}  // namespace gleanor
