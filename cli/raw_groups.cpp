/*
 * Fills an open-addressing hash table with linear probing, where Insert grows the table before
 * Place looks for a free slot.
 */
#include "cli/raw_groups.h"

#include <algorithm>

namespace tallimer::cli {

void RawGroups::Insert(std::string_view raw, std::size_t group)
{
    // Keeps at least half the slots empty, so the probe in Place ends: with 16 slots, the ninth
    // entry (18 > 16) doubles them.
    if (2 * (size_ + 1) > slots_.size())
        Grow();
    Slot slot{KeyOf(raw), static_cast<std::uint32_t>(raw.size()), static_cast<std::uint32_t>(group), 0};
    if (raw.size() > kInline) {
        slot.longCell = longCells_.size();
        longCells_.emplace_back(raw);
    }
    ++size_;
    Place(slot);
}

void RawGroups::Place(const Slot& slot)
{
    std::size_t i = Hash(slot.key) & mask_;
    while (slots_[i].group != kEmpty)
        i = (i + 1) & mask_;
    slots_[i] = slot;
}

void RawGroups::Grow()
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
    mask_ = slots_.size() - 1;
    // Entries are placed anew because the wider mask can change where their probe starts.
    for (const Slot& slot : old)
        if (slot.group != kEmpty)
            Place(slot);
}

} // namespace tallimer::cli
