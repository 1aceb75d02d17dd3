#include "documents/Utf8.h"

#include <cstdint>
#include <cstring>

namespace gleanor {

std::size_t ValidUtf8Prefix(std::string_view text) {
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    const auto* p = begin;
    while (p < end) {
        // Paths and texts are mostly ASCII: eight such bytes are passed at a time.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080u) == 0) {
                p += 8;
                continue;
            }
        }
        const int length = Utf8SequenceAt(p, end);
        if (length < 0) break;
        p += length;
    }
    return static_cast<std::size_t>(p - begin);
}

}  // namespace gleanor
