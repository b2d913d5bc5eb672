#pragma once
// Heights that do not change with the texts shown, so that the font list
// above them keeps its size: a notice always two rows high, and the
// heights of the coverage line and the check box from their tallest texts.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quillmere_app/ui/colour.hpp"

namespace quillmere::app {

// The text wrapped into at most two rows of the width, the second ended by
// "…" when the rest does not fit; true in `cut` when something was left out.
struct NoticeRows {
    std::string first;
    std::string second;
    bool cut = false;
};
NoticeRows notice_rows(std::string_view text, float width);

void notice_label(const std::optional<std::string>& text, ui::Rgba colour);
float tallest_text_height(std::span<const std::string> texts, float wrap_width);
float closest_toggle_height();
float coverage_line_height();
// The least height of a control: the toolkit's frame height.
float min_interactive_height();

}  // namespace quillmere::app
