/*
 * Draws the panel for the selected shade and turns a click in it into a WorkshopEdit. shade_area
 * opens the scroll area and runs shade_panel, which draws the sections from top to bottom; the
 * clickable ones return an optional edit, and the first one found goes to the caller. Rules and
 * settings are read from the workshop's request, colours and rule counts from its preview, which
 * can be absent, so the code has a fallback for that. No edit is applied here. The functions
 * outside the unnamed namespace, shade_area aside, work out choices and labels without drawing.
 */
#include "quillmere_app/workshop/shade_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <format>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/workshop/footer.hpp"
#include "quillmere_app/workshop/look.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

using text::ConvertText;
using text::ConvertTextKind;
using ui::Point;
using ui::Rect;

// Null while there is no preview, or when the preview carries no colours. The pointer borrows from
// the preview, so it must not be kept past a point where the preview may be replaced.
const convert::PaletteTable* table_of(const Workshop& w) { return w.preview ? w.preview->colours.get() : nullptr; }

CellLook look_of(const convert::Shade& shade) {
    return CellLook{shade.kind, shade.glyph, shade.ink, shade.background};
}

// Carries what painting a cell needs through the sections. Both members are references, so a
// Painting must not outlive them, and cell, though const, hands paint_cell the workshop's own
// shade_glyphs.
struct Painting {
    Workshop& w;
    App& app;
    GlyphPass pass() const {
        return GlyphPass{app.textures.get(), static_cast<std::uint64_t>(ImGui::GetFrameCount())};
    }
    void cell(const convert::Shade& shade, Rect rect) const {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const convert::PaletteTable* table = table_of(w);
        // A framebuffer scale of zero or less counts as 1, so paint_cell gets a positive scale.
        const float ppp = ImGui::GetIO().DisplayFramebufferScale.x > 0 ? ImGui::GetIO().DisplayFramebufferScale.x : 1;
        paint_cell(w.shade_glyphs, pass(), painter, app.editor.session.document.font, table ? &table->colours : nullptr,
                   look_of(shade), rect, ppp);
    }
};

void outline(Rect rect, float width, ui::Rgba colour) {
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    // A stroke is centred on its path, so the path is pulled in by half the width to keep the line
    // inside rect: a width of 1.5 moves each side in by 0.75.
    const float h = width / 2.0f;
    painter.rect(Rect{{rect.min.x + h, rect.min.y + h}, {rect.max.x - h, rect.max.y - h}}, 3.0f, std::nullopt,
                 ui::Stroke{width, colour});
}

// A place that senses clicks while enabled; its response.
ButtonResponse slot(const char* id, ImVec2 size, bool clickable) {
    ButtonResponse r;
    // Both branches take up the same size, so the layout does not shift when a slot becomes
    // enabled or disabled. The hover state and rectangle below belong to whichever item was just
    // added.
    if (clickable) {
        r.clicked = ImGui::InvisibleButton(id, size);
    } else {
        ImGui::Dummy(size);
    }
    r.hovered = ui::item_pointer_hovered();
    r.rect = ui::last_item_rect();
    return r;
}

std::optional<WorkshopEdit> glyph_slots(const Painting& p, const std::vector<core::GlyphId>& choices, bool enabled) {
    Workshop& w = p.w;
    const core::Font& font = *p.app.editor.session.document.font;
    std::optional<WorkshopEdit> edit;
    // Four slots share the row with three gaps of 4, hence the 12: 212 of room gives slots 50
    // wide. The floor of 1 is needed because InvisibleButton does not accept a zero size and ImGui
    // reads a negative one as a distance from the right edge.
    const float width = std::max((ImGui::GetContentRegionAvail().x - 12.0f) / 4.0f, 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    for (std::size_t row = 0; row < 2; ++row) {
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = row * 4 + k;
            if (k) ImGui::SameLine();
            ImGui::PushID(static_cast<int>(at));
            // Places beyond the end of choices are still laid out, with a default shade, so the
            // grid keeps two rows of four. Testing selected_shade here covers the dereferences
            // below.
            const bool has = at < choices.size() && w.selected_shade;
            std::string label = text::current_text(ConvertTextKind::Empty);
            convert::Shade shade;
            bool current = false;
            if (has) {
                shade = glyph_choice_shade(w, *w.selected_shade, choices[at]);
                current = w.selected_shade->kind == convert::ShadeKind::glyph && w.selected_shade->glyph == choices[at];
                label = text::current_text(ConvertText::glyph_choice(glyph_label(font, choices[at]), current));
            }
            const bool clickable = has && enabled;
            const ButtonResponse r = slot("##glyph", ImVec2(width, 40.0f), clickable);
            p.cell(shade, r.rect);
            if (clickable && r.hovered) {
                outline(r.rect, 1.0f, TEXT);
                ui::hover_tooltip(label);
                ui::pointing_hand();
            }
            if (current) outline(r.rect, 1.5f, ACCENT);
            // The current glyph yields the selected shade itself, so a click on it would only add
            // a rule from a shade to itself and is ignored.
            if (r.clicked && !current && !edit) edit = AddReplacement{{*w.selected_shade, shade}};
            ImGui::PopID();
        }
    }
    ImGui::PopStyleVar();
    return edit;
}

std::optional<WorkshopEdit> toggles(const Workshop& w, bool enabled) {
    const bool has_glyph = w.selected_shade && w.selected_shade->kind == convert::ShadeKind::glyph;
    // The 0 is a filler for shades without a glyph; each use of g depends on has_glyph, so glyph 0
    // is not toggled by accident.
    const core::GlyphId g = has_glyph ? w.selected_shade->glyph : 0;
    const auto& s = w.request.settings;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    const std::string ban = text::current_text(ConvertTextKind::BanGlyph);
    const std::string favourite = text::current_text(ConvertTextKind::FavouriteGlyph);
    const bool banned = icon_button(Icon::Ban, 32.0f, ban,
                                    convert_hint_text(ConvertTextKind::BanGlyph, ConvertTextKind::HintBan),
                                    has_glyph && s.banned.contains(g), has_glyph && enabled)
                            .clicked;
    ImGui::SameLine();
    const bool favoured = icon_button(Icon::Star, 32.0f, favourite,
                                      convert_hint_text(ConvertTextKind::FavouriteGlyph, ConvertTextKind::HintFavourite),
                                      has_glyph && s.favourite.contains(g), has_glyph && enabled)
                              .clicked;
    ImGui::PopStyleVar();
    // Both buttons are drawn before this exit, disabled when there is no glyph, so the panel keeps
    // its height whatever the selection.
    if (!has_glyph) return std::nullopt;
    if (favoured) return ToggleFavourite{g};
    if (banned) return ToggleBan{g};
    return std::nullopt;
}

std::optional<WorkshopEdit> colour_row(const Painting& p, bool background, bool enabled) {
    const Workshop& w = p.w;
    const convert::PaletteTable* table = table_of(w);
    std::vector<std::uint16_t> list;
    // The ink row stays empty for a shade that is not a glyph, as it has no ink to choose; the
    // background row works for every kind. The list also stays empty without a table, which is why
    // has below may read table without a null check of its own.
    if (w.selected_shade && table && !(!background && w.selected_shade->kind != convert::ShadeKind::glyph))
        list = convert::nearby_colours(*table, background ? w.selected_shade->background : w.selected_shade->ink, 8);
    std::optional<WorkshopEdit> edit;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, 4.0f));
    // Eight swatches with seven gaps of 4, hence the 28: 268 of room gives swatches 30 wide.
    const float width = std::max((ImGui::GetContentRegionAvail().x - 28.0f) / 8.0f, 1.0f);
    // The ink and background rows use the same indices and the same "##swatch" name, so this outer
    // ID is what keeps their ImGui items apart.
    ImGui::PushID(background ? "background" : "ink");
    for (std::size_t i = 0; i < 8; ++i) {
        if (i) ImGui::SameLine();
        ImGui::PushID(static_cast<int>(i));
        const bool has = i < list.size() && list[i] < table->colours.size();
        const ButtonResponse r = slot("##swatch", ImVec2(width, 22.0f), has && enabled);
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        if (has) {
            const core::Rgb c = table->colours[list[i]];
            painter.rect(r.rect, 3.0f, ui::Rgba::opaque(c), std::nullopt);
            // The row takes the first entry of nearby_colours to be the colour in use: it gets the
            // accent outline, is labelled as current, and is skipped by the i >= 1 test on clicks.
            if (i == 0) outline(r.rect, 1.5f, ACCENT);
            else if (r.hovered && enabled) outline(r.rect, 1.0f, TEXT);
            if (enabled) ui::hover_tooltip(text::current_text(ConvertText::colour_choice(background, colour_hex(table, list[i]), i == 0)));
            if (r.clicked && i >= 1 && w.selected_shade && !edit)
                edit = AddReplacement{{*w.selected_shade, colour_choice_shade(*w.selected_shade, background, list[i])}};
        } else {
            painter.rect(r.rect, 3.0f, WINDOW_FILL, std::nullopt);
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    ImGui::PopStyleVar();
    return edit;
}

void arrow(Point from, Point to) {
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    const ui::Stroke stroke{1.0f, WEAK_TEXT};
    painter.line(from, to, stroke);
    // The barbs are a quarter of the arrow's horizontal run and open 36 degrees to each side. For
    // the run of 10 used by rules_list they are 2.5 long, ending about 2.0 back and 1.5 up or
    // down. They assume a level arrow pointing right.
    const float length = (to.x - from.x) / 4.0f;
    const float angle = 36.0f * 3.14159265f / 180.0f;
    const float dx = length * std::cos(angle), dy = length * std::sin(angle);
    painter.line(to, {to.x - dx, to.y - dy}, stroke);
    painter.line(to, {to.x - dx, to.y + dy}, stroke);
}

std::optional<WorkshopEdit> rules_list(const Painting& p, bool enabled) {
    const Workshop& w = p.w;
    std::optional<WorkshopEdit> edit;
    const auto& rules = w.request.replacements;
    for (std::size_t k = 0; k < rules.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        // The counts belong to the last preview, which may have been made with fewer rules than
        // the list has now; a rule it does not cover shows 0.
        const std::uint32_t count = w.preview && k < w.preview->selection.counts.size() ? w.preview->selection.counts[k] : 0;
        const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
        const ImVec2 top = ImGui::GetCursorScreenPos();
        // The Dummy reserves the whole 28-high row. Everything else is then placed over it by
        // absolute position, and the cursor goes back to after, so the next row starts at the
        // right height whatever was drawn last.
        ImGui::Dummy(ImVec2(width, 28.0f));
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const float cy = top.y + 14.0f, x = top.x, r = top.x + width;
        p.cell(rules[k].from, Rect{{x + 2, cy - 11}, {x + 24, cy + 11}});
        arrow({x + 29, cy}, {x + 39, cy});
        p.cell(rules[k].to, Rect{{x + 44, cy - 11}, {x + 66, cy + 11}});
        const std::string cells = text::current_text(ConvertText::cells(count));
        const ImVec2 text = ImGui::CalcTextSize(cells.c_str());
        ImGui::SetCursorScreenPos(ImVec2(x + 74, cy - text.y / 2));
        ImGui::TextUnformatted(cells.c_str());
        ImGui::SetCursorScreenPos(ImVec2(r - 22, cy - 10));
        const ButtonResponse b = slot("##remove", ImVec2(20, 20), enabled);
        const Rect cross{{b.rect.min.x + 6, b.rect.min.y + 6}, {b.rect.max.x - 6, b.rect.max.y - 6}};
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const ui::Stroke stroke{1.5f, b.hovered && enabled ? TEXT : WEAK_TEXT};
        painter.line(cross.min, cross.max, stroke);
        painter.line({cross.min.x, cross.max.y}, {cross.max.x, cross.min.y}, stroke);
        ui::hover_tooltip(text::current_text(ConvertText::remove_rule(k + 1)));
        // The edit carries the zero-based index into replacements, while the tooltip above counts
        // from 1. The index fits the list as it is in this frame, so the edit has to be applied
        // before the list changes otherwise.
        if (b.clicked && enabled && !edit) edit = RemoveRule{k};
        ImGui::SetCursorScreenPos(after);
        ImGui::PopID();
    }
    return edit;
}

std::optional<WorkshopEdit> shade_panel(Workshop& w, App& app, float content_width, bool enabled) {
    const Painting p{w, app};
    const core::Font& font = *app.editor.session.document.font;
    const convert::PaletteTable* table = table_of(w);
    ImGui::PushItemWidth(content_width);
    section_heading(text::current_text(ConvertTextKind::SelectedShadeSection));
    std::string line1, line2;
    if (w.selected_shade) {
        const convert::Shade& s = *w.selected_shade;
        // A shade without a glyph is named by a blank, so the line keeps its usual form.
        const std::string glyph = s.kind == convert::ShadeKind::glyph ? glyph_label(font, s.glyph) : " ";
        line1 = text::current_text(ConvertText::glyph_on_colour(glyph, colour_hex(table, s.background)));
        line2 = text::current_text(ConvertText::ink_cells(colour_hex(table, s.ink), w.shade_cell_count));
    }
    const ImVec2 cell_at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(40, 40));
    // The cell is painted over the space the Dummy took up. With nothing selected a default shade
    // stands in, and the two text lines stay empty.
    p.cell(w.selected_shade.value_or(convert::Shade{}), Rect{{cell_at.x, cell_at.y}, {cell_at.x + 40, cell_at.y + 40}});
    ImGui::SameLine();
    ImGui::BeginGroup();
    ImGui::PushItemWidth(std::max(content_width - 48.0f, 1.0f));
    // The second argument is a sample with extreme values, a five-digit glyph number here and the
    // largest 32-bit count below, so the room is measured from that and not from the text of the
    // moment.
    reserved_label(line1, text::current_text(ConvertText::glyph_on_colour("#65535", "ffffff")));
    reserved_label(line2, text::current_text(ConvertText::ink_cells("ffffff", 4294967295u)));
    ImGui::PopItemWidth();
    ImGui::EndGroup();

    section_heading(text::current_text(ConvertTextKind::GlyphMatchesSection));
    auto glyph_edit = glyph_slots(p, glyph_choices(w), enabled);
    auto toggle_edit = toggles(w, enabled);
    section_heading(text::current_text(ConvertTextKind::ForegroundSection));
    auto ink_edit = colour_row(p, false, enabled);
    section_heading(text::current_text(ConvertTextKind::BackgroundSection));
    auto background_edit = colour_row(p, true, enabled);
    section_heading(text::current_text(ConvertTextKind::ReplacementsSection));
    std::optional<WorkshopEdit> rule_edit;
    {
        // The look exists just around BeginChild: it is reset before the rules are drawn, so its
        // effect does not reach into the child's contents.
        std::optional<ScrollLook> look{std::in_place};
        const bool open = ImGui::BeginChild("workshop-rules", ImVec2(std::max(content_width, 1.0f), 112.0f), false,
                                            ImGuiWindowFlags_AlwaysVerticalScrollbar);
        look.reset();
        if (open) rule_edit = rules_list(p, enabled);
        // ImGui wants EndChild after every BeginChild, even one that returned false, so it stays
        // outside the test on open.
        ImGui::EndChild();
    }
    const std::string note = text::current_text(ConvertTextKind::ReplacementsNote);
    reserved_label(note, note);
    ImGui::PopItemWidth();
    // If several sections report an edit in one frame, the one drawn first wins and the others are
    // dropped. All sections have been drawn by now, so the choice does not disturb the layout.
    for (auto* e : {&glyph_edit, &toggle_edit, &ink_edit, &background_edit, &rule_edit})
        if (*e) return *e;
    return std::nullopt;
}

}  // namespace

std::string glyph_label(const core::Font& font, core::GlyphId glyph) {
    // ids maps a glyph's number to its index in glyphs. A number the font lacks and a glyph
    // without a character both end at the fallback, so glyph 300 reads "#300".
    const auto at = font.ids.find(glyph);
    if (at != font.ids.end())
        if (const auto c = font.glyphs[at->second].character) {
            std::string out;
            text::append_utf8(out, *c);
            return out;
        }
    return std::format("#{}", glyph);
}

std::string colour_hex(const convert::PaletteTable* table, std::uint16_t colour) {
    // Covers both a missing preview and an index from another table. A colour of 255, 128, 0 gives
    // "ff8000".
    if (!table || colour >= table->colours.size()) return "??????";
    const core::Rgb c = table->colours[colour];
    return std::format("{:02x}{:02x}{:02x}", c.red, c.green, c.blue);
}

std::vector<core::GlyphId> glyph_choices(const Workshop& w) {
    std::vector<core::GlyphId> out;
    if (!w.selected_shade) return out;
    const convert::Shade& shade = *w.selected_shade;
    const auto& s = w.request.settings;
    // Keeps the first place a glyph was added at and stops at 8, the number of slots glyph_slots
    // draws.
    auto add = [&](core::GlyphId g) {
        if (out.size() < 8 && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    };
    // The shade's own glyph goes in without a look at the banned set, so it stays visible and
    // marked as current after being banned.
    if (shade.kind == convert::ShadeKind::glyph) add(shade.glyph);
    std::vector<core::GlyphId> pool;
    for (const convert::RankedCandidate& c : w.shade_candidates)
        if (c.kind == 1) pool.push_back(c.glyph);
    pool.insert(pool.end(), w.nearby_shapes.begin(), w.nearby_shapes.end());
    // Two passes over the same pool put favourites ahead while keeping the pool's order within
    // each group. With own glyph 5, pool 7, 5, 9, 7 and favourite 9, the result is 5, 9, 7.
    for (const core::GlyphId g : pool)
        if (s.favourite.contains(g) && !s.banned.contains(g)) add(g);
    for (const core::GlyphId g : pool)
        if (!s.banned.contains(g)) add(g);
    return out;
}

convert::Shade glyph_choice_shade(const Workshop& w, const convert::Shade& shade, core::GlyphId glyph) {
    std::uint16_t ink = shade.ink;
    // A glyph shade keeps its ink. Any other kind takes the ink the candidate list pairs with this
    // glyph, if the glyph is listed there.
    if (shade.kind != convert::ShadeKind::glyph) {
        const auto found = std::find_if(w.shade_candidates.begin(), w.shade_candidates.end(),
                                        [&](const convert::RankedCandidate& c) { return c.kind == 1 && c.glyph == glyph; });
        if (found != w.shade_candidates.end()) {
            ink = found->fg;
        } else if (const convert::PaletteTable* table = table_of(w)) {
            const auto near = convert::nearby_colours(*table, shade.background, 2);
            // The first entry is passed over as the background colour itself, on which the glyph
            // would not show. With fewer than two colours, or no table, the shade's old ink
            // remains.
            if (near.size() >= 2) ink = near[1];
        }
    }
    return convert::glyph_shade(glyph, ink, shade.background);
}

convert::Shade colour_choice_shade(const convert::Shade& shade, bool background, std::uint16_t colour) {
    convert::Shade out = shade;
    if (!background) {
        out.ink = colour;
    } else {
        out.background = colour;
        // A plain background shade keeps ink and background equal: choosing colour 5 sets both to
        // 5.
        if (shade.kind == convert::ShadeKind::background) out.ink = colour;
    }
    return out;
}

std::optional<WorkshopEdit> shade_area(bool pending, Workshop& w, App& app) {
    ImGui::BeginDisabled(pending);
    // Measured before the child opens, with the bar's room taken off. The bar is always shown, so
    // the width does not jump when the content grows.
    const float content_width = std::max(ImGui::GetContentRegionAvail().x - scroll_bar_room, 1.0f);
    std::optional<WorkshopEdit> edit;
    std::optional<ScrollLook> look{std::in_place};
    const bool open = ImGui::BeginChild("workshop-shade", ImVec2(0, 0), false, ImGuiWindowFlags_AlwaysVerticalScrollbar);
    look.reset();
    if (open) edit = shade_panel(w, app, content_width, !pending);
    ImGui::EndChild();
    ImGui::EndDisabled();
    return edit;
}

}  // namespace quillmere::app
