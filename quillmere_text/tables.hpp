#pragma once
// The language columns of the general, status, shell, layer and error
// tables (tables/*.hpp), indexed by kind, and the few texts beside them. Rows
// of texts that carry data hold their pattern with {0}, {1} … placeholders.
#include <array>
#include <string_view>

#include "quillmere_text/error_message.hpp"
#include "quillmere_text/layer_text.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/status_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::text {

// The two forms of a text that counts: `one` for exactly 1, `other` with {0}.
struct CountForms {
    std::string_view one;
    std::string_view other;
};

extern const std::array<std::string_view, text_id_count> text_ids_en;
extern const std::array<std::string_view, text_id_count> text_ids_fr;
// The count part of EditingSwatchUsers.
extern const CountForms swatch_users_en;
extern const CountForms swatch_users_fr;

extern const std::array<std::string_view, status_text_count> status_texts_en;
extern const std::array<std::string_view, status_text_count> status_texts_fr;
// CharactersNotInFont for every count but 1 (its row holds the text for 1).
extern const std::string_view characters_not_in_font_other_en;
extern const std::string_view characters_not_in_font_other_fr;

extern const std::array<std::string_view, shell_text_count> shell_texts_en;
extern const std::array<std::string_view, shell_text_count> shell_texts_fr;

extern const std::array<std::string_view, layer_text_count> layer_texts_en;
extern const std::array<std::string_view, layer_text_count> layer_texts_fr;
extern const std::array<std::string_view, motion_property_count> motion_property_names_en;
extern const std::array<std::string_view, motion_property_count> motion_property_names_fr;

// Rows of the GIF kinds hold the text after the "GIF: " prefix.
extern const std::array<std::string_view, error_message_count> error_messages_en;
extern const std::array<std::string_view, error_message_count> error_messages_fr;
extern const std::array<std::string_view, gif_fault_count> gif_fault_texts_en;
extern const std::array<std::string_view, gif_fault_count> gif_fault_texts_fr;
extern const std::array<std::string_view, 2> format_kind_words_en;
extern const std::array<std::string_view, 2> format_kind_words_fr;
extern const std::array<std::string_view, 2> mirror_axis_words_en;
extern const std::array<std::string_view, 2> mirror_axis_words_fr;

}  // namespace quillmere::text
