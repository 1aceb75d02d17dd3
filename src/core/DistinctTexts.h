#pragma once
// Numbering the distinct texts of a column, so that work that depends on a text alone (a sort
// key, a match) is done once per distinct text however many rows repeat it.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gleanor {

class TDistinctTexts {
public:
    // Room for about `expected` distinct texts before the table grows.
    explicit TDistinctTexts(std::size_t expected = 0);

    // The number of `text` (from 0, in the order first met): a new number for bytes not met
    // before. The bytes are not copied and must outlive the table.
    std::uint32_t Add(std::string_view text);
    // Number of distinct texts met.
    std::size_t Count() const { return texts_.size(); }
    // The text numbered `id`.
    std::string_view Text(std::uint32_t id) const { return texts_[id]; }

private:
    void Grow();

    std::vector<std::string_view> texts_;
    // Per slot: 32 bits of the text's hash (high), the text's number + 1 (low); 0 for none. The
    // hash bits tell most texts apart without looking at them, and place them when growing.
    std::vector<std::uint64_t> slots_;
};

}  // namespace gleanor
