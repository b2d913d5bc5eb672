#pragma once
// The word-at-a-time reading of cell tokens: a token of up to eight bytes
// from one load, its form picked from a table. The vector decoder builds
// on the same table and falls back on the same reading, so both are here.
#include <bit>
#include <cstdint>
#include <cstring>

#include "quillmere_io/project/cel_tokens.hpp"

namespace quillmere::io::cel_tokens {

// Tokens of up to eight bytes are read from one 8-byte load. Where their
// bytes other than digits stand, with the length, picks the token's shape
// from a table: which bytes those must be and where its numbers are. The
// mix of tokens in a row then costs no branch on their kind.

constexpr std::uint64_t byte_ones = 0x0101'0101'0101'0101;
constexpr std::uint64_t byte_highs = 0x8080'8080'8080'8080;
constexpr std::uint64_t byte_lows = 0x7F7F'7F7F'7F7F'7F7F;

// The high bit of every byte of w that equals b.
constexpr std::uint64_t bytes_equal(std::uint64_t w, std::uint8_t b) {
    const std::uint64_t x = w ^ (byte_ones * b);
    return ~(((x & byte_lows) + byte_lows) | x | byte_lows);
}

// The high bit of every byte of w below b (b at most 0x80).
constexpr std::uint64_t bytes_below(std::uint64_t w, std::uint8_t b) {
    return ~(((w & byte_lows) + byte_ones * (0x80 - b)) | w) & byte_highs;
}

constexpr std::size_t word_token_bytes = 8;
constexpr unsigned max_word_digits = 3;
static_assert(min_bit_set_words * 64 > 999);

// A number's digits, masked out of the token and multiplied up so that the
// last stands in the top byte: shifted down, they sit in bytes 0 to 2.
struct NumberPlace {
    std::uint64_t mask = 0;
    std::uint64_t lift = 0;
};

struct TokenShape {
    std::uint64_t marks = 0;   // its bytes other than digits, in place; digits 0
    std::uint64_t others = 0;  // where they are: 0xFF in each
    NumberPlace numbers[3];    // glyph, glyph colour, background
    bool valid = false;
    bool glyph = false;
    bool background = false;
};

// Bit k set where byte k of the token is not a digit; the length above.
constexpr std::size_t shape_index(unsigned others, unsigned length) { return others | (length - 1) << 8; }

struct TokenShapes {
    std::array<TokenShape, 256 * word_token_bytes> shapes{};
    bool one_shape_an_index = true;
};

// Every token form with numbers of one to three digits ('#' a digit).
constexpr TokenShapes make_token_shapes() {
    TokenShapes t;
    const auto add = [&](const char* form, std::size_t length) {
        TokenShape shape;
        unsigned others = 0;
        unsigned field = 0;  // the colons before
        unsigned last_digit[3] = {};
        for (std::size_t i = 0; i < length; ++i) {
            if (form[i] != '#') {
                others |= 1u << i;
                shape.marks |= std::uint64_t{static_cast<unsigned char>(form[i])} << (8 * i);
                shape.others |= std::uint64_t{0xFF} << (8 * i);
                if (form[i] == ':') ++field;
                continue;
            }
            shape.numbers[field].mask |= std::uint64_t{0xFF} << (8 * i);
            last_digit[field] = static_cast<unsigned>(i);
        }
        for (unsigned k = 0; k < 3; ++k) {
            shape.numbers[k].lift = shape.numbers[k].mask != 0 ? std::uint64_t{1} << (8 * (7 - last_digit[k])) : 0;
        }
        shape.valid = true;
        shape.glyph = shape.numbers[0].mask != 0;
        shape.background = shape.numbers[2].mask != 0;
        TokenShape& slot = t.shapes[shape_index(others, static_cast<unsigned>(length))];
        if (slot.valid) t.one_shape_an_index = false;
        slot = shape;
    };
    add(".", 1);
    for (unsigned g = 0; g <= max_word_digits; ++g) {
        for (unsigned c = 0; c <= max_word_digits; ++c) {
            if ((g == 0) != (c == 0)) continue;
            for (unsigned b = 0; b <= max_word_digits; ++b) {
                char form[16] = {};
                std::size_t n = 0;
                const auto put = [&](unsigned digits) {
                    if (digits == 0) form[n++] = '-';
                    for (unsigned i = 0; i < digits; ++i) form[n++] = '#';
                };
                put(g);
                form[n++] = ':';
                put(c);
                form[n++] = ':';
                put(b);
                if (n <= word_token_bytes) add(form, n);
            }
        }
    }
    return t;
}

inline constexpr TokenShapes token_shapes = make_token_shapes();
static_assert(token_shapes.one_shape_an_index);

// The number at `place` in x, which holds digit values.
[[gnu::always_inline]] inline std::uint32_t short_number(std::uint64_t x, const NumberPlace& place) {
    // The last digit in byte 2, absent leading digits 0.
    const std::uint64_t v = ((x & place.mask) * place.lift) >> 40;
    const std::uint64_t pairs = v * 10 + (v >> 8);  // byte 0: the first two digits
    return static_cast<std::uint32_t>((pairs & 0xFF) * 10 + (v >> 16));
}

// A token of one to eight bytes at p, eight of them readable, from one
// load; false when it is not in a plain form or names what does not exist.
[[gnu::always_inline]] inline bool word_token(const char* p, unsigned length, const std::uint64_t* glyph_words,
                                              std::uint64_t palette_size, core::Cell& out, bool& is_filled) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big) w = std::byteswap(w);
    // Digits become their values; the bytes past the token count for nothing.
    const std::uint64_t values = w ^ (byte_ones * '0');
    const std::uint64_t others = ~bytes_below(values, 10) & byte_highs;
    // The high bits gathered into one byte (no two products meet).
    const auto places = static_cast<unsigned>(((others >> 7) * 0x0102'0408'1020'4080) >> 56) & ((1u << length) - 1);
    const TokenShape& shape = token_shapes.shapes[shape_index(places, length)];
    const bool marks = (w & shape.others) == shape.marks;
    const std::uint32_t id = short_number(values, shape.numbers[0]);
    const std::uint32_t color = short_number(values, shape.numbers[1]);
    const std::uint32_t back = short_number(values, shape.numbers[2]);
    // Numbers of up to three digits stay inside the set's first words.
    const bool glyph_known = (glyph_words[id / 64] >> (id % 64) & 1) & (color < palette_size);
    const bool back_known = back < palette_size;
    if (!(shape.valid & marks & (!shape.glyph | glyph_known) & (!shape.background | back_known))) return false;
    out = core::Cell::of(shape.glyph, core::CellGlyph{id, color}, shape.background, back);
    is_filled = shape.glyph | shape.background;
    return true;
}

// Any token the word reading does not take, or false.
bool slow_token(const char* p, std::uint32_t length, const GlyphCheck& glyphs, std::uint64_t palette_size,
                core::Cell& cell);

// The row's tokens, each by the word reading where it can; false for a
// token in no plain form or naming what does not exist.
bool word_tokens(const PlainTokens& tokens, const GlyphCheck& glyphs, std::uint64_t palette_size, core::Cell* cells,
                 std::uint32_t& filled);

}  // namespace quillmere::io::cel_tokens
