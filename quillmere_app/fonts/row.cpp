/*
 * Measures and draws a single row of the font list and reports its hover, clicks and rectangle.
 * font_row takes its height from font_row_height, claims the space with an invisible button, then
 * paints the background, the details at the right and the name in the room left over. A name in
 * the font's own glyphs is laid out by glyph_run; both helpers take their scale limit from
 * cap_scale, so the glyphs fit the height claimed. Nothing is kept here between frames but the
 * glyph cache the caller passes in.
 */
#include "quillmere_app/fonts/row.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/ellipsis.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/action_text.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

constexpr float row_inset = 8;
constexpr float name_pixels = 20;  // the name's glyph height, points at scale 1
// The small text style: the body text at 13 of its 15 points.
constexpr float small_scale = 13.0f / 15.0f;

// The largest whole number of device pixels per font pixel that keeps a glyph within the name
// height, and at least 1. A cell 8 high at ppp 2 gives 40 / 8 = 5; one 64 high at ppp 1 gives 0,
// raised to 1. A cell height of 0 is treated as 1 to avoid dividing by zero.
std::uint32_t cap_scale(std::uint32_t cell_height, float ppp) {
    const float k = std::floor(name_pixels * ppp / static_cast<float>(std::max<std::uint32_t>(cell_height, 1)));
    return static_cast<std::uint32_t>(std::max(1.0f, k));
}

// The code points of a UTF-8 text with their bytes, invalid bytes as U+FFFD.
std::vector<std::pair<char32_t, std::string_view>> characters_of(std::string_view s) {
    // The byte views point into s, so the text must outlive the result.
    std::vector<std::pair<char32_t, std::string_view>> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t next = i;
        const char32_t c = text::decode_utf8_lossy_at(s, next);
        out.emplace_back(c, s.substr(i, next - i));
        i = next;
    }
    return out;
}

// Thirteen points span three quarters of a circle, and the start angle moves 6 radians a second,
// roughly one turn a second.
void spinner(ui::Painter& painter, ui::Point centre, float size, double time) {
    const float r = size * 0.4f;
    // Reduced to one turn in double precision, since a float would turn jerky once the running
    // time grew large.
    const float start = static_cast<float>(std::fmod(time * 6.0, 2 * std::numbers::pi));
    std::vector<ui::Point> arc;
    for (int i = 0; i <= 12; ++i) {
        const float a = start + static_cast<float>(i) * 1.5f * static_cast<float>(std::numbers::pi) / 12.0f;
        arc.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    painter.polyline(arc, ui::Stroke{2.0f, WEAK_TEXT});
}

}  // namespace

// A cell 16 high at ppp 2 scales by 2 to 16 points, is raised to the 20-point minimum and gets 8
// of padding, 28 in all, the same as a row without a font. A cell 40 high at ppp 1 gives 48.
float font_row_height(const core::Font* font, float ppp) {
    if (!font) return 28;
    const auto ch = static_cast<float>(font->cell_height);
    const auto k = static_cast<float>(cap_scale(font->cell_height, ppp));
    return std::max(k * ch / ppp, name_pixels) + 8;
}

// Picks the largest whole scale at which n glyphs fit the width, limited by cap_scale. Ten glyphs
// of 8 by 16 at ppp 1 in 200 points could be doubled, but the height limit holds them at 1. In 60
// points they need 80, so with a 12-point ellipsis 6 are drawn. An empty name counts as one glyph
// in the division and draws none.
GlyphRun glyph_run(std::size_t n, std::uint32_t cw, std::uint32_t ch, float ppp, float left, float width, float cy,
                   float ellipsis_width) {
    GlyphRun run;
    const float glyph_w = static_cast<float>(cw) / ppp;
    const float fit = std::floor(width / (glyph_w * static_cast<float>(std::max<std::size_t>(n, 1))));
    const auto k_fit = static_cast<std::int64_t>(std::max(0.0f, fit));
    const std::int64_t k_cap = cap_scale(ch, ppp);
    run.scale = static_cast<std::uint32_t>(std::max<std::int64_t>(1, std::min(k_fit, k_cap)));
    run.advance = static_cast<float>(run.scale) * glyph_w;
    run.height = static_cast<float>(run.scale) * static_cast<float>(ch) / ppp;
    // Snapped to whole device pixels so that the glyphs' pixels stay sharp: 10.3 at ppp 2 becomes
    // 10.5.
    run.x0 = std::round(left * ppp) / ppp;
    run.y0 = std::round((cy - run.height / 2) * ppp) / ppp;
    if (static_cast<float>(n) * run.advance > width) {
        // A width smaller than the ellipsis gives 0 glyphs, not a negative count.
        run.drawn = static_cast<std::size_t>(std::max(0.0f, std::floor((width - ellipsis_width) / run.advance)));
        run.ellipsis = true;
    } else {
        run.drawn = n;
    }
    return run;
}

// The caller must push an id that is unique to the row, as the button's own id is fixed. The font
// pointer may be null or its handle empty, and both are drawn as a row without a font.
FontRowResponse font_row(std::string_view name, const core::FontHandle* font, GlyphCache* cache, bool selected,
                         bool converting, const GlyphPass& pass) {
    const text::Language language = text::current_language();
    const float ppp = std::max(ImGui::GetIO().DisplayFramebufferScale.y, 1.0f);
    const core::Font* f = font ? font->get() : nullptr;
    const float height = font_row_height(f, ppp);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    FontRowResponse response;
    response.clicked = ImGui::InvisibleButton("row", ImVec2(width, height));
    response.hovered = ui::item_pointer_hovered();
    response.double_clicked = response.hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    // Read straight after the button, while it is still ImGui's last item.
    response.rect = ui::last_item_rect();
    const bool focused = ui::item_has_keyboard_focus();
    if (response.hovered) ui::pointing_hand();
    const std::string arrows = text::current_text(text::ActionText::key_pair(key_label(KeyCode::Up), key_label(KeyCode::Down)));
    const std::string tip =
        hint_text(name, text::font_text(text::FontTextKind::TriesFontOnDrawing, language).view(), arrows);
    ui::hover_tooltip(tip);
    // The button has already taken its space and the response is complete, so a row scrolled out
    // of view skips only the painting.
    if (!ImGui::IsItemVisible()) return response;

    const ui::Rect r = response.rect;
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    const float radius = widget_look(WidgetState::Inactive).rounding;
    if (selected) {
        // The outline is moved in by half its stroke to stay inside the row.
        const float half = SELECTION_STROKE.width / 2;
        painter.rect(r, radius, SELECTION_FILL, std::nullopt);
        painter.rect({{r.min.x + half, r.min.y + half}, {r.max.x - half, r.max.y - half}}, radius, std::nullopt,
                     SELECTION_STROKE);
    } else if (response.hovered || focused) {
        painter.rect(r, radius, widget_look(WidgetState::Hovered).weak_bg_fill, std::nullopt);
    }
    // Drawn over either background, so a selected row with the keyboard focus shows both marks.
    if (focused) painter.rect({{r.min.x + 1, r.min.y + 1}, {r.max.x - 1, r.max.y - 1}}, radius, std::nullopt, ui::Stroke{1, TEXT});

    ImFont* body = ImGui::GetFont();
    const float body_size = ImGui::GetFontSize();
    const float small_size = body_size * small_scale;
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float cy = (r.min.y + r.max.y) / 2;
    // The right edge of the space still free. small_text sets its text against it and moves it
    // left, so what is drawn first ends up furthest right.
    float right = r.max.x - row_inset;
    const auto small_text = [&](std::string_view text) {
        const float w = text_width_in(body, small_size, text);
        list->AddText(body, small_size, ImVec2(right - w, cy - small_size / 2), ui::to_imgui_colour(WEAK_TEXT),
                      text.data(), text.data() + text.size());
        right -= w;
    };
    if (converting) {
        small_text(text::font_text(text::FontTextKind::Converting, language).view());
        spinner(painter, {right - 4 - small_size / 2, cy}, small_size, ImGui::GetTime());
        // Steps past the 4-point gap, the spinner and 8 points more. From 200 with a small size of
        // 13 the spinner is centred at 189.5 and the name's room ends at 175.
        right = right - 4 - small_size - 8;
    } else if (f) {
        const std::string size = text::current_text(text::FontText::size_and_count(f->cell_width, f->cell_height, f->glyphs.size()));
        small_text(size);
        right -= 8;
    }
    const float left = r.min.x + row_inset;
    const float room = std::max(right - left, 0.0f);
    const float ellipsis_w = text_width_in(body, body_size, ellipsis);
    // Rows with wide details can leave less room than a single glyph or the ellipsis needs, so the
    // name is clipped to the row.
    ImGui::PushClipRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), true);
    if (f && cache && pass.textures) {
        const auto chars = characters_of(name);
        const GlyphRun run = glyph_run(chars.size(), f->cell_width, f->cell_height, ppp, left, room, cy, ellipsis_w);
        for (std::size_t i = 0; i < run.drawn && i < chars.size(); ++i) {
            const auto id = f->characters.find(chars[i].first);
            // A character without a glyph or texture is skipped, yet its place is kept, because x
            // is worked out from i.
            if (id == f->characters.end()) continue;
            const auto index = f->ids.find(id->second);
            if (index == f->ids.end()) continue;
            const auto slot = glyph_texture(*cache, pass, *font, index->second);
            if (!slot) continue;
            const float x = run.x0 + static_cast<float>(i) * run.advance;
            paint_glyph_texture(painter, *slot, *f, {{x, run.y0}, {x + run.advance, run.y0 + run.height}}, TEXT, ppp);
        }
        // The ellipsis is written in the interface font, right after the last glyph's place;
        // glyph_run has already set its width aside.
        if (run.ellipsis)
            list->AddText(body, body_size, ImVec2(left + static_cast<float>(run.drawn) * run.advance, cy - body_size / 2),
                          ui::to_imgui_colour(TEXT), ellipsis.data(), ellipsis.data() + ellipsis.size());
    } else {
        // The fallback for a font that is absent, cannot spell its own name or has no textures to
        // draw with. The weaker colour marks the rows without a font.
        const auto measure = [&](std::string_view t) { return text_width_in(body, body_size, t); };
        const std::string shown = fitted_to_width(name, room, measure);
        list->AddText(body, body_size, ImVec2(left, cy - body_size / 2), ui::to_imgui_colour(f ? TEXT : WEAK_TEXT),
                      shown.data(), shown.data() + shown.size());
    }
    ImGui::PopClipRect();
    return response;
}

}  // namespace quillmere::app
