#include "core/Collation.h"

#include <unicode/ucol.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/LocaleName.h"
#include "documents/Errors.h"

namespace gleanor {

namespace {

// Whether the text is well-formed UTF-8.
bool IsWellFormed(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// The text as UTF-16 in `out` (resized to fit); returns its length. A file name need not be
// UTF-8: each byte that is not part of a well-formed sequence becomes the lone surrogate
// U+DC00 + byte, which no well-formed text contains, so names that differ only in such bytes
// still compare different instead of all reading as U+FFFD.
int32_t ToUtf16(std::string_view text, std::vector<UChar>& out) {
    if (out.size() < 2 * text.size()) out.resize(2 * text.size());
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t written = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        const int32_t start = i;
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            c = 0xDC00 + s[start];
            i = start + 1;
        }
        U16_APPEND_UNSAFE(out.data(), written, c);
    }
    return written;
}

}  // namespace

struct LabelCollator::Impl {
    UCollator* collator = nullptr;
    // Scratch space reused by every call so that a key costs one allocation (the result). Not
    // thread-safe: the program does all its work on the one GUI thread.
    mutable std::vector<UChar> utf16;
    mutable std::vector<UChar> utf16Other;
    mutable std::vector<uint8_t> key;

    ~Impl() {
        if (collator) ucol_close(collator);
    }
};

LabelCollator::LabelCollator(const std::string& localeName) : impl_(std::make_unique<Impl>()) {
    const bool root = localeName.empty() || localeName == "C" || localeName == "POSIX";
    const std::string icuLocale = root ? "root" : localeName;
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator = ucol_open(icuLocale.c_str(), &status);
    if (U_SUCCESS(status)) {
        // Secondary strength: letter case is ignored, accents still tell texts apart.
        ucol_setStrength(impl_->collator, UCOL_SECONDARY);
        ucol_setAttribute(impl_->collator, UCOL_CASE_LEVEL, UCOL_OFF, &status);
    }
    if (U_FAILURE(status)) {
        throw Error("Cannot open the text comparison for locale \"" + localeName +
                    "\": " + u_errorName(status));
    }
    impl_->utf16.resize(256);
    impl_->utf16Other.resize(256);
    impl_->key.resize(512);
}

LabelCollator::~LabelCollator() = default;

const LabelCollator& LabelCollator::Instance() {
    static const LabelCollator instance(IcuLocaleId(LocaleFromEnvironment(
        std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"))));
    return instance;
}

int LabelCollator::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    if (IsWellFormed(a) && IsWellFormed(b)) {
        return ucol_strcollUTF8(impl_->collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                static_cast<int32_t>(b.size()), &status);
    }
    // ICU would read every stray byte as U+FFFD; convert as SortKey does to keep them apart.
    const int32_t lengthA = ToUtf16(a, impl_->utf16);
    const int32_t lengthB = ToUtf16(b, impl_->utf16Other);
    return ucol_strcoll(impl_->collator, impl_->utf16.data(), lengthA, impl_->utf16Other.data(),
                        lengthB);
}

std::string LabelCollator::SortKey(std::string_view text) const {
    const int32_t length = ToUtf16(text, impl_->utf16);
    auto& key = impl_->key;
    int32_t size = ucol_getSortKey(impl_->collator, impl_->utf16.data(), length, key.data(),
                                   static_cast<int32_t>(key.size()));
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(impl_->collator, impl_->utf16.data(), length, key.data(),
                               static_cast<int32_t>(key.size()));
    }
    // The key ends in a zero byte that no other byte of it equals; leaving it out keeps the order.
    const std::size_t used = size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    return std::string(reinterpret_cast<const char*>(key.data()), used);
}

}  // namespace gleanor
