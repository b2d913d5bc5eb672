#pragma once
// What the decoders of cell tokens share: the font's glyphs as a bit set,
// the one-token reading every decoder falls back on, the places of a row's
// tokens and its 64-byte blocks. Only the cel readers include it.
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define QUILLMERE_VECTOR_TOKENS 1
#endif

#include "quillmere_io/project/cel_records.hpp"

namespace quillmere::io::cel_tokens {

// Every cell token asks whether the font holds its glyph: a bit set over
// the identifiers answers at once while they are not too large.
constexpr core::GlyphId max_bit_set_id = 1u << 24;

struct GlyphCheck {
    const core::Font* font = nullptr;
    const std::vector<std::uint64_t>* bits = nullptr;

    bool has(core::GlyphId id) const {
        if (!bits->empty()) {
            const std::size_t word = id / 64;
            return word < bits->size() && ((*bits)[word] >> (id % 64) & 1) != 0;
        }
        return core::has_glyph(*font, id);
    }
};

// Every identifier of up to three digits has its bit, so the word-at-a-time
// reading asks without a bound test.
constexpr std::size_t min_bit_set_words = 1000 / 64 + 1;

// Empty when the font's identifiers reach too far for a bit set.
std::vector<std::uint64_t> glyph_bit_set(const core::Font& font);

// The well-formed tokens that name glyphs and colours that exist; anything
// else goes to read_cell, which names what is wrong.
bool quick_cell(std::string_view token, const GlyphCheck& glyphs, std::uint64_t palette_size, core::Cell& cell);

// Bit i set where byte i of the 64 at p is `c`.
inline std::uint64_t byte_bits(const char* p, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const auto found = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
        bits |= std::uint64_t{found} << (16 * i);
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i) bits |= std::uint64_t{p[i] == c} << i;
    return bits;
#endif
}

// Where a row's tokens start and end, found from its blanks. The vector
// decoder is given only the tokens other than ".", with their cells.
struct PlainTokens {
    const char* text = nullptr;
    const std::uint32_t* starts = nullptr;
    const std::uint32_t* ends = nullptr;  // not for the vector decoder
    const std::uint32_t* xs = nullptr;    // for it alone
    std::size_t count = 0;
    std::size_t width = 0;
    const char* row_end = nullptr;
    const char* readable_end = nullptr;
};

// A row's 64-byte blocks in order, with a bit for each blank and each byte
// after one (before the row counts as a blank); the last block is padded
// with blanks, so that its last token ends. on_block returns false to stop.
template <class OnBlock>
[[gnu::always_inline]] inline void for_each_block(std::string_view row, OnBlock&& on_block) {
    std::uint64_t before = 1;
    const std::size_t size = row.size();
    for (std::size_t base = 0;; base += 64) {
        const bool last = size - base < 64;
        char tail[64];
        const char* block = row.data() + base;
        if (last) {
            std::memset(tail, ' ', sizeof tail);
            if (size > base) std::memcpy(tail, row.data() + base, size - base);
            block = tail;
        }
        const std::uint64_t blanks = byte_bits(block, ' ');
        const std::uint64_t after_blank = blanks << 1 | before;
        before = blanks >> 63;
        if (!on_block(block, base, blanks, after_blank) || last) return;
    }
}

// Room for the tokens of one more block past the width: the count is
// checked after each block.
using TokenPlaces = std::array<std::uint32_t, core::max_canvas_side + 64>;

// Any row: the token count first, then the first bad token.
std::optional<FormatError> read_row(std::string_view row, const char* readable_end, std::uint64_t line,
                                    std::span<core::Cell> cells, const CelSection& section, const GlyphCheck& glyphs,
                                    TokenDecoder decoder, std::uint32_t& filled);

#if defined(QUILLMERE_VECTOR_TOKENS)
// A row read by the vector decoder; false as read_plain_row gives it.
bool vector_row(std::string_view row, const char* readable_end, std::span<core::Cell> cells, const GlyphCheck& glyphs,
                std::uint64_t palette_size, std::uint32_t& filled);
#endif

}  // namespace quillmere::io::cel_tokens
