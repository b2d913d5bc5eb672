/*
 * Prepares a frame's plain text for the TXT tab and draws it with a scrolling preview.
 * text_export_state does the costly work once: it stores the text, splits it into byte ranges and
 * finds the widest line. text_export_tab then runs per frame on that state, and preview turns the
 * ranges of the visible rows back into text. The ranges are offsets into the stored text, so the
 * two must stay together.
 */
#include "quillmere_app/dialogs/text_export.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_io/export/export.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using text::DialogText;
using text::DialogTextKind;

constexpr float preview_width = 420;
constexpr float preview_max_height = 200;
constexpr float preview_min_height = 64;
constexpr char32_t missing_mark = U'?';

// Continuation bytes do not start a character.
std::uint64_t count_characters(std::string_view text) {
    return text::character_count(text);
}

// The monospace face when the host loaded one, else the body font.
ImFont* monospace() {
    // The first loaded font with "Mono" in its name wins; fonts without configuration data are
    // passed over.
    for (ImFont* font : ImGui::GetIO().Fonts->Fonts)
        if (font->ConfigData && std::string_view(font->ConfigData->Name).find("Mono") != std::string_view::npos)
            return font;
    return ImGui::GetFont();
}

// Needs a line made from this same text: substr throws when the start lies beyond the end of the
// text.
std::string_view line_view(std::string_view text, TextLine line) {
    return text.substr(static_cast<std::size_t>(line.start), static_cast<std::size_t>(line.end - line.start));
}

// The caller must have a non-empty line list, which also means that state.text is set, since
// text_export_state fills both.
void preview(const TextExportText& state, bool& scroll_reset) {
    const std::string_view text = *state.text;
    ImGui::PushFont(monospace());
    const float row = ImGui::GetTextLineHeight();
    // Copied into a string because CalcTextSize is given a C string here, and a view into the
    // middle of the text has no terminator at its end.
    const std::string widest(line_view(text, state.widest));
    const float width = ImGui::CalcTextSize(widest.c_str()).x;
    ImGui::PopFont();
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float content = static_cast<float>(state.lines.size()) * (row + spacing);
    // With rows of 13 and a spacing of 4, ten lines make 170 and get 186 with a padding of 8 on
    // both sides; twelve make 204, so the view stops at 200 and scrolls.
    const float height = content > preview_max_height ? preview_max_height
                                                      : std::max(content + 2 * ImGui::GetStyle().WindowPadding.y, row);
    ImGui::BeginChild("text-export-preview", ImVec2(preview_width, content > preview_max_height
                                                                       ? std::max(height, preview_min_height)
                                                                       : height),
                      false, ImGuiWindowFlags_HorizontalScrollbar);
    if (scroll_reset) {
        ImGui::SetScrollX(0);
        ImGui::SetScrollY(0);
    }
    ImGui::PushFont(monospace());
    ImGuiListClipper clipper;
    // The clipper works out the visible rows from one fixed height, so each row must take exactly
    // this much. That is why the monospace font is pushed before the loop and each line draws one
    // item.
    clipper.Begin(static_cast<int>(state.lines.size()), row + spacing);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const std::string_view line = line_view(text, state.lines[static_cast<std::size_t>(i)]);
            // An empty line keeps its row.
            if (line.empty()) ImGui::TextUnformatted(" ");
            else ImGui::TextUnformatted(line.data(), line.data() + line.size());
        }
    }
    clipper.End();
    ImGui::PopFont();
    // Rows out of view are not submitted, so without this item the horizontal scroll range would
    // change while scrolling vertically.
    ImGui::Dummy(ImVec2(width, 0));  // at least as wide as the widest line
    ImGui::EndChild();
    // Cleared once the preview has really been drawn; a request made while the tab shows a failure
    // or no text stays pending.
    scroll_reset = false;
}

}  // namespace

// The text "a\n\nb\n" gives (0, 1), (2, 2) and (3, 4). Empty text gives no lines, and a last line
// without a feed ends at the text's size.
std::vector<TextLine> split_text_lines(std::string_view text) {
    std::vector<TextLine> lines;
    std::uint64_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', static_cast<std::size_t>(start));
        const std::uint64_t end = feed == std::string_view::npos ? text.size() : feed;
        lines.push_back({start, end});
        start = end + 1;
    }
    return lines;
}

TextLine widest_text_line(std::string_view text, const std::vector<TextLine>& lines) {
    TextLine widest;
    std::uint64_t most = 0;
    bool any = false;
    for (const TextLine& line : lines) {
        // Characters are compared rather than bytes, so three two-byte characters (6 bytes) count
        // as narrower than four ASCII letters.
        const std::uint64_t n = count_characters(line_view(text, line));
        if (!any || n >= most) {
            widest = line;
            most = n;
            any = true;
        }
    }
    return widest;
}

TextExportState text_export_state(std::optional<io::PlainText> exported) {
    if (!exported)
        return TextExportFailure{text::current_text(io::to_error_message(io::ExportError::NoSuchFrame))};
    TextExportText state;
    state.missing = exported->substitutions;
    // The text is moved to its final place before it is split. Splitting exported->text after this
    // move would read a moved-from string.
    auto shared = std::make_shared<const std::string>(std::move(exported->text));
    state.lines = split_text_lines(*shared);
    state.widest = widest_text_line(*shared, state.lines);
    state.text = std::move(shared);
    return state;
}

bool text_export_tab(const TextExportState& state, bool& scroll_reset) {
    if (const auto* failure = std::get_if<TextExportFailure>(&state)) {
        dialog_label(failure->message, true);
        return false;
    }
    const auto& ready = std::get<TextExportText>(state);
    dialog_label(text::current_text(DialogTextKind::CharactersOnly), true);
    dialog_label(text::current_text(DialogTextKind::ReadersOwnFont), true);
    if (ready.missing > 0)
        dialog_label(text::current_text(DialogText::glyphs_without_character(ready.missing, missing_mark)), true);
    // An empty text is still a valid export: the tab shows a note in place of the preview, reports
    // its size and returns true.
    if (ready.lines.empty()) dialog_weak_label(text::current_text(DialogTextKind::NoCharacters), true);
    else preview(ready, scroll_reset);
    dialog_label(text::current_text(DialogText::bytes(ready.text ? ready.text->size() : 0)), true);
    return true;
}

}  // namespace quillmere::app
