/*
 * Wraps and shortens text to a width, and works out heights for the fonts window's layout.
 * notice_label draws the rows that notice_rows makes, which in turn gets its breaks from first_row
 * and its shortened second row from cut_row. Sizes come from ImGui's current font and style, so
 * calls belong inside a frame, with the font that will draw the text already set.
 */
#include "quillmere_app/fonts/measures.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/widgets/ellipsis.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

float width_of(std::string_view s) {
    return text_width_in(ImGui::GetFont(), ImGui::GetFontSize(), s);
}

// Where the first wrapped row of s at the width ends, and where the next begins.
std::pair<std::size_t, std::size_t> first_row(std::string_view s, float width) {
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    const char* wrap = ImGui::GetFont()->CalcWordWrapPositionA(ImGui::GetFontSize() / ImGui::GetFont()->FontSize, begin,
                                                               end, std::max(width, 1.0f));
    // When not even one character fits, the wrap position can be the start itself; stepping on by
    // a byte keeps the row from being empty.
    if (wrap == begin && begin != end) ++wrap;  // at least one byte a row
    std::size_t row_end = static_cast<std::size_t>(wrap - begin);
    std::size_t next = row_end;
    while (next < s.size() && (s[next] == ' ' || s[next] == '\n')) ++next;
    // A line break that ends the row is not part of its text.
    if (row_end > 0 && s[row_end - 1] == '\n') --row_end;
    // ImGui wraps on width and may run past line breaks, so the row is ended at the first one
    // inside it. For "ab\ncd" in a wide space the result is 2 and 3. Just that one break is
    // skipped, so a blank line after it survives as an empty row.
    const std::size_t newline = s.substr(0, row_end).find('\n');
    if (newline != std::string_view::npos) return {newline, newline + 1};
    return {row_end, next};
}

// The row always ends in "…", after no trailing space, and holds no line break.
std::string cut_row(std::string_view s, float width) {
    const std::string_view line = s.substr(0, s.find('\n'));
    // k counts characters while keep counts bytes, so a multi-byte character is not split.
    const std::size_t k = fitting_characters(line, {}, [&](const std::string& t) { return width_of(t) <= width; });
    std::size_t keep = text::first_characters(line, k);
    while (keep > 0 && line[keep - 1] == ' ') --keep;
    return std::string(line.substr(0, keep)) + std::string(ellipsis);
}

}  // namespace

NoticeRows notice_rows(std::string_view text, float width) {
    NoticeRows rows;
    const auto [end1, next1] = first_row(text, width);
    rows.first = std::string(text.substr(0, end1));
    // substr throws when the start lies past the end, hence the clamp.
    const std::string_view rest = text.substr(std::min(next1, text.size()));
    if (rest.empty()) return rows;
    const auto [end2, next2] = first_row(rest, width);
    // The rest is kept whole only if one row uses it up and it holds no line break; otherwise it
    // is shortened and marked as cut.
    if (next2 >= rest.size() && rest.find('\n') == std::string_view::npos) {
        rows.second = std::string(rest.substr(0, end2));
        return rows;
    }
    rows.second = cut_row(rest, width);
    rows.cut = true;
    return rows;
}

float min_interactive_height() { return ImGui::GetFrameHeight(); }

void notice_label(const std::optional<std::string>& text, ui::Rgba colour) {
    const float w = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float h = 2 * ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Space is claimed before the text is looked at, so an absent notice takes the same two lines.
    // This is also the item whose hover is tested below.
    ImGui::Dummy(ImVec2(w, h));
    if (!text) return;
    const NoticeRows rows = notice_rows(*text, w);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImGui::PushClipRect(at, ImVec2(at.x + w, at.y + h), true);
    const ImU32 c = ui::to_imgui_colour(colour);
    list->AddText(at, c, rows.first.data(), rows.first.data() + rows.first.size());
    list->AddText(ImVec2(at.x, at.y + ImGui::GetTextLineHeight()), c, rows.second.data(),
                  rows.second.data() + rows.second.size());
    ImGui::PopClipRect();
    // The tooltip gives the full text, and only when the two rows could not.
    if (rows.cut && ui::item_pointer_hovered()) {
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(ImGui::GetFontSize() * 30);
        ImGui::TextUnformatted(text->c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }
}

// No texts give 0. The width is kept at 1 or more because ImGui takes a wrap width of zero or less
// as no wrapping, which would give too small a height.
float tallest_text_height(std::span<const std::string> texts, float wrap_width) {
    float tallest = 0;
    for (const std::string& t : texts)
        tallest = std::max(tallest, ImGui::CalcTextSize(t.c_str(), nullptr, false, std::max(wrap_width, 1.0f)).y);
    return tallest;
}

float closest_toggle_height() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // The label wraps in what the check box and its gap leave: 300 points less a 22-point box and
    // a 4-point gap is 274.
    const float wrap = ImGui::GetContentRegionAvail().x - ImGui::GetFrameHeight() - style.ItemInnerSpacing.x;
    const std::string label =
        text::current_text(text::FontTextKind::ReplaceWithClosest);
    return std::max(tallest_text_height(std::span(&label, 1), wrap), min_interactive_height());
}

float coverage_line_height() {
    // Measured with fixed long numbers instead of the current counts, so the height does not shift
    // as the counts change.
    const std::string texts[] = {
        text::current_text(text::FontTextKind::EveryCharacterInFont),
        text::current_text(text::FontText::font_lacks(99999, 9999999)),
    };
    return tallest_text_height(texts, ImGui::GetContentRegionAvail().x);
}

}  // namespace quillmere::app
