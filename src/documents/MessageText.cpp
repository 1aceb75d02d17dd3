#include "documents/MessageText.h"

namespace gleanor {

namespace {

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Appends `text`, each NUL (which would end the message early) as U+FFFD.
void AppendReadable(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += c;
        }
    }
}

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
    AppendReadable(quoted, value.substr(0, cut));
    if (cut < value.size()) {
        quoted += "\xE2\x80\xA6 (" + std::to_string(characters) + " characters)";
    }
    return quoted;
}

std::string QuotedPath(std::string_view path) {
    std::size_t characters = 0;
    if (path.size() > kQuotedCharacters) {
        for (const char c : path) characters += StartsCharacter(c) ? 1 : 0;
    }
    if (characters <= kQuotedCharacters) {
        std::string quoted;
        AppendReadable(quoted, path);
        return quoted;
    }
    // The start says where, the end names the file: both are kept, the middle goes.
    constexpr std::size_t kKept = kQuotedCharacters / 2;
    std::size_t head = 0;
    for (std::size_t seen = 0; head < path.size(); ++head) {
        if (StartsCharacter(path[head]) && seen++ == kKept) break;
    }
    std::size_t tail = path.size();
    for (std::size_t seen = 0; tail > 0 && seen < kKept;) {
        --tail;
        if (StartsCharacter(path[tail])) ++seen;
    }
    std::string quoted;
    quoted.reserve(head + (path.size() - tail) + 32);
    AppendReadable(quoted, path.substr(0, head));
    quoted += "\xE2\x80\xA6";
    AppendReadable(quoted, path.substr(tail));
    quoted += " (" + std::to_string(characters) + " characters)";
    return quoted;
}

}  // namespace gleanor
