#include "core/DistinctTexts.h"

#include <functional>
#include <limits>
#include <stdexcept>

namespace gleanor {

TDistinctTexts::TDistinctTexts(std::size_t expected) {
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    slots_.assign(slots, 0);
}

std::uint32_t TDistinctTexts::Add(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>()(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint32_t held = slots_[slot];
        if (held == 0) break;
        if (hashes_[held - 1] == hash && texts_[held - 1] == text) return held - 1;
    }
    if (texts_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
        throw std::length_error("Too many distinct texts");
    }
    const auto id = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(text);
    hashes_.push_back(hash);
    slots_[slot] = id + 1;
    // At most half full, so that a miss ends soon.
    if (2 * texts_.size() > slots_.size()) Grow();
    return id;
}

void TDistinctTexts::Grow() {
    slots_.assign(slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t id = 0; id < texts_.size(); ++id) {
        std::size_t slot = hashes_[id] & mask;
        while (slots_[slot] != 0) slot = (slot + 1) & mask;
        slots_[slot] = static_cast<std::uint32_t>(id + 1);
    }
}

}  // namespace gleanor
