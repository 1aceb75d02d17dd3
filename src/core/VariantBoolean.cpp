/*
 * Turns an optional text into a Boolean. The words "true" and "false" are tried first, in any
 * ASCII letter case; then a decimal number counts as true unless its value is zero. Null and any
 * other text throw VariantTypeCastError.
 */
#include "core/VariantBoolean.h"

#include <cstdlib>

#include "documents/Errors.h"

namespace gleanor {

namespace {

// `word` must be in small letters, as only `text` is lowered. The final length check refuses
// longer texts such as "truex".
bool EqualsIgnoringAsciiCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return i == text.size();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number: blanks around it, an optional sign, digits with an optional fraction after
// ".", an optional exponent. Sets `isZero` when its value is zero.
bool ParseNumber(const std::string& text, bool& isZero) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool digits = false;
    // The number is never computed, only searched for a digit other than 0, so nothing overflows
    // or rounds to zero: "1e-999" is not zero.
    bool nonZero = false;
    while (i < n && IsDigit(text[i])) {
        digits = true;
        nonZero = nonZero || text[i] != '0';
        ++i;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) {
            digits = true;
            nonZero = nonZero || text[i] != '0';
            ++i;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    if (!digits) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        // The exponent needs a digit, so "1e" is refused, but its value cannot make a number zero
        // or nonzero.
        if (i >= n || !IsDigit(text[i])) return false;
        while (i < n && IsDigit(text[i])) ++i;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return false;
    isZero = !nonZero;
    return true;
}

}  // namespace

bool VariantToBoolean(const std::optional<std::string>& value) {
    if (!value) {
        throw VariantTypeCastError("Could not convert variant of type (Null) into type (Boolean)");
    }
    // The words allow no blanks around them, unlike numbers: " 1 " is true, " true " throws.
    if (EqualsIgnoringAsciiCase(*value, "true")) return true;
    if (EqualsIgnoringAsciiCase(*value, "false")) return false;
    bool isZero = false;
    if (ParseNumber(*value, isZero)) return !isZero;
    throw VariantTypeCastError("Could not convert variant of type (OleStr) into type (Boolean)");
}

}  // namespace gleanor
