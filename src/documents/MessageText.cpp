#include "documents/MessageText.h"

namespace gleanor {

namespace {

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

std::string QuotedValue(std::string_view value) {
    // Most values are short: a value no longer in bytes than the limit is within it.
    if (value.size() <= kQuotedCharacters) return std::string(value);
    std::size_t characters = 0;
    std::size_t cut = value.size();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!StartsCharacter(value[i])) continue;
        if (characters == kQuotedCharacters) cut = i;
        ++characters;
    }
    if (characters <= kQuotedCharacters) return std::string(value);
    return std::string(value.substr(0, cut)) + "\xE2\x80\xA6 (" + std::to_string(characters) +
           " characters)";
}

}  // namespace gleanor
