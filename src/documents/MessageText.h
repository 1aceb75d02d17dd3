#pragma once
// Quoting a value of any size in a message that a person reads.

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

}  // namespace gleanor
