#include "quillmere_app/ui/texture_memory.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>

#include <unistd.h>

namespace quillmere::app::ui {
namespace {

// Below the least size the heap ever maps on its own: the pieces follow one
// another in the heap and join into one block when freed.
constexpr std::size_t piece_bytes = std::size_t{96} << 10;
constexpr std::size_t page_bytes = 4096;
constexpr std::size_t pieces_per_task = 64;

}  // namespace

TextureMemory::TextureMemory(std::size_t bytes) {
    // A little more: the block is cut at an alignment, and the odd piece may
    // come from a hole elsewhere in the heap.
    const std::size_t wanted = bytes + bytes / 16 + (std::size_t{1} << 20);
    pieces_.reserve(wanted / piece_bytes + 1);
    // The heap may not grow in one piece (a mapping in its way): pieces are
    // taken until enough of them follow one another, or three times the memory
    // past the heap's end. Pieces that fill holes below it, left by earlier
    // textures and their memory, take nothing new from the system and do not count:
    // once the holes add up to more than the limit, no memory would be found.
    std::size_t run = 0;
    const auto* previous = static_cast<const unsigned char*>(nullptr);
    const void* brk = sbrk(0);
    const auto* heap_end = static_cast<const unsigned char*>(brk == reinterpret_cast<void*>(-1) ? nullptr : brk);
    for (std::size_t held = 0; run < wanted && held < 3 * wanted;) {
        auto* piece = static_cast<unsigned char*>(std::malloc(piece_bytes));
        if (!piece) break;
        if (piece >= heap_end) held += piece_bytes;
        pieces_.push_back(piece);
        const bool follows = previous && piece > previous && piece - previous <= std::ptrdiff_t{piece_bytes + 64};
        run = follows ? run + piece_bytes : piece_bytes;
        previous = piece;
    }
    // The last piece, next to the heap's free end, stays taken until the
    // memory goes: freed pieces joining that end would go back to the system.
    const auto last = std::max_element(pieces_.begin(), pieces_.end(), std::less<void*>());
    if (last == pieces_.end()) return;
    after_ = *last;
    pieces_.erase(last);
}

TextureMemory::~TextureMemory() {
    open();
    std::free(after_);
}

void TextureMemory::touch(core::WorkerPool* pool) {
    core::parallel_for(pool, pieces_.size(), pieces_per_task, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            auto* bytes = static_cast<volatile unsigned char*>(pieces_[i]);
            for (std::size_t at = 0; at < piece_bytes; at += page_bytes) bytes[at] = 0;
        }
    });
}

void TextureMemory::open() {
    for (void* piece : pieces_) std::free(piece);
    pieces_.clear();
}

}  // namespace quillmere::app::ui
