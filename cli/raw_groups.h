#pragma once
// The groups of a table's group cells, as their raw bytes: the look-up done
// once a row.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::cli {

// The group of each raw group cell of one input, looked up once a row:
// open addressing on the cell's bytes. A cell of up to 16 bytes, as class
// names are, is held in the slot as two words and its length, so a look-up
// is a few loads and compares with no loop; a longer cell is kept apart.
class RawGroups {
public:
    static constexpr std::size_t kNone = SIZE_MAX;

    std::size_t Find(std::string_view raw) const
    {
        if (slots_.empty())
            return kNone;
        const Key key = KeyOf(raw);
        for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.group == kEmpty)
                return kNone;
            if (slot.key.first == key.first && slot.key.second == key.second && slot.size == raw.size() &&
                (raw.size() <= kInline || longCells_[slot.longCell] == raw))
                return slot.group;
        }
    }

    void Insert(std::string_view raw, std::size_t group);

private:
    static constexpr std::size_t kInline = 16;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // Two words that, with its length, tell a short cell from every other
    // one: its bytes, read as two overlapping words, or as two overlapping
    // halves of one; a longer cell's words are two hashes of it.
    struct Key {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
    };
    struct Slot {
        Key key;
        std::uint32_t size = 0;
        std::uint32_t group = kEmpty;
        std::size_t longCell = 0; // in longCells_
    };

    static std::uint64_t Load(const char* p, std::size_t n)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        return word;
    }

    static Key KeyOf(std::string_view raw)
    {
        const char* p = raw.data();
        const std::size_t n = raw.size();
        if (n >= 8 && n <= kInline)
            return {Load(p, 8), Load(p + n - 8, 8)};
        if (n >= 4 && n < 8)
            return {Load(p, 4) | Load(p + n - 4, 4) << 32, 0};
        if (n > 0 && n < 4)
            return {Load(p, 1) | Load(p + n / 2, 1) << 8 | Load(p + n - 1, 1) << 16, 0};
        if (n == 0)
            return {};
        return {std::hash<std::string_view>{}(raw), std::hash<std::string_view>{}(raw.substr(n / 2))};
    }

    static std::uint64_t Hash(const Key& key)
    {
        // The slot comes from the low bits, which a product takes from the
        // low bits of its factors alone: the high half is folded down,
        // twice, so that every byte of the cell counts.
        std::uint64_t hash = key.first * 0x9E3779B97F4A7C15u ^ key.second * 0xC2B2AE3D27D4EB4Fu;
        hash = (hash ^ (hash >> 32)) * 0xD6E8FEB86659FD93u;
        return hash ^ (hash >> 32);
    }

    void Place(const Slot& slot);
    void Grow();

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    std::vector<std::string> longCells_;
};

} // namespace tallimer::cli
