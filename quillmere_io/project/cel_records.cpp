#include "quillmere_io/project/cel_records.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <span>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define QUILLMERE_VECTOR_TOKENS 1
#endif

#include "quillmere_core/large_pages.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;

// The three pieces of a cell token, or none when it has another count.
bool split_cell_token(std::string_view token, std::string_view (&pieces)[3]) {
    std::size_t start = 0;
    for (int i = 0; i < 2; ++i) {
        const std::size_t colon = token.find(':', start);
        if (colon == std::string_view::npos) return false;
        pieces[i] = token.substr(start, colon - start);
        start = colon + 1;
    }
    pieces[2] = token.substr(start);
    return pieces[2].find(':') == std::string_view::npos;
}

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
std::vector<std::uint64_t> glyph_bit_set(const core::Font& font) {
    const core::GlyphId last = font.ids.empty() ? 0 : font.ids.rbegin()->first;
    if (last >= max_bit_set_id) return {};
    std::vector<std::uint64_t> bits(std::max<std::size_t>(last / 64 + 1, min_bit_set_words), 0);
    for (const auto& [id, index] : font.ids) bits[id / 64] |= std::uint64_t{1} << (id % 64);
    return bits;
}

// An optional "+" and digits, up to the first other character.
bool quick_number(const char*& p, const char* end, std::uint32_t& value) {
    if (p < end && *p == '+') ++p;
    const char* start = p;
    std::uint64_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        v = v * 10 + static_cast<std::uint64_t>(*p - '0');
        if (v > 0xFFFF'FFFF) return false;
        ++p;
    }
    value = static_cast<std::uint32_t>(v);
    return p != start;
}

// The well-formed tokens that name glyphs and colours that exist; anything
// else goes to read_cell, which names what is wrong.
bool quick_cell(std::string_view token, const GlyphCheck& glyphs, std::uint64_t palette_size, core::Cell& cell) {
    const char* p = token.data();
    const char* const end = p + token.size();
    if (token.size() == 1 && *p == '.') {
        cell = core::Cell{};
        return true;
    }
    std::optional<core::CellGlyph> glyph;
    if (p < end && *p == '-') {
        if (end - p < 4 || p[1] != ':' || p[2] != '-' || p[3] != ':') return false;
        p += 4;
    } else {
        std::uint32_t id = 0;
        std::uint32_t color = 0;
        if (!quick_number(p, end, id) || p == end || *p++ != ':') return false;
        if (!quick_number(p, end, color) || p == end || *p++ != ':') return false;
        if (!glyphs.has(id) || color >= palette_size) return false;
        glyph = core::CellGlyph{id, color};
    }
    std::optional<core::ColorId> background;
    if (end - p == 1 && *p == '-') {
        ++p;
    } else {
        std::uint32_t color = 0;
        if (!quick_number(p, end, color) || color >= palette_size) return false;
        background = color;
    }
    if (p != end) return false;
    cell = core::Cell{glyph, background};
    return true;
}

std::expected<core::Cell, FormatError> read_cell(std::string_view token, std::uint64_t line, const GlyphCheck& glyphs,
                                                 std::uint64_t palette_size) {
    if (token == ".") return core::Cell{};
    const auto bad_cell = [&] { return std::unexpected(error_at(line, ErrorMessage::file_bad_cell(std::string(token)))); };
    std::string_view pieces[3];
    if (!split_cell_token(token, pieces)) return bad_cell();
    std::optional<core::CellGlyph> glyph;
    if (pieces[0] == "-") {
        if (pieces[1] != "-") return bad_cell();
    } else {
        if (pieces[1] == "-") return bad_cell();
        auto id = read_u32_token(line, pieces[0]);
        if (!id) return std::unexpected(id.error());
        if (!glyphs.has(*id)) return std::unexpected(error_at(line, ErrorMessage::unknown_glyph(*id)));
        auto color = read_u32_token(line, pieces[1]);
        if (!color) return std::unexpected(color.error());
        if (*color >= palette_size) return std::unexpected(error_at(line, ErrorMessage::unknown_color(*color)));
        glyph = core::CellGlyph{*id, *color};
    }
    std::optional<core::ColorId> background;
    if (pieces[2] != "-") {
        auto color = read_u32_token(line, pieces[2]);
        if (!color) return std::unexpected(color.error());
        if (*color >= palette_size) return std::unexpected(error_at(line, ErrorMessage::unknown_color(*color)));
        background = *color;
    }
    return core::Cell{glyph, background};
}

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

constexpr TokenShapes token_shapes = make_token_shapes();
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

// Bit i set where byte i of the 64 at p is `c`.
std::uint64_t byte_bits(const char* p, char c) {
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

// Any token the word reading does not take, or false.
[[gnu::noinline]] bool slow_token(const char* p, std::uint32_t length, const GlyphCheck& glyphs,
                                  std::uint64_t palette_size, core::Cell& cell) {
    return quick_cell({p, length}, glyphs, palette_size, cell);
}

bool word_tokens(const PlainTokens& tokens, const GlyphCheck& glyphs, std::uint64_t palette_size, core::Cell* cells,
                 std::uint32_t& filled) {
    const std::uint64_t* const glyph_words = glyphs.bits->data();
    const std::size_t glyph_word_count = glyphs.bits->size();
    std::uint32_t count = 0;
    for (std::size_t x = 0; x < tokens.count; ++x) {
        const char* const p = tokens.text + tokens.starts[x];
        const std::uint32_t length = tokens.ends[x] - tokens.starts[x];
        bool is_filled = false;
        if (glyph_word_count == 0 || length > word_token_bytes || tokens.readable_end - p < 8 ||
            !word_token(p, length, glyph_words, palette_size, cells[x], is_filled)) {
            if (!slow_token(p, length, glyphs, palette_size, cells[x])) return false;
            is_filled = cells[x].is_filled();
        }
        count += is_filled ? 1 : 0;
    }
    filled = count;
    return true;
}

#if defined(QUILLMERE_VECTOR_TOKENS)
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
#endif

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

// A row of only blank-separated tokens in their plain forms, every glyph
// and colour known: where the tokens start and end is found first from the
// blanks, 64 bytes at a time, then the tokens are read independently of
// each other, counting the filled cells. False, with the cells in any
// state, for anything else; the general reading then names what is wrong.
bool read_plain_row(std::string_view row, const char* readable_end, std::span<core::Cell> cells,
                    const GlyphCheck& glyphs, std::uint64_t palette_size, TokenDecoder decoder,
                    std::uint32_t& filled) {
    const std::size_t width = cells.size();
    if (width > core::max_canvas_side) return false;
#if defined(QUILLMERE_VECTOR_TOKENS)
    // Glyph identifiers too large for a bit set are looked up token by token.
    if (decoder == TokenDecoder::Vector && !glyphs.bits->empty()) {
        return vector_row(row, readable_end, cells, glyphs, palette_size, filled);
    }
#endif
    TokenPlaces starts;
    TokenPlaces ends;
    std::size_t found_starts = 0;
    std::size_t found_ends = 0;
    const auto collect = [](std::uint64_t bits, std::size_t base, TokenPlaces& into, std::size_t& n) {
        while (bits != 0) {
            into[n++] = static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(bits)));
            bits &= bits - 1;
        }
    };
    for_each_block(row, [&](const char*, std::size_t base, std::uint64_t blanks, std::uint64_t after_blank) {
        collect(~blanks & after_blank, base, starts, found_starts);
        collect(blanks & ~after_blank, base, ends, found_ends);
        return found_starts <= width;
    });
    if (found_starts != width) return false;
    const PlainTokens tokens{row.data(), starts.data(),           ends.data(), nullptr, width,
                             width,      row.data() + row.size(), readable_end};
    return word_tokens(tokens, glyphs, palette_size, cells.data(), filled);
}

// Any row: the token count first, then the first bad token.
std::optional<FormatError> read_row(std::string_view row, const char* readable_end, std::uint64_t line,
                                    std::span<core::Cell> cells, const CelSection& section, const GlyphCheck& glyphs,
                                    TokenDecoder decoder, std::uint32_t& filled) {
    if (read_plain_row(row, readable_end, cells, glyphs, section.palette_size, decoder, filled)) return std::nullopt;
    std::optional<FormatError> token_error;
    std::size_t found = 0;
    Tokens tokens(row);
    while (auto token = tokens.next()) {
        if (found < section.width && !token_error) {
            core::Cell& cell = cells[found];
            if (!quick_cell(*token, glyphs, section.palette_size, cell)) {
                auto read = read_cell(*token, line, glyphs, section.palette_size);
                if (read) cell = *read;
                else token_error = std::move(read.error());
            }
        }
        ++found;
    }
    if (found != section.width) return error_at(line, ErrorMessage::file_cell_count(section.width, found));
    filled = static_cast<std::uint32_t>(
        std::count_if(cells.begin(), cells.end(), [](const core::Cell& c) { return c.is_filled(); }));
    return token_error;
}

// The record line of slot (layer, frame): a "same" line is done at once.
std::expected<bool, FormatError> read_record_line(CelProgress& progress, const CelSection& section,
                                                  TextLines& lines, std::uint64_t layer, std::uint64_t frame) {
    const auto next = peek_line(lines);
    const bool same = next && first_token_is(*next, "same");
    auto values = expect_keyword(lines, same ? "same" : "cel", 2);
    if (!values) return std::unexpected(values.error());
    const std::uint64_t line = current_line(lines);
    auto read_layer = read_u64_token(line, (*values)[0]);
    if (!read_layer) return std::unexpected(read_layer.error());
    auto read_frame = read_u64_token(line, (*values)[1]);
    if (!read_frame) return std::unexpected(read_frame.error());
    const bool in_place = *read_layer == layer && *read_frame == frame;
    if (!in_place || (same && (frame == 0 || section.version < 5))) {
        return std::unexpected(error_at(line, ErrorMessage::file_expected_cel(layer, frame)));
    }
    if (same) {
        progress.slots.push_back(progress.slots[(frame - 1) * section.layers + layer]);
        return true;
    }
    return false;
}

struct RowToRead {
    std::string_view text;
    std::uint64_t line = 0;
    CelBeingRead* cel = nullptr;
    std::uint32_t y = 0;
    core::Cell* cells = nullptr;  // the row's first, once the cel has its cells
};

}  // namespace

TokenDecoder fastest_token_decoder() {
#if defined(QUILLMERE_VECTOR_TOKENS)
    static const bool vector = __builtin_cpu_supports("avx2");
    if (vector) return TokenDecoder::Vector;
#endif
    return TokenDecoder::Plain;
}

std::optional<FormatError> read_cel_rows(std::span<const std::string_view> rows, const char* readable_end,
                                         std::uint64_t line, std::uint32_t width, std::span<core::Cell> cells,
                                         const core::Font& font, std::uint64_t palette_size, TokenDecoder decoder) {
    if (cells.size() < rows.size() * width) text::fail("a cell for every token");
    if (decoder == TokenDecoder::Vector && fastest_token_decoder() != TokenDecoder::Vector) {
        decoder = TokenDecoder::Plain;
    }
    CelSection section;
    section.width = width;
    section.font = &font;
    section.palette_size = palette_size;
    const std::vector<std::uint64_t> bits = glyph_bit_set(font);
    const GlyphCheck glyphs{&font, &bits};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::uint32_t filled = 0;
        auto error = read_row(rows[i], readable_end, line + i, cells.subspan(i * width, width), section, glyphs,
                              decoder, filled);
        if (error) return error;
    }
    return std::nullopt;
}

// A "cel" record: its cells and how far its rows got. Only the reading
// thread touches it; the pool writes its cells through the rows, each
// thread bringing in the pages of the rows it is about to write.
struct CelBeingRead {
    // Not cleared (every row is written before the cel is made, and a failed
    // read drops them), in large pages where the system gives them: millions
    // of cells written for the first time cost a page fault each 4 KiB
    // otherwise.
    core::FreshCells cells;
    core::LargePagesOnDemand pages;
    std::uint64_t filled = 0;
    std::uint32_t rows = 0;  // met so far
};

// One step's rows, read in pieces by whichever threads come first.
struct RowBatch {
    std::vector<RowToRead> rows;
    // The cels its rows go to, in order; the first `complete` have all their
    // rows in this batch or the ones before.
    std::vector<std::shared_ptr<CelBeingRead>> cels;
    std::size_t complete = 0;
    std::size_t first_fresh = 0;  // the cels begun in this batch
    std::size_t first_offset = 0;  // where in the text its gathering began
    std::vector<std::optional<FormatError>> errors;
    std::vector<std::uint32_t> filled;

    CelSection section;
    std::shared_ptr<const std::vector<std::uint64_t>> glyph_bits;
    const char* readable_end = nullptr;
    std::size_t rows_a_piece = 8;
    std::size_t pieces = 0;
    std::size_t text_bytes = 0;  // from the first row's start to the last's end
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex mutex;  // guards failure, and wakes the waiter for the last piece
    std::condition_variable finished;
    std::exception_ptr failure;  // the first piece's that failed, raised by the waiter

    void work() {
        const GlyphCheck glyphs{section.font, glyph_bits.get()};
        const TokenDecoder decoder = fastest_token_decoder();
        for (;;) {
            const std::size_t piece = next.fetch_add(1, std::memory_order_relaxed);
            if (piece >= pieces) return;
            const std::size_t end = std::min(rows.size(), (piece + 1) * rows_a_piece);
            const std::exception_ptr error = core::run_caught([&] {
                for (std::size_t i = piece * rows_a_piece; i < end; ++i) {
                    const RowToRead& row = rows[i];
                    row.cel->pages.ready(row.cells, row.cells + section.width);
                    errors[i] = read_row(row.text, readable_end, row.line, {row.cells, section.width}, section,
                                         glyphs, decoder, filled[i]);
                }
            });
            if (error) {
                std::lock_guard lock(mutex);
                if (!failure) failure = error;
            }
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == pieces) {
                std::lock_guard lock(mutex);
                finished.notify_all();
            }
        }
    }
};

RowsInFlight& RowsInFlight::operator=(RowsInFlight&& other) noexcept {
    if (this != &other) {
        wait();
        batch_ = std::move(other.batch_);
    }
    return *this;
}

RowsInFlight::~RowsInFlight() { wait(); }

void RowsInFlight::start(std::shared_ptr<RowBatch> batch, core::WorkerPool* pool) {
    wait();
    RowBatch& b = *batch;
    b.errors.resize(b.rows.size());
    b.filled.resize(b.rows.size());
    // Pieces small enough for every thread to take several: a thread held
    // up elsewhere then delays the batch less.
    b.rows_a_piece = pool ? std::clamp<std::size_t>(b.rows.size() / (4 * pool->size()), 1, 8) : 8;
    b.pieces = (b.rows.size() + b.rows_a_piece - 1) / b.rows_a_piece;
    batch_ = std::move(batch);
    if (!pool || pool->size() < 2) return;  // read when finished
    // The new cels' pages are brought in by the first threads free, ahead
    // of the rows: threads reaching a cel's first rows together would
    // otherwise wait for them one after another.
    for (std::size_t i = b.first_fresh; i < b.cels.size(); ++i) {
        const std::size_t pages = std::min<std::size_t>(b.cels[i]->pages.pages(), pool->size() - 1);
        for (std::size_t k = 0; k < pages; ++k) {
            pool->post([cel = b.cels[i]] {
                while (cel->pages.bring_in_unclaimed()) {
                }
            });
        }
    }
    if (b.pieces < 2) return;
    const std::size_t helpers = std::min<std::size_t>(pool->size() - 1, b.pieces);
    for (std::size_t i = 0; i < helpers; ++i) pool->post([held = batch_] { held->work(); });
}

std::size_t RowsInFlight::text_bytes() const { return batch_ ? batch_->text_bytes : 0; }
std::size_t RowsInFlight::rows() const { return batch_ ? batch_->rows.size() : 0; }

void RowsInFlight::wait() {
    if (!batch_) return;
    RowBatch& b = *batch_;
    b.work();
    if (b.done.load(std::memory_order_acquire) != b.pieces) {
        std::unique_lock lock(b.mutex);
        b.finished.wait(lock, [&] { return b.done.load(std::memory_order_acquire) == b.pieces; });
    }
}

std::shared_ptr<RowBatch> RowsInFlight::finish() {
    wait();
    if (!batch_) return nullptr;
    std::shared_ptr<RowBatch> batch = std::move(batch_);
    std::exception_ptr failure;
    {
        std::lock_guard lock(batch->mutex);
        failure = batch->failure;
    }
    if (failure) core::raise_here(failure);
    return batch;
}

namespace {

// The first fault of a finished batch in line order; otherwise its filled
// counts go to their cels and the cels it ends become grids.
std::optional<FormatError> take_batch(CelProgress& progress, RowBatch& batch) {
    for (std::size_t i = 0; i < batch.rows.size(); ++i) {
        if (batch.errors[i]) return std::move(*batch.errors[i]);
        batch.rows[i].cel->filled += batch.filled[i];
    }
    const CelSection& section = batch.section;
    for (std::size_t i = 0; i < batch.complete; ++i) {
        CelBeingRead& cel = *batch.cels[i];
        progress.cels.push_back(
            core::grid_from_fresh_cells(section.width, section.height, std::move(cel.cells), cel.filled));
    }
    return std::nullopt;
}

// A read with a far limit (the whole text at once) hands its rows to the
// pool in pieces of this much text, so the pool starts on the first rows
// while the record lines after them are still being read.
constexpr std::size_t batch_bytes = std::size_t{8} << 20;
// How much text, and how many rows, the batches begun before the newest
// may hold unchecked (tiny rows cost more to hold than their text).
constexpr std::size_t bytes_in_flight = std::size_t{32} << 20;
constexpr std::size_t rows_in_flight = 16384;

// The rows up to `limit` and the cels they go to, added to the batch that
// earlier steps began gathering, or to a new one; a fault in a record line
// ends the gathering.
struct GatheredRows {
    std::shared_ptr<RowBatch> batch;
    std::optional<FormatError> ended;
};

GatheredRows gather_rows(CelProgress& progress, const CelSection& section, TextLines& lines, std::size_t limit) {
    const std::uint64_t slot_count = section.layers * section.frames;
    GatheredRows out;
    out.batch = std::move(progress.gathering);
    if (!out.batch) {
        out.batch = std::make_shared<RowBatch>();
        out.batch->section = section;
        out.batch->glyph_bits = progress.glyph_bits;
        out.batch->readable_end = lines.text.data() + lines.text.size();
        out.batch->first_offset = next_line_offset(lines);
        if (progress.unfinished) out.batch->cels.push_back(std::move(progress.unfinished));
        out.batch->first_fresh = out.batch->cels.size();
    }
    RowBatch& batch = *out.batch;
    std::vector<std::shared_ptr<CelBeingRead>>& cels = batch.cels;
    const std::size_t first_fresh = cels.size();
    const std::size_t first_row = batch.rows.size();
    bool in_record = !cels.empty();
    for (;;) {
        if (in_record && cels.back()->rows == section.height) in_record = false;
        if (!in_record) {
            if (progress.slots.size() >= slot_count || limit_reached(lines, limit)) break;
            const std::uint64_t k = progress.slots.size();
            auto done = read_record_line(progress, section, lines, k % section.layers, k / section.layers);
            if (!done) {
                out.ended = std::move(done.error());
                break;
            }
            if (*done) continue;
            progress.slots.push_back(progress.cels_begun++);
            cels.push_back(std::make_shared<CelBeingRead>());
            in_record = true;
            continue;
        }
        if (limit_reached(lines, limit)) break;
        auto line = next_line(lines);
        if (!line) {
            out.ended = std::move(line.error());
            break;
        }
        batch.rows.push_back({*line, current_line(lines), cels.back().get(), cels.back()->rows++});
    }

    const std::size_t cel_cells = std::size_t{section.width} * section.height;
    for (std::size_t i = first_fresh; i < cels.size(); ++i) {
        CelBeingRead& cel = *cels[i];
        cel.cells = core::FreshCells(cel_cells);
        cel.pages = core::LargePagesOnDemand(cel.cells.data(), cel_cells * sizeof(core::Cell));
    }
    for (std::size_t i = first_row; i < batch.rows.size(); ++i) {
        RowToRead& row = batch.rows[i];
        row.cells = row.cel->cells.data() + std::size_t{row.y} * section.width;
    }
    if (!batch.rows.empty()) {
        batch.text_bytes = static_cast<std::size_t>(batch.rows.back().text.data() + batch.rows.back().text.size() -
                                                    batch.rows.front().text.data());
    }
    return out;
}

// The batch is handed to the pool: the cel whose rows go on past it is
// carried to the next.
void seal_batch(CelProgress& progress, RowBatch& batch, const CelSection& section) {
    batch.complete = batch.cels.size();
    if (!batch.cels.empty() && batch.cels.back()->rows < section.height) {
        progress.unfinished = batch.cels.back();
        --batch.complete;
    }
}

}  // namespace

// The record lines are read in order up to the byte limit and the rows
// they hold are gathered, over as many steps as it takes, into batches of
// about batch_bytes of text handed to the pool; the next batch checks them
// while the pool reads its own. The first fault in line order is the one
// reported, as if the rows had been read one by one.
std::expected<StepStatus, FormatError> read_cel_records(CelProgress& progress, const CelSection& section,
                                                        TextLines& lines, std::size_t byte_limit,
                                                        core::WorkerPool* pool) {
    const std::uint64_t slot_count = section.layers * section.frames;
    if (!progress.glyph_bits) {
        progress.glyph_bits = std::make_shared<const std::vector<std::uint64_t>>(glyph_bit_set(*section.font));
    }
    const auto fault = [&](RowsInFlight& rows) -> std::optional<FormatError> {
        auto finished = rows.finish();
        if (!finished) return std::nullopt;
        return take_batch(progress, *finished);
    };
    for (;;) {
        const std::size_t start = progress.gathering ? progress.gathering->first_offset : next_line_offset(lines);
        const std::size_t limit =
            start >= byte_limit || byte_limit - start <= batch_bytes ? byte_limit : start + batch_bytes;
        GatheredRows gathered = gather_rows(progress, section, lines, limit);
        // Every slot begun and the last cel's rows all met.
        const bool last = progress.slots.size() >= slot_count &&
                          (gathered.batch->cels.empty() || gathered.batch->cels.back()->rows == section.height);
        // A step short of the limit keeps its rows for the next: handing
        // the pool a few rows at a time costs more than reading them.
        if (!gathered.ended && !last && next_line_offset(lines) - start < batch_bytes) {
            progress.gathering = std::move(gathered.batch);
            if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
            continue;
        }
        seal_batch(progress, *gathered.batch, section);
        // These rows start before the earlier batches are checked, so the
        // pool never waits for the reading of the record lines; several
        // batches stay in flight, so that it has rows to read while the
        // last pieces of the oldest end.
        RowsInFlight now;
        now.start(std::move(gathered.batch), pool);
        // Without a pool nothing reads them meanwhile.
        const bool overlap = pool && pool->size() > 1;
        std::size_t unchecked = 0;
        std::size_t unchecked_rows = 0;
        for (const RowsInFlight& rows : progress.in_flight) {
            unchecked += rows.text_bytes();
            unchecked_rows += rows.rows();
        }
        while (!progress.in_flight.empty() && (gathered.ended || last || !overlap || unchecked > bytes_in_flight ||
                                               unchecked_rows > rows_in_flight)) {
            unchecked -= progress.in_flight.front().text_bytes();
            unchecked_rows -= progress.in_flight.front().rows();
            auto error = fault(progress.in_flight.front());
            progress.in_flight.pop_front();
            if (error) return std::unexpected(std::move(*error));
        }
        if (gathered.ended || last) {
            if (auto error = fault(now)) return std::unexpected(std::move(*error));
            if (gathered.ended) return std::unexpected(std::move(*gathered.ended));
            return StepStatus::Done;
        }
        progress.in_flight.push_back(std::move(now));
        if (limit_reached(lines, byte_limit)) return StepStatus::NotFinished;
    }
}

namespace {

// Two ten-digit numbers, a third and two colons.
constexpr std::size_t max_cell_token = 32;

char* put_number(char* p, std::uint32_t value) {
    if (value < 10) {
        *p = static_cast<char>('0' + value);
        return p + 1;
    }
    return std::to_chars(p, p + 10, value).ptr;
}

char* put_cell_token(char* p, const core::Cell& cell) {
    const auto glyph = cell.glyph();
    const auto background = cell.background();
    if (!glyph && !background) {
        *p = '.';
        return p + 1;
    }
    if (glyph) {
        p = put_number(p, glyph->id);
        *p++ = ':';
        p = put_number(p, glyph->color);
        *p++ = ':';
    } else {
        std::memcpy(p, "-:-:", 4);
        p += 4;
    }
    if (background) return put_number(p, *background);
    *p = '-';
    return p + 1;
}

std::size_t digit_count(std::uint32_t value) {
    std::size_t n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

std::size_t cell_token_length(const core::Cell& cell) {
    const auto glyph = cell.glyph();
    const auto background = cell.background();
    if (!glyph && !background) return 1;
    const std::size_t front = glyph ? digit_count(glyph->id) + digit_count(glyph->color) + 2 : 4;
    return front + (background ? digit_count(*background) : 1);
}

// A piece of the cel records: a "cel" or "same" line, or one row of cells
// written as "  ", the tokens apart by one blank, and the line feed.
struct Piece {
    std::string line;
    const core::Cell* row = nullptr;
    std::size_t at = 0;  // the piece's length, then where it starts
};

// Numbers below 1000 as their digits and length, and "-" after them: most
// tokens are put together from three entries with no branch on their form.
struct ShortNumber {
    char text[4] = {};
    std::uint32_t length = 0;
};
constexpr std::uint32_t dash_entry = 1000;

const std::array<ShortNumber, dash_entry + 1>& short_numbers() {
    static const std::array<ShortNumber, dash_entry + 1> table = [] {
        std::array<ShortNumber, dash_entry + 1> t{};
        for (std::uint32_t v = 0; v < dash_entry; ++v) {
            t[v].length = static_cast<std::uint32_t>(std::to_chars(t[v].text, t[v].text + 3, v).ptr - t[v].text);
        }
        t[dash_entry] = ShortNumber{{'-'}, 1};
        return t;
    }();
    return table;
}

// A token's three entries, "-" for an absent part, picked with masks: a
// branch on the kind of cell would be mispredicted half the time. False
// when a number has four digits or more.
struct ShortToken {
    std::uint32_t glyph = 0;
    std::uint32_t color = 0;
    std::uint32_t back = 0;
    std::uint32_t empty = 0;  // all ones for "."
};

bool short_token(const core::Cell& cell, ShortToken& t) {
    const core::Cell::Parts parts = cell.parts();
    const std::uint32_t g = 0u - static_cast<std::uint32_t>(parts.has_glyph);
    const std::uint32_t b = 0u - static_cast<std::uint32_t>(parts.has_background);
    const std::uint32_t id = parts.glyph.id & g;
    const std::uint32_t color = parts.glyph.color & g;
    const std::uint32_t back = parts.background & b;
    t.glyph = id | (dash_entry & ~g);
    t.color = color | (dash_entry & ~g);
    t.back = back | (dash_entry & ~b);
    t.empty = ~(g | b);
    return (id < dash_entry) & (color < dash_entry) & (back < dash_entry);
}

// The token's length: one for ".".
std::size_t short_length(const ShortToken& t) {
    const auto& numbers = short_numbers();
    const std::uint32_t full = numbers[t.glyph].length + numbers[t.color].length + numbers[t.back].length + 2;
    return full ^ ((full ^ 1) & t.empty);
}

std::size_t row_length(const core::Cell* row, std::uint32_t width) {
    std::size_t n = 2 + width;  // the indent, the blanks and the line feed
    for (std::uint32_t x = 0; x < width; ++x) {
        ShortToken t;
        n += short_token(row[x], t) ? short_length(t) : cell_token_length(row[x]);
    }
    return n;
}

// Each entry is copied as four bytes and "." is made over "-:-:-", so a
// token may write up to seven bytes past its end; the four tokens after it
// and their blanks are at least eight bytes, written again after it, and
// the last four tokens of the row go the exact way.
char* put_row(char* p, const core::Cell* row, std::uint32_t width) {
    constexpr std::uint32_t exact_tail = 4;
    const auto& numbers = short_numbers();
    *p++ = ' ';
    *p++ = ' ';
    const std::uint32_t quick_end = width > exact_tail ? width - exact_tail : 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        if (x > 0) *p++ = ' ';
        ShortToken t;
        if (x >= quick_end || !short_token(row[x], t)) {
            p = put_cell_token(p, row[x]);
            continue;
        }
        char* q = p;
        std::memcpy(q, numbers[t.glyph].text, 4);
        q += numbers[t.glyph].length;
        *q++ = ':';
        std::memcpy(q, numbers[t.color].text, 4);
        q += numbers[t.color].length;
        *q++ = ':';
        std::memcpy(q, numbers[t.back].text, 4);
        const auto first = static_cast<std::uint8_t>(p[0]);
        p[0] = static_cast<char>(first ^ ((first ^ '.') & t.empty));
        p += short_length(t);
    }
    *p++ = '\n';
    return p;
}

std::string slot_line(std::string_view word, std::uint64_t layer, std::uint64_t frame) {
    std::string line(word);
    append_number(line, layer);
    line += ' ';
    append_number(line, frame);
    line += '\n';
    return line;
}

}  // namespace

void append_cell_token(std::string& out, const core::Cell& cell) {
    char token[max_cell_token];
    out.append(token, put_cell_token(token, cell));
}

void write_cel_records(std::string& out, const core::Document& document, core::WorkerPool* pool) {
    const std::uint64_t layers = document.layers.size();
    const std::uint64_t frames = document.frames.size();
    const std::uint32_t width = document.width;
    const auto slot_of = [&](std::uint64_t layer, std::uint64_t frame) -> std::uint32_t {
        const std::uint64_t index = frame * document.slot_stride + layer;
        if (layer >= document.slot_stride || index >= document.cel_slots.size() ||
            document.cel_slots[index] >= document.cels.size()) {
            text::fail("a cel exists for every layer and frame");
        }
        return document.cel_slots[index];
    };
    std::vector<Piece> pieces;
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::uint64_t l = 0; l < layers; ++l) {
            const std::uint32_t id = slot_of(l, f);
            if (f > 0 && slot_of(l, f - 1) == id) {
                pieces.push_back({slot_line("same ", l, f)});
                continue;
            }
            pieces.push_back({slot_line("cel ", l, f)});
            const core::Grid& grid = document.cels[id];
            if (grid.width() != width || grid.height() != document.height) {
                text::fail("every cel has the canvas size");
            }
            const core::Cell* cells = grid.cells().data();
            for (std::uint32_t y = 0; y < document.height; ++y) {
                pieces.push_back({{}, cells + static_cast<std::size_t>(y) * width});
            }
        }
    }
    // Every piece's length, then each written at its place: both passes
    // split over the pool, the bytes the same as written in one go.
    constexpr std::size_t chunk = 64;
    core::parallel_for(pool, pieces.size(), chunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Piece& piece = pieces[i];
            piece.at = piece.row ? row_length(piece.row, width) : piece.line.size();
        }
    });
    std::size_t total = out.size();
    for (Piece& piece : pieces) total += std::exchange(piece.at, total);
    // Hundreds of megabytes written once: in large pages where the system
    // gives them, made ready over the pool.
    out.reserve(total);
    core::reserve_large_pages(out.data(), total, pool);
    // The size handed to the writer can be the capacity (g++ 12), not total.
    out.resize_and_overwrite(total, [&](char* data, std::size_t) {
        core::parallel_for(pool, pieces.size(), chunk, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const Piece& piece = pieces[i];
                char* p = data + piece.at;
                if (piece.row) put_row(p, piece.row, width);
                else std::memcpy(p, piece.line.data(), piece.line.size());
            }
        });
        return total;
    });
}

}  // namespace quillmere::io
