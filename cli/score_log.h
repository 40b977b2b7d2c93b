#pragma once
// The scores of a table's first pass, each with its group, kept in file
// order so that the second pass need not split the table's rows again:
// splitting rows costs several times what the second pass's sums do.
//
// A score the tenths table holds (a whole number or one decimal below
// 100000) and a group below 4096 take one 32-bit word; any other takes four
// words. The words are kept in chunks of memory mapped on their own and
// marked for huge pages, since faulting in 4 KiB pages one by one costs
// more here than reading the table again.

#include "sheet/score_scan.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace tallimer::cli {

class ScoreLog {
public:
    // The log gives up, and frees what it kept, once it would grow past
    // budget bytes; the second pass then reads the table again.
    explicit ScoreLog(std::uint64_t budget) : budget_(budget) {}

    // Memory is taken in chunks of this size.
    static constexpr std::size_t kChunkBytes = std::size_t{4} << 20;

    bool kept() const { return kept_; }
    void Allow(std::uint64_t more) { budget_ += more; }

    void Add(std::size_t group, double x)
    {
        if (!kept_)
            return;
        std::uint32_t tenths = 0;
        if (group < kGroupLimit && TenthsIndexOf(x, tenths)) [[likely]] {
            if (free_ == 0 && !NewChunk())
                return;
            *next_++ = static_cast<std::uint32_t>(group) << kTenthsBits | tenths;
            --free_;
            return;
        }
        if (free_ < 4 && !NewChunk())
            return;
        const auto bits = std::bit_cast<std::uint64_t>(x);
        next_[0] = kLong;
        next_[1] = static_cast<std::uint32_t>(group);
        next_[2] = static_cast<std::uint32_t>(bits);
        next_[3] = static_cast<std::uint32_t>(bits >> 32);
        next_ += 4;
        free_ -= 4;
    }

    // Gives the system back the pages of the last chunk that no score
    // uses yet, for a log that is done growing (a part of a table): its
    // chunk is backed by huge pages, and a part's scores seldom fill one.
    // A later Add is still sound: such a page comes back as it is written.
    void Trim()
    {
        if (chunks_.empty())
            return;
        constexpr std::uintptr_t kPage = 4096;
        const auto from = (reinterpret_cast<std::uintptr_t>(next_) + kPage - 1) & ~(kPage - 1);
        const auto end = reinterpret_cast<std::uintptr_t>(chunks_.back().get()) + kChunkBytes;
        if (from < end)
            madvise(reinterpret_cast<void*>(from), end - from, MADV_DONTNEED);
    }

    // Hands each score to take(group, x), in the order they were added.
    template <class Take>
    void Replay(Take&& take) const
    {
        for (std::size_t c = 0; c < chunks_.size(); ++c) {
            const std::uint32_t* p = chunks_[c].get();
            const std::uint32_t* end = c + 1 < chunks_.size() ? p + lastUsed_[c] : next_;
            while (p < end) {
                const std::uint32_t word = *p;
                if (word != kLong) [[likely]] {
                    take(word >> kTenthsBits, TenthsScore(word & kTenthsMask));
                    ++p;
                } else {
                    take(p[1], std::bit_cast<double>(std::uint64_t{p[2]} | std::uint64_t{p[3]} << 32));
                    p += 4;
                }
            }
        }
    }

private:
    static constexpr unsigned kTenthsBits = 20;
    static_assert(kTenthsLimit <= (1u << kTenthsBits) - 1);
    static constexpr std::uint32_t kTenthsMask = (1u << kTenthsBits) - 1;
    static constexpr std::size_t kGroupLimit = std::size_t{1} << (32 - kTenthsBits);
    // No short word has it: its tenths part is past the table.
    static constexpr std::uint32_t kLong = UINT32_MAX;

    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static_assert(kChunkBytes % kHugePage == 0);
    static constexpr std::size_t kChunkWords = kChunkBytes / sizeof(std::uint32_t);

    struct Unmap {
        void operator()(std::uint32_t* words) const { munmap(words, kChunkBytes); }
    };
    using Chunk = std::unique_ptr<std::uint32_t[], Unmap>;

    bool NewChunk()
    {
        if (!chunks_.empty())
            lastUsed_.push_back(kChunkWords - free_);
        used_ += kChunkBytes;
        Chunk chunk = used_ <= budget_ ? Map(!chunks_.empty()) : nullptr;
        if (!chunk) {
            // Over the budget, or no memory: the table is read again.
            kept_ = false;
            chunks_.clear();
            lastUsed_.clear();
            free_ = 0;
            return false;
        }
        next_ = chunk.get();
        free_ = kChunkWords;
        chunks_.push_back(std::move(chunk));
        return true;
    }

    // A chunk aligned to a huge page, so that it can be backed by two; the
    // first of a log is not, as a class's table would have the system clear
    // a whole huge page for a few of its pages.
    static Chunk Map(bool huge)
    {
        void* mapped = mmap(nullptr, kChunkBytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
        if (aligned > start)
            munmap(mapped, aligned - start);
        if (const std::uintptr_t after = start + kHugePage - aligned; after > 0)
            munmap(reinterpret_cast<void*>(aligned + kChunkBytes), after);
        if (huge)
            madvise(reinterpret_cast<void*>(aligned), kChunkBytes, MADV_HUGEPAGE);
        return Chunk(reinterpret_cast<std::uint32_t*>(aligned));
    }

    std::uint64_t budget_;
    std::uint64_t used_ = 0;
    bool kept_ = true;
    std::vector<Chunk> chunks_;
    std::vector<std::size_t> lastUsed_; // words used in each chunk but the last
    std::uint32_t* next_ = nullptr;
    std::size_t free_ = 0; // words left in the last chunk
};

} // namespace tallimer::cli
