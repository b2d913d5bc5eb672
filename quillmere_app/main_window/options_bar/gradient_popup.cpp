/*
 * Draws the content of the gradient popup and writes edits straight into the Session. Within one
 * pass the shape rows, the dither stepper and the ramp field run first; the ramp is then looked up
 * in the document's font, so the preview strip and the struck-out row below already reflect an
 * edit made above them. Positions come from layout functions that draw nothing, and the painting
 * code takes their rectangles. Glyph textures are fetched through ToolOptionsState, whose
 * glyph_pass must have been set for this pass before the popup is drawn.
 */
#include "quillmere_app/main_window/options_bar/gradient_popup.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/font.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/language.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using text::TextIdKind;

constexpr float preview_most_height = 18.0f;
constexpr float row_gap = 4.0f;
constexpr float ramp_row_padding_y = 3.0f;
constexpr ui::Rgba strike_red = DANGER;

using text::first_characters;

// Runs inside InputText after an edit and trims the live buffer. The cut is a byte offset found by
// counting characters, so a multi-byte UTF-8 character is kept or dropped whole; DeleteChars takes
// a byte position and a byte count.
int keep_64_characters(ImGuiInputTextCallbackData* data) {
    const std::string_view text(data->Buf, static_cast<std::size_t>(data->BufTextLen));
    const std::size_t cut = first_characters(text, core::max_gradient_ramp);
    if (cut < text.size()) data->DeleteChars(static_cast<int>(cut), data->BufTextLen - static_cast<int>(cut));
    return 0;
}

std::string character_text(char32_t c) {
    std::string s;
    text::append_utf8(s, c);
    return s;
}

// The horizontal framebuffer scale stands for both axes. A scale of zero or less falls back to 1,
// so glyph painting gets a positive factor.
float pixels_per_point() {
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    return scale > 0.0f ? scale : 1.0f;
}

// A weak label, vertically centred on a row of the given height at the
// cursor; the row's next item follows it on the same line.
void row_label(std::string_view text, float row_height) {
    // Both ends of the text are passed because a string_view need not end in a null byte.
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    // The Dummy claims the full row height, so the layout is the same whether or not the text is
    // painted. The text is then centred by hand: 14 points of text in a 22-point row start 4
    // points down.
    ImGui::Dummy(ImVec2(size.x, row_height));
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const ui::Rect r = ui::last_item_rect();
        painter.text({r.min.x, r.min.y + (row_height - size.y) * 0.5f}, text, WEAK_TEXT);
    }
    ImGui::SameLine();
}

void ramp_strip(const core::Session& session, const core::Ramp& ramp, ToolOptionsState& state) {
    const core::FontHandle& font = session.document.font;
    const RampStripLayout layout = ramp_strip_layout(font->cell_width, font->cell_height, ramp.entries.size());
    // The whole strip is reserved before the visibility test, so a strip clipped out of view still
    // takes its space in the popup.
    ImGui::Dummy(ImVec2(gradient_popup_width, std::max(layout.height, 1.0f)));
    // Its accessible name would be ramp_strip_name; ImGui 1.86 has no accessibility tree.
    if (!ImGui::IsItemVisible()) return;
    const ui::Point origin = ui::last_item_rect().min;
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    for (std::size_t i = 0; i < ramp.entries.size(); ++i) {
        const ui::Rect rect = ramp_preview_rect(layout, origin, i);
        // The box is painted before the glyph is looked up, so an entry without a glyph index or
        // texture shows as an empty box and the later previews keep their places.
        painter.rect(rect, 1.0f, WIDGET_FILL, std::nullopt);
        const auto index = core::glyph_index(*font, ramp.entries[i].glyph);
        if (!index || !state.glyph_pass.textures) continue;
        const auto slot = glyph_texture(state.ramp_glyphs, state.glyph_pass, font, *index);
        if (slot) paint_glyph_texture(painter, *slot, *font, rect, TEXT, pixels_per_point());
    }
}

// The hint is built from the full list of missing characters, while the painted row stops at its
// right edge, so the tooltip covers characters that found no room. The tooltip tests the last
// item, so no other item may come between the Dummy and it.
void missing_row(const core::Ramp& ramp) {
    const std::string hint = missing_row_hint(ramp);
    ImGui::Dummy(ImVec2(gradient_popup_width, ImGui::GetTextLineHeight()));
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        paint_missing_row(painter, missing_row_layout(ramp, ui::last_item_rect(), painter));
    }
    ui::hover_tooltip(hint);
}

}  // namespace

// Fits a preview into the height limit and the popup width with one scale for both axes. A cell of
// 8 by 16 gives scale 1.125, previews of 9 by 18, a pitch of 11 by 20 and 20 previews per row; 64
// entries then take 4 rows and 4 x 20 - 2 = 78 points.
RampStripLayout ramp_strip_layout(std::uint32_t cell_width, std::uint32_t cell_height, std::size_t count) {
    RampStripLayout l;
    // A cell side of zero counts as 1, which keeps the divisions below finite.
    const auto w = static_cast<float>(std::max<std::uint32_t>(cell_width, 1));
    const auto h = static_cast<float>(std::max<std::uint32_t>(cell_height, 1));
    l.scale = std::min(preview_most_height / h, gradient_popup_width / w);
    l.preview = {l.scale * w, l.scale * h};
    l.pitch = {l.preview.x + ramp_preview_gap, l.preview.y + ramp_preview_gap};
    // The last preview of a row needs no gap after it, so n previews fit when n times the pitch is
    // at most 220 + 2. The result is at least 1 because ramp_preview_rect divides by it.
    l.per_row = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor((gradient_popup_width + 2.0f) / l.pitch.x)));
    // Rounds up, so a partly filled row counts; an empty ramp still gets one row.
    l.rows = std::max<std::size_t>(1, (count + l.per_row - 1) / l.per_row);
    l.height = static_cast<float>(l.rows) * l.pitch.y - ramp_preview_gap;
    return l;
}

// Fills rows from left to right. With 20 per row and a pitch of 11 by 20, preview 23 is column 3
// of row 1, at 33 points right and 20 down.
ui::Rect ramp_preview_rect(const RampStripLayout& l, ui::Point origin, std::size_t i) {
    const auto column = static_cast<float>(i % l.per_row);
    const auto row = static_cast<float>(i / l.per_row);
    const ui::Point at{origin.x + column * l.pitch.x, origin.y + row * l.pitch.y};
    return ui::Rect::from_size(at, l.preview);
}

// Makes the same cut as the field's edit callback, so the stored ramp keeps to the limit on its
// own account.
std::string ramp_field_text(std::string_view typed) {
    return std::string(typed.substr(0, first_characters(typed, core::max_gradient_ramp)));
}

std::string ramp_strip_name(const core::Ramp& ramp) {
    std::string found;
    for (const core::RampEntry& e : ramp.entries) text::append_utf8(found, e.character);
    return text::current_text(text::TextId::ramp_light_to_full(std::move(found)));
}

std::string missing_row_hint(const core::Ramp& ramp) { return text::current_text(text::TextId::font_has_no(ramp.missing)); }

// Measures with the given painter but paints nothing. In a row starting at 0, a 7-point-wide
// character stands at 2 with its strike from 1 to 10, and the next one starts at 13, which leaves
// 2 points between strikes.
std::vector<StruckCharacter> missing_row_layout(const core::Ramp& ramp, ui::Rect row, const ui::Painter& measure) {
    std::vector<StruckCharacter> out;
    float x = row.min.x + 2.0f;
    const float mid = row.centre().y;
    for (char32_t c : ramp.missing) {
        if (x >= row.max.x) break;
        StruckCharacter s;
        s.text = character_text(c);
        const ui::Point size = measure.text_size(s.text);
        s.at = {x, mid - size.y * 0.5f};
        s.strike_from = {x - 1.0f, mid};
        s.strike_to = {x + size.x + 1.0f, mid};
        out.push_back(std::move(s));
        x += size.x + 4.0f;
    }
    return out;
}

void paint_missing_row(ui::Painter& painter, const std::vector<StruckCharacter>& row) {
    for (const StruckCharacter& s : row) {
        // The text goes first so that the strike lies over it.
        painter.text(s.at, s.text, WEAK_TEXT);
        painter.line(s.strike_from, s.strike_to, ui::Stroke{1.5f, strike_red});
    }
}

void gradient_popup(core::Session& session, ToolOptionsState& state) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, row_gap));
    ImGui::Dummy(ImVec2(gradient_popup_width, 0.0f));  // the content is exactly 220 points wide
    ImGui::TextUnformatted(action_name(Action::Gradient).c_str());
    // The loop index is also the value stored in the session: 0 for linear, 1 for radial.
    for (std::uint8_t s = 0; s < 2; ++s) {
        const Icon icon = s == 0 ? Icon::GrowingDots : Icon::Target;
        const std::string label = text::current_text(s == 0 ? TextIdKind::Linear : TextIdKind::Radial);
        if (icon_choice_row(gradient_popup_width, gradient_shape_row_height, icon, label, std::nullopt,
                            session.gradient_shape == s))
            session.gradient_shape = s;
    }
    dither_row(session, state.stepper);
    ramp_row(session);
    // Once per pass, on at most 64 characters, with the font in use.
    const core::Ramp ramp = core::ramp_glyphs(*session.document.font, session.gradient_ramp);
    ramp_strip(session, ramp, state);
    if (!ramp.missing.empty()) missing_row(ramp);
    ImGui::PopStyleVar();
}

void dither_row(core::Session& session, StepperState& stepper) {
    row_label(text::current_text(TextIdKind::Dither), 22.0f);
    const std::string minus = text::current_text(TextIdKind::LessDither);
    const std::string plus = text::current_text(TextIdKind::MoreDither);
    const std::string name = text::current_text(TextIdKind::DitherStrength);
    const std::string at_min = text::current_text(TextIdKind::NoDitherSharpSteps);
    const std::string at_max = text::current_text(TextIdKind::FullDither);
    const StepperTexts texts{minus, plus, name, at_min, at_max, std::nullopt, std::nullopt};
    const StepperResult r = stepper_field(stepper, session.dither, {0, core::max_dither}, 3, texts);
    // The clamp comes before the narrowing: 300 cast straight to eight bits would become 44.
    if (r.changed) session.dither = static_cast<std::uint8_t>(std::min<std::uint32_t>(r.value, core::max_dither));
}

void ramp_row(core::Session& session) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const std::string ramp_label = text::current_text(TextIdKind::Ramp);
    const std::string reset = text::current_text(TextIdKind::Reset);
    // The field takes what the label, the button with its side padding, two item gaps and 4 spare
    // points leave. With a label of 36, button text of 34, padding 4 and spacing 8, that is 220 -
    // 36 - 42 - 16 - 4 = 122.
    const float field_width = gradient_popup_width - ImGui::CalcTextSize(ramp_label.c_str()).x -
                              (ImGui::CalcTextSize(reset.c_str()).x + 2.0f * style.FramePadding.x) -
                              2.0f * style.ItemSpacing.x - 4.0f;
    const float row_height = ImGui::GetFontSize() + 2.0f * ramp_row_padding_y;
    row_label(ramp_label, row_height);
    // Gives the field and the button the height already used for the label, so the three line up.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(style.FramePadding.x, ramp_row_padding_y));
    // Room for 64 characters of up to four bytes.
    std::vector<char> buffer(core::max_gradient_ramp * 4 + 1, '\0');
    const std::string& ramp = session.gradient_ramp;
    // The buffer is refilled from the session on each call; while the field is being edited ImGui
    // works on its own copy. Stopping one byte short keeps the closing zero.
    std::copy_n(ramp.begin(), std::min(ramp.size(), buffer.size() - 1), buffer.begin());
    // ImGui reads a zero or negative width as a special request, hence the floor of 1.
    ImGui::SetNextItemWidth(std::max(field_width, 1.0f));
    // Named "Ramp characters" for accessibility.
    if (ImGui::InputText("##ramp-characters", buffer.data(), buffer.size(), ImGuiInputTextFlags_CallbackEdit,
                         keep_64_characters))
        session.gradient_ramp = ramp_field_text(buffer.data());
    ImGui::SameLine();
    // The field has already been drawn, so it can show the default from the next pass on, while
    // the strip below it uses the default at once.
    if (ImGui::Button(reset.c_str())) session.gradient_ramp = std::string(default_gradient_ramp);
    ui::hover_tooltip(text::current_text(TextIdKind::BackToGradientCharacters));
    ImGui::PopStyleVar();
}

}  // namespace quillmere::app
