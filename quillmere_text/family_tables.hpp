#pragma once
// The language columns of the font, timeline, dialog, filter, conversion and
// action tables (tables/*.hpp), indexed by kind, and the few texts beside
// them. Rows of texts that carry data hold their pattern with {0}, {1} …
// placeholders.
#include <array>
#include <cstdint>
#include <string_view>

#include "quillmere_text/action_text.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/dialog_text.hpp"
#include "quillmere_text/filter_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/timeline_text.hpp"

namespace quillmere::text {

// French counted words take "s" from 2 on; patterns pass it as an extra
// argument that the English rows never name.
constexpr std::string_view french_plural(std::uint64_t n) { return n >= 2 ? "s" : ""; }

extern const std::array<std::string_view, font_text_count> font_texts_en;
extern const std::array<std::string_view, font_text_count> font_texts_fr;
// The two nouns of FontLacks, counted with the count phrase of the language.
struct FontLacksNouns {
    std::string_view character;
    std::string_view cell;
};
extern const FontLacksNouns font_lacks_nouns_en;
extern const FontLacksNouns font_lacks_nouns_fr;
// CategoryGlyphCount for every count but 1 (its row holds the text for 1).
extern const std::string_view category_glyphs_other_en;
extern const std::string_view category_glyphs_other_fr;

extern const std::array<std::string_view, timeline_text_count> timeline_texts_en;
extern const std::array<std::string_view, timeline_text_count> timeline_texts_fr;
// MovingFrames for every count but 1 (its row holds the text for 1).
extern const std::string_view moving_frames_other_en;
extern const std::string_view moving_frames_other_fr;
extern const std::array<std::string_view, easing_kind_count> easing_names_en;
extern const std::array<std::string_view, easing_kind_count> easing_names_fr;

extern const std::array<std::string_view, dialog_text_count> dialog_texts_en;
extern const std::array<std::string_view, dialog_text_count> dialog_texts_fr;

extern const std::array<std::string_view, filter_text_count> filter_texts_en;
extern const std::array<std::string_view, filter_text_count> filter_texts_fr;
// EffectsCount when the count is 0.
extern const std::string_view effects_none_en;
extern const std::string_view effects_none_fr;

extern const std::array<std::string_view, convert_text_count> convert_texts_en;
extern const std::array<std::string_view, convert_text_count> convert_texts_fr;
// The words that the flags of GridSummary, GlyphChoice and ColourChoice choose.
struct ConvertWords {
    std::string_view native;
    std::string_view square;
    std::string_view replace;
    std::string_view current;
    std::string_view ink;
    std::string_view background;
    std::string_view current_suffix;
    std::string_view one_cell_shares;  // the shade line for a single cell
};
extern const ConvertWords convert_words_en;
extern const ConvertWords convert_words_fr;

extern const std::array<std::string_view, action_text_count> action_texts_en;
extern const std::array<std::string_view, action_text_count> action_texts_fr;

}  // namespace quillmere::text
