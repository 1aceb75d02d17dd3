#pragma once
// Quoting a value or a path of any size in a message that a person reads.

#include <cstddef>
#include <string>
#include <string_view>

namespace gleanor {

// The most characters of a value a message quotes.
constexpr std::size_t kQuotedCharacters = 200;

// The value as a message quotes it: unchanged up to kQuotedCharacters characters; a longer one
// as its first kQuotedCharacters characters (never cutting one in two), "…" and its length in
// characters, e.g. "abc… (10485760 characters)". Characters are counted as UTF-8 sequences. A
// NUL, which would end the message early, is quoted as U+FFFD.
std::string QuotedValue(std::string_view value);

// A path as a message quotes it: unchanged up to kQuotedCharacters characters; a longer one as
// its first and its last kQuotedCharacters / 2 characters around "…", and its length, e.g.
// "/home/ann/xxx…xxx/Results_a.xml (1048641 characters)": where it is and the file's name both
// stay. Counted and cut as QuotedValue() does.
std::string QuotedPath(std::string_view path);

}  // namespace gleanor
