// The vector decoder of cell tokens, for processors with AVX2.
#include "quillmere_io/project/cel_tokens_swar.hpp"

#include <algorithm>
#include <array>

namespace quillmere::io::cel_tokens {

#if defined(QUILLMERE_VECTOR_TOKENS)
namespace {

// The same token shapes for a byte shuffle: the digits of each number go
// to four bytes of their own (hundreds, tens, units, none), then two
// multiply-adds make the three numbers, which with one added to each colour
// and the absent parts masked out are the cell's own twelve bytes.
struct VectorShape {
    alignas(16) std::array<std::uint8_t, 16> digits{};
    alignas(16) std::array<std::uint32_t, 4> keep{};
    alignas(16) std::array<std::uint32_t, 4> plus{};
    std::uint64_t marks = 0;
    std::uint64_t others = 0;
    unsigned colours = 0;  // bit 1 the glyph's colour, bit 2 the background: both checked
    unsigned glyph = 0;
    unsigned filled = 0;
};

struct VectorShapes {
    std::array<std::uint8_t, 256 * word_token_bytes> index{};  // 0: no plain shape
    std::array<VectorShape, 48> shapes{};
    bool fit = true;
};

constexpr VectorShapes make_vector_shapes() {
    VectorShapes t;
    // A token of no plain shape is looked up before it is set aside: its
    // numbers must come out as nought, or the glyph's bit would be read
    // from past the bit set.
    t.shapes[0].digits.fill(0x80);
    std::size_t n = 1;
    for (std::size_t i = 0; i < token_shapes.shapes.size(); ++i) {
        const TokenShape& shape = token_shapes.shapes[i];
        if (!shape.valid) continue;
        if (n == t.shapes.size()) {
            t.fit = false;
            break;
        }
        VectorShape& v = t.shapes[n];
        v.digits.fill(0x80);
        for (unsigned k = 0; k < 3; ++k) {
            unsigned place = 0;
            for (unsigned b = 8; b-- > 0;) {
                if ((shape.numbers[k].mask >> (8 * b) & 0xFF) == 0) continue;
                // From the units up, most significant last.
                v.digits[4 * k + 2 - place] = static_cast<std::uint8_t>(b);
                ++place;
            }
        }
        const std::uint32_t g = shape.glyph ? 0xFFFF'FFFF : 0;
        const std::uint32_t b = shape.background ? 0xFFFF'FFFF : 0;
        v.keep = {g, g, b, 0};
        v.plus = {0, g & 1, b & 1, 0};
        v.marks = shape.marks;
        v.others = shape.others;
        v.colours = (shape.glyph ? 2u : 0u) | (shape.background ? 4u : 0u);
        v.glyph = shape.glyph ? 1 : 0;
        v.filled = shape.glyph || shape.background ? 1 : 0;
        t.index[i] = static_cast<std::uint8_t>(n++);
    }
    return t;
}

constexpr VectorShapes vector_shapes = make_vector_shapes();
static_assert(vector_shapes.fit);

// Every token of up to eight bytes with sixteen readable decoded in a few
// vector steps; the others as word_tokens reads them.
__attribute__((target("avx2"))) bool vector_tokens(const PlainTokens& tokens, const GlyphCheck& glyphs,
                                                   std::uint64_t palette_size, core::Cell* cells,
                                                   std::uint32_t& filled) {
    const std::uint64_t* const glyph_words = glyphs.bits->data();
    const __m128i zero_digit = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i weights = _mm_set1_epi32(0x0001'0A64);  // 100, 10, 1, 0
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i palette = _mm_set1_epi32(static_cast<int>(std::min<std::uint64_t>(palette_size, 0x7FFF'FFFF)));
    const __m128i blank = _mm_set1_epi8(' ');
    std::uint32_t count = 0;
    const std::size_t width = tokens.width;
    const char* const row_end = tokens.row_end;
    for (std::size_t i = 0; i < tokens.count; ++i) {
        const std::size_t x = tokens.xs[i];
        const char* const p = tokens.text + tokens.starts[i];
        const auto room = static_cast<std::size_t>(row_end - p);
        if (tokens.readable_end - p < 16) {
            const auto length = static_cast<std::uint32_t>(std::find(p, row_end, ' ') - p);
            bool is_filled = false;
            if (tokens.readable_end - p < 8 || length > word_token_bytes ||
                !word_token(p, length, glyph_words, palette_size, cells[x], is_filled)) {
                if (!slow_token(p, length, glyphs, palette_size, cells[x])) return false;
                is_filled = cells[x].is_filled();
            }
            count += is_filled ? 1 : 0;
            continue;
        }
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Up to the first blank or the row's end.
        const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blank))) | 0x1'0000;
        const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(std::countr_zero(blanks), room));
        if (length > word_token_bytes) {
            const auto long_length = length < 16 ? length : static_cast<std::uint32_t>(std::find(p, row_end, ' ') - p);
            if (!slow_token(p, long_length, glyphs, palette_size, cells[x])) return false;
            count += cells[x].is_filled() ? 1 : 0;
            continue;
        }
        const __m128i values = _mm_sub_epi8(bytes, zero_digit);
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(values, nine), values);
        const unsigned places = ~static_cast<unsigned>(_mm_movemask_epi8(digit)) & ((1u << length) - 1);
        const unsigned k = vector_shapes.index[shape_index(places, length)];
        const VectorShape& shape = vector_shapes.shapes[k];
        const __m128i lanes =
            _mm_shuffle_epi8(values, _mm_load_si128(reinterpret_cast<const __m128i*>(shape.digits.data())));
        const __m128i numbers = _mm_madd_epi16(_mm_maddubs_epi16(lanes, weights), ones);
        std::uint64_t word = 0;
        std::memcpy(&word, p, 8);
        const auto id = static_cast<std::uint32_t>(_mm_cvtsi128_si32(numbers));
        const unsigned known = static_cast<unsigned>(glyph_words[id / 64] >> (id % 64) & 1) | (shape.glyph ^ 1);
        const auto in_palette =
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(numbers, palette))));
        const bool plain = (k != 0) & ((word & shape.others) == shape.marks) & (known != 0) &
                           ((in_palette & shape.colours) == shape.colours);
        if (!plain) {
            if (!slow_token(p, length, glyphs, palette_size, cells[x])) return false;
            count += cells[x].is_filled() ? 1 : 0;
            continue;
        }
        const __m128i cell =
            _mm_and_si128(_mm_add_epi32(numbers, _mm_load_si128(reinterpret_cast<const __m128i*>(shape.plus.data()))),
                          _mm_load_si128(reinterpret_cast<const __m128i*>(shape.keep.data())));
        // Sixteen bytes where the next cell of the row follows (it is
        // written after, or is a "." and stays clear: the four bytes past
        // the cell are nought); the last cell gets its twelve alone.
        auto* const out = reinterpret_cast<unsigned char*>(cells + x);
        if (x + 1 < width) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), cell);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), cell);
            const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(cell, 8)));
            std::memcpy(out + 8, &last, 4);
        }
        count += shape.filled;
    }
    filled = count;
    return true;
}

}  // namespace
#endif

#if defined(QUILLMERE_VECTOR_TOKENS)
// The vector decoder is given only the tokens other than ".", with their
// cells: the row's cells are cleared first, so that the empty ones, nearly
// half of a usual drawing, cost nothing past being found.
__attribute__((target("avx2,popcnt,bmi"))) bool vector_row(std::string_view row, const char* readable_end,
                                                           std::span<core::Cell> cells, const GlyphCheck& glyphs,
                                                           std::uint64_t palette_size, std::uint32_t& filled) {
    TokenPlaces starts;
    TokenPlaces xs;
    std::size_t listed = 0;
    std::size_t found = 0;  // tokens, "." included
    const std::size_t width = cells.size();
    const std::size_t size = row.size();
    for_each_block(row, [&](const char* block, std::size_t base, std::uint64_t blanks, std::uint64_t after_blank) {
        const std::uint64_t token_starts = ~blanks & after_blank;
        // A "." is a token where a blank or the row's end follows it.
        const bool blank_next = base + 64 >= size || row[base + 64] == ' ';
        const std::uint64_t blank_after = blanks >> 1 | std::uint64_t{blank_next} << 63;
        std::uint64_t others = token_starts & ~(byte_bits(block, '.') & blank_after);
        while (others != 0) {
            // The token's cell: the tokens before it in the row.
            const std::uint64_t through = others ^ (others - 1);
            const auto before = static_cast<std::size_t>(__builtin_popcountll(token_starts & through)) - 1;
            xs[listed] = static_cast<std::uint32_t>(found + before);
            starts[listed++] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(__builtin_ctzll(others)));
            others &= others - 1;
        }
        found += static_cast<std::size_t>(__builtin_popcountll(token_starts));
        return found <= width;
    });
    if (found != width) return false;
    std::memset(static_cast<void*>(cells.data()), 0, cells.size_bytes());
    const PlainTokens tokens{row.data(), starts.data(), nullptr,           xs.data(),
                             listed,     width,         row.data() + size, readable_end};
    return vector_tokens(tokens, glyphs, palette_size, cells.data(), filled);
}
#endif

}  // namespace quillmere::io::cel_tokens
