/*
 * Draws a scrolling grid of glyph buttons and turns a click on one into a change of the conversion
 * settings. Each pass works out from the scroll position which rows can be seen and lays out just
 * those, so a large font costs no more than a small one. A glyph's mark is derived afresh from the
 * settings and decides its colour, its overlay and the last word of its tooltip. The click is
 * noted in the loop and applied after the child window has closed, so one pass draws its glyphs
 * from unchanged settings.
 */
#include "quillmere_app/workshop/glyph_sheet.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/glyphs/painting.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/workshop/look.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

using text::ConvertTextKind;
using ui::Rect;

// The muted colour at half strength in linear light, premultiplied.
constexpr ui::Rgba faded_glyph{101, 110, 120, 128};

std::string mark_word(GlyphMark mark) {
    // Indexed by the mark's numeric value, so this order must follow GlyphMark's.
    static constexpr ConvertTextKind kinds[] = {ConvertTextKind::Allowed, ConvertTextKind::Banned,
                                                ConvertTextKind::Favourite, ConvertTextKind::InRamp,
                                                ConvertTextKind::OutOfRamp};
    return text::current_text(kinds[static_cast<std::size_t>(mark)]);
}

bool in_ramp(core::GlyphId glyph, const std::optional<std::vector<core::GlyphId>>& members) {
    // No member list means that the whole font is in the ramp. The binary search needs members in
    // ascending order, which the settings' own ramp does not promise, because a click appends to
    // it.
    return !members || std::binary_search(members->begin(), members->end(), glyph);
}

void paint_mark(ui::Painter& painter, Rect r, GlyphMark mark) {
    // The inset of 0.75 is half the stroke width, so a stroke centred on this outline stays within
    // the button.
    if (mark == GlyphMark::Favourite)
        painter.rect(Rect{{r.min.x + 0.75f, r.min.y + 0.75f}, {r.max.x - 0.75f, r.max.y - 0.75f}}, 3.0f, std::nullopt,
                     ui::Stroke{1.5f, ACCENT});
    if (mark == GlyphMark::Banned) {
        const Rect c{{r.min.x + 4, r.min.y + 4}, {r.max.x - 4, r.max.y - 4}};
        const ui::Stroke stroke{1.5f, workshop_warning};
        painter.line(c.min, c.max, stroke);
        painter.line({c.min.x, c.max.y}, {c.max.x, c.min.y}, stroke);
    }
}

}  // namespace

GlyphMark glyph_mark(core::GlyphId glyph, const convert::ConvertSettings& s,
                     const std::optional<std::vector<core::GlyphId>>& members, bool ramp_mode) {
    // In ramp mode the banned and favourite sets are not consulted. Otherwise banned is tested
    // first and wins for a glyph that is in both.
    if (ramp_mode) return in_ramp(glyph, members) ? GlyphMark::InRamp : GlyphMark::OutOfRamp;
    if (s.banned.contains(glyph)) return GlyphMark::Banned;
    if (s.favourite.contains(glyph)) return GlyphMark::Favourite;
    return GlyphMark::Allowed;
}

void click_sheet_glyph(convert::ConvertSettings& s, const core::Font& font, core::GlyphId g, bool ramp_mode) {
    if (ramp_mode) {
        // An absent ramp stands for the whole font, so it is written out before one glyph can be
        // taken away: with 95 glyphs the first click leaves 94.
        if (!s.ramp) {
            std::vector<core::GlyphId> all;
            for (const core::Glyph& glyph : font.glyphs) all.push_back(glyph.id);
            s.ramp = std::move(all);
        }
        auto& ramp = *s.ramp;
        const auto at = std::find(ramp.begin(), ramp.end(), g);
        // Taking out the last glyph leaves an empty ramp, which differs from an absent one. A
        // glyph put back goes to the end, not to its old place.
        if (at != ramp.end()) ramp.erase(at);
        else ramp.push_back(g);
        return;
    }
    // The sets' erase results drive the cycle: allowed becomes banned, banned becomes favourite,
    // and favourite, found in neither set afterwards, is allowed again.
    if (s.banned.erase(g)) s.favourite.insert(g);
    else if (!s.favourite.erase(g)) s.banned.insert(g);
}

std::pair<std::size_t, std::size_t> visible_rows(float top, float bottom, std::size_t rows) {
    auto first = static_cast<std::size_t>(std::max(0.0f, std::floor(top / sheet_pitch)));
    // The end is exclusive and has one row to spare. Top 95 and bottom 456 give first 3 and end
    // 17.
    auto end = static_cast<std::size_t>(std::max(0.0f, std::ceil(bottom / sheet_pitch))) + 1;
    // Near the bottom the window slides up and keeps its length: with 16 rows, 3 to 17 becomes 2
    // to 16. With fewer rows than the length it starts at 0.
    if (end > rows) {
        const std::size_t length = end - std::min(first, end);
        end = rows;
        first = end > length ? end - length : 0;
    }
    return {std::min(first, end), end};
}

bool show_glyph_sheet(const core::FontHandle& font, convert::ConvertSettings& settings,
                      const std::optional<std::vector<core::GlyphId>>& members, bool ramp_mode, GlyphCache& cache,
                      const GlyphPass& pass) {
    // This gap plus sheet_button must equal sheet_pitch (28 + 2 = 30), or the rows drift from what
    // visible_rows computes.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, 2.0f));
    const std::size_t count = font->glyphs.size();
    const std::size_t rows = (count + sheet_columns - 1) / sheet_columns;
    // The last row has no gap below it: 13 glyphs take 2 rows and 58 points. The outer maximum
    // keeps an empty font from giving -2.
    const float content = std::max(static_cast<float>(rows) * sheet_pitch - 2.0f, 0.0f);
    const float width = sheet_columns * sheet_button + (sheet_columns - 1) * 2.0f + scroll_bar_room;
    std::optional<core::GlyphId> clicked;
    // Held in an optional so that its styles can be popped right after BeginChild, before the
    // buttons are laid out.
    std::optional<ScrollLook> look{std::in_place};
    const bool open = ImGui::BeginChild("workshop-glyph-sheet", ImVec2(width, std::min(content, 360.0f) + 1.0f), false,
                                        ImGuiWindowFlags_AlwaysVerticalScrollbar);
    look.reset();
    if (open) {
        const float top = ImGui::GetScrollY();
        const auto [first, end] = visible_rows(top, top + ImGui::GetWindowHeight(), rows);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const float ppp = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        for (std::size_t row = first; row < end; ++row) {
            // Rows are placed by absolute position, so the skipped ones need no items.
            ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + static_cast<float>(row) * sheet_pitch));
            for (std::size_t i = row * sheet_columns; i < std::min(row * sheet_columns + sheet_columns, count); ++i) {
                if (i % sheet_columns) ImGui::SameLine();
                const core::Glyph& glyph = font->glyphs[i];
                const GlyphMark mark = glyph_mark(glyph.id, settings, members, ramp_mode);
                // The buttons share one label, so the glyph id is what tells them apart for ImGui.
                ImGui::PushID(static_cast<int>(glyph.id));
                if (ImGui::InvisibleButton("##glyph", ImVec2(sheet_button, sheet_button))) clicked = glyph.id;
                const bool hovered = ui::item_pointer_hovered();
                const Rect r = ui::last_item_rect();
                // Clipped buttons, such as those of the spare row, are neither painted nor given a
                // texture.
                if (ImGui::IsItemVisible()) {
                    painter.rect(r, 3.0f, hovered ? WIDGET_FILL : WINDOW_FILL, std::nullopt);
                    const auto at = font->ids.find(glyph.id);
                    if (at != font->ids.end())
                        if (auto slot = glyph_texture(cache, pass, font, at->second)) {
                            const bool faded = mark == GlyphMark::Banned || mark == GlyphMark::OutOfRamp;
                            paint_glyph_texture(painter, *slot, *font,
                                                Rect{{r.min.x + 3, r.min.y + 3}, {r.max.x - 3, r.max.y - 3}},
                                                faded ? faded_glyph : TEXT, ppp);
                        }
                    paint_mark(painter, r, mark);
                }
                ui::hover_tooltip(glyph_tooltip_text(glyph) + " · " + mark_word(mark));
                if (hovered) ui::pointing_hand();
                ImGui::PopID();
            }
        }
        // A dummy of the full height tells ImGui the scroll range. Without it the range would
        // cover just the rows laid out.
        ImGui::SetCursorScreenPos(origin);
        ImGui::Dummy(ImVec2(1.0f, content));
    }
    // ImGui wants EndChild even when BeginChild returned false.
    ImGui::EndChild();
    ImGui::PopStyleVar();
    if (!clicked) return false;
    click_sheet_glyph(settings, *font, *clicked, ramp_mode);
    return true;
}

}  // namespace quillmere::app
