#include "core/Collation.h"

#include <unicode/ucol.h>
#include <unicode/uiter.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/LocaleName.h"
#include "documents/Errors.h"
#include "documents/Utf8.h"

namespace gleanor {

namespace {

// Length of the longest common prefix of a and b.
std::size_t CommonPrefix(std::string_view a, std::string_view b) {
    const std::size_t length = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, a.data() + i, sizeof wordA);
        std::memcpy(&wordB, b.data() + i, sizeof wordB);
        if (wordA != wordB) break;
    }
    while (i < length && a[i] == b[i]) ++i;
    return i;
}

bool IsContinuationByte(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// Whether both texts are well-formed UTF-8. Paths in one list share long beginnings: those are
// checked once. Cut where neither text has a continuation byte, the shared beginning and the two
// rests are each well-formed exactly when the whole texts are (a cut elsewhere would only make a
// well-formed text look ill-formed, and take the slower way to the same result).
bool BothWellFormed(std::string_view a, std::string_view b) {
    std::size_t cut = CommonPrefix(a, b);
    for (int back = 0; cut > 0 && (IsContinuationByte(a, cut) || IsContinuationByte(b, cut));
         ++back) {
        cut = back < 3 ? cut - 1 : 0;
    }
    return IsValidUtf8(a.substr(0, cut)) && IsValidUtf8(a.substr(cut)) &&
           IsValidUtf8(b.substr(cut));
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
    // thread-safe: another thread works with a clone.
    mutable std::vector<UChar> utf16;
    mutable std::vector<UChar> utf16Other;
    mutable std::vector<uint8_t> key;

    ~Impl() {
        if (collator) ucol_close(collator);
    }
};

LabelCollator::LabelCollator() : impl_(std::make_unique<Impl>()) {
    impl_->utf16.resize(256);
    impl_->utf16Other.resize(256);
    impl_->key.resize(512);
}

LabelCollator::LabelCollator(const std::string& localeName) : LabelCollator() {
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
}

LabelCollator::~LabelCollator() = default;

std::unique_ptr<LabelCollator> LabelCollator::Clone() const {
    std::unique_ptr<LabelCollator> clone(new LabelCollator());
    UErrorCode status = U_ZERO_ERROR;
#if U_ICU_VERSION_MAJOR_NUM >= 71
    clone->impl_->collator = ucol_clone(impl_->collator, &status);
#else
    clone->impl_->collator = ucol_safeClone(impl_->collator, nullptr, nullptr, &status);
#endif
    if (U_FAILURE(status)) {
        throw Error(std::string("Cannot copy the text comparison: ") + u_errorName(status));
    }
    return clone;
}

const LabelCollator& LabelCollator::Instance() {
    static const LabelCollator instance(IcuLocaleId(LocaleFromEnvironment(
        std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"))));
    return instance;
}

int LabelCollator::Compare(std::string_view a, std::string_view b) const {
    UErrorCode status = U_ZERO_ERROR;
    if (BothWellFormed(a, b)) {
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

std::size_t LabelCollator::KeyPrefix(std::string_view text, unsigned char* out,
                                     std::size_t size) const {
    UCharIterator iterator;
    if (IsValidUtf8(text)) {
        uiter_setUTF8(&iterator, text.data(), static_cast<int32_t>(text.size()));
    } else {
        // Stray bytes as Compare and SortKey read them.
        const int32_t length = ToUtf16(text, impl_->utf16);
        uiter_setString(&iterator, impl_->utf16.data(), length);
    }
    uint32_t state[2] = {0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        ucol_nextSortKeyPart(impl_->collator, &iterator, state, out,
                             static_cast<int32_t>(std::min<std::size_t>(size, INT32_MAX)), &status);
    if (U_FAILURE(status)) {
        throw Error(std::string("Cannot compare texts: ") + u_errorName(status));
    }
    return static_cast<std::size_t>(written);
}

}  // namespace gleanor
