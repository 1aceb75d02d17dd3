/*
 * Numbers byte strings through an open-addressed hash table of packed 64-bit slots, with the texts
 * held in a vector indexed by number. Add probes onward from the hash's low bits until it meets a
 * match or an empty slot, and Grow doubles the table.
 */
#include "core/DistinctTexts.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace gleanor {

TDistinctTexts::TDistinctTexts(std::size_t expected) {
    // The slot count stays a power of two so that size - 1 serves as a bit mask; 100 expected
    // texts give 256 slots.
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    slots_.assign(slots, 0);
}

std::uint32_t TDistinctTexts::Add(std::string_view text) {
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(text));
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint64_t held = slots_[slot];
        if (held == 0) break;
        const auto id = static_cast<std::uint32_t>(held) - 1;
        if (held >> 32 == hash && texts_[id] == text) return id;
    }
    if (texts_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
        throw std::length_error("Too many distinct texts");
    }
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(text);
    slots_[slot] = std::uint64_t{hash} << 32 | (id + 1);
    // At most half full, so that a miss ends soon.
    if (2 * texts_.size() > slots_.size()) Grow();
    return id;
}

void TDistinctTexts::Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t held : old) {
        if (held == 0) continue;
        // The held entries are distinct, so the first empty slot will do.
        std::size_t slot = (held >> 32) & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = held;
    }
}

}  // namespace gleanor
