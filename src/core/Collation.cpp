#include "core/Collation.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/LocaleName.h"
#include "documents/Errors.h"

namespace gleanor {

struct LabelCollator::Impl {
    UCollator* collator = nullptr;
    // Scratch space reused by every SortKey call so that a key costs one allocation (the result).
    // Not thread-safe: the program does all its work on the one GUI thread.
    mutable std::vector<UChar> utf16;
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
    const UCollationResult r =
        ucol_strcollUTF8(impl_->collator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                         static_cast<int32_t>(b.size()), &status);
    return static_cast<int>(r);
}

std::string LabelCollator::SortKey(std::string_view text) const {
    auto& utf16 = impl_->utf16;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Ill-formed bytes (a file name need not be UTF-8) become U+FFFD, as they do in Compare.
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR || length > static_cast<int32_t>(utf16.size())) {
        utf16.resize(static_cast<std::size_t>(length) + 1);
        status = U_ZERO_ERROR;
        u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, text.data(),
                             static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    }
    if (U_FAILURE(status)) length = 0;

    auto& key = impl_->key;
    int32_t size = ucol_getSortKey(impl_->collator, utf16.data(), length, key.data(),
                                   static_cast<int32_t>(key.size()));
    if (size > static_cast<int32_t>(key.size())) {
        key.resize(static_cast<std::size_t>(size));
        size = ucol_getSortKey(impl_->collator, utf16.data(), length, key.data(),
                               static_cast<int32_t>(key.size()));
    }
    // The key ends in a zero byte that no other byte of it equals; leaving it out keeps the order.
    const std::size_t used = size > 0 ? static_cast<std::size_t>(size) - 1 : 0;
    return std::string(reinterpret_cast<const char*>(key.data()), used);
}

}  // namespace gleanor
