/*
 * Decodes a row's tokens in order, each from a single 8-byte load where possible and through
 * quick_cell otherwise, counting the filled cells. A token that both refuse ends the row with
 * false and leaves the count unreported.
 */
#include "quillmere_io/project/cel_tokens_swar.hpp"

namespace quillmere::io::cel_tokens {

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
        // These tests must come before word_token, which indexes the glyph words unchecked and
        // loads eight bytes even for a one-byte token: "." near the end of the text goes to
        // slow_token.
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

}  // namespace quillmere::io::cel_tokens
