/*
 * Builds the settings column of the workshop window and turns edits into preview requests. Each
 * frame settings_side draws the title, label and message, records the colour choice, then has
 * settings_column draw the scrolling rows, which write straight into the workshop's request
 * settings. The rows report through a Column value what changed and whether the pointer is still
 * dragging. Once everything is drawn, settings_changed compares the result with the recorded
 * colours, drops state that named old colours and requests the preview. Widget calls and the
 * queries about them depend on order, because ImGui answers for the item submitted last.
 */
#include "quillmere_app/workshop/settings_side.hpp"

#include "quillmere_app/widgets/ellipsis.hpp"
#include <imgui.h>

#include <algorithm>
#include <bit>
#include <format>
#include <cmath>
#include <limits>

#include "quillmere_core/numbers.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/widgets/drag_field.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/workshop/glyph_sheet.hpp"
#include "quillmere_app/workshop/look.hpp"
#include "quillmere_app/workshop/preview.hpp"
#include "quillmere_app/workshop/workshop.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {
namespace {

using text::ConvertText;
using text::ConvertTextKind;
using ui::Point;
using ui::Rect;


// Rounded up to a whole point: a 13.5 point font with 3 points of padding gives 19.5, so 20. Rows
// that line up with buttons use this same height.
float button_height() {
    const float line = ImGui::GetTextLineHeight() + 2.0f * ImGui::GetStyle().FramePadding.y;
    return std::max(std::ceil(line), ImGui::GetFrameHeight());
}

// What one frame's pass over the rows found. It starts out all false each frame, and the rows only
// ever raise flags, so a later row cannot hide an earlier one's edit.
struct Column {
    bool changed = false;
    // True while an item is held with the left button; settings_changed keeps it across frames as
    // slider_held.
    bool dragging = false;
    bool needs_frame = false;  // something shows only on the next frame
};

// Call this straight after the widget it concerns, since the active test looks at the last
// submitted item. Passing false records only the drag and leaves the change for the caller to
// decide.
void note_item(Column& column, bool changed) {
    if (changed) column.changed = true;
    // A field being typed into is active too, with the pointer up.
    if (ImGui::IsItemActive() && ImGui::IsMouseDown(ImGuiMouseButton_Left)) column.dragging = true;
}

// Labels that share one column width. A new labelled row belongs here too, or its text may be
// wider than the room label_column gives it.
constexpr ConvertTextKind slider_labels[] = {ConvertTextKind::EdgeThreshold, ConvertTextKind::Brightness,
                                             ConvertTextKind::Contrast,      ConvertTextKind::Gamma,
                                             ConvertTextKind::Sharpen,       ConvertTextKind::DetailTexture,
                                             ConvertTextKind::Count,         ConvertTextKind::Dither,
                                             ConvertTextKind::Variants};

// Measured anew on each call, so the width follows the current texts and font with nothing to
// invalidate.
float label_column() {
    float widest = 0;
    for (const ConvertTextKind kind : slider_labels) widest = std::max(widest, text_width(text::current_text(kind)));
    return std::ceil(widest);
}

// Sized for "-100", the longest value the boxes show: brightness and contrast go down to -100,
// while gamma needs "5.0" and the colour count "64". It is at least as wide as a frame is high.
float value_box_width() {
    return std::max(std::ceil(text_width("-100") + 2.0f * ImGui::GetStyle().FramePadding.x), ImGui::GetFrameHeight());
}

// Reserves a fixed width so that the widgets after the labels start at the same x, then paints the
// text centred over that space. A 50 point text in an 80 point column starts 15 points in. It ends
// with SameLine, so the caller's next widget lands beside the label.
void row_label(std::string_view text, float width) {
    // Taken before Dummy, which moves the cursor on.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ImGui::GetFrameHeight();
    ImGui::Dummy(ImVec2(width, height));
    const std::string shown = fitted_to_width(text, width, text_width);
    const float w = text_width(shown);
    // GetColorU32 applies the style's alpha, so a label inside a disabled block fades although it
    // is painted directly.
    ImGui::GetWindowDrawList()->AddText(
        ImVec2(at.x + (width - w) / 2.0f, at.y + (height - ImGui::GetTextLineHeight()) / 2.0f),
        ImGui::GetColorU32(ImGuiCol_Text), shown.c_str());
    ImGui::SameLine();
}

// A labelled integer slider with its value box; the value is kept in range.
template <class T>
void slider_row(Column& column, ConvertTextKind label, T& value, int lo, int hi, bool enabled) {
    // Every row uses the ids "##rail" and "##value"; the label pushed here keeps the rows apart,
    // so a label may appear on only one slider row.
    ImGui::PushID(static_cast<int>(label));
    ImGui::BeginDisabled(!enabled);
    row_label(text::current_text(label), label_column());
    const float box = value_box_width();
    // The rail takes what the box and the gap leave: 200 points with a 40 point box and 8 of
    // spacing give 152. Below 40 it stops shrinking.
    const float rail = std::max(ImGui::GetContentRegionAvail().x - box - ImGui::GetStyle().ItemSpacing.x, 40.0f);
    // ImGui edits an int, while T may be narrower, so the work is done on a copy and cast back
    // after clamping.
    int v = value;
    ImGui::SetNextItemWidth(rail);
    // The empty format keeps the number off the rail, as the box shows it. AlwaysClamp holds typed
    // input to the range too.
    bool changed = ImGui::SliderInt("##rail", &v, lo, hi, "", ImGuiSliderFlags_AlwaysClamp);
    // Has to run before the value box is submitted, or a drag on the rail would go unnoticed.
    note_item(column, false);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(box);
    // Gamma is stored in tenths but shown as a decimal. A stored 22 appears as 2.2, and a typed
    // 2.26 becomes 22.6, rounds to 23 and is stored as 2.3. The limits 0.2 and 5.0 mirror the 2 to
    // 50 that settings_column passes.
    if (label == ConvertTextKind::Gamma) {
        float tenths = static_cast<float>(v) / 10.0f;
        const float least = 0.2f, most = 5.0f;
        if (click_to_type_drag("##value", ImGuiDataType_Float, &tenths, 0.025f, &least, &most, "%.1f")) {
            v = std::clamp(static_cast<int>(std::lround(tenths * 10.0f)), lo, hi);
            changed = true;
        }
    } else {
        // Or-ed in, so that an edit made on the rail in this frame is not lost.
        changed |= click_to_type_drag("##value", ImGuiDataType_S32, &v, 0.25f, &lo, &hi, "%d");
    }
    note_item(column, false);
    ImGui::EndDisabled();
    ImGui::PopID();
    v = std::clamp(v, lo, hi);
    // Compared after clamping and casting, so a drag that ends on the same value asks for no new
    // preview. A stored value outside the range stays as it is until the user edits the row.
    if (changed && static_cast<T>(v) != value) {
        value = static_cast<T>(v);
        column.changed = true;
    }
}

// The body is inset by 0.75, half the 1.5 stroke, so its outer edge fills exactly 10 by 7 points
// around c.
void paint_padlock(ui::Painter& painter, Point c, bool locked, ui::Rgba colour) {
    const ui::Stroke stroke{1.5f, colour};
    painter.rect(Rect{{c.x - 5 + 0.75f, c.y - 0.5f + 0.75f}, {c.x + 5 - 0.75f, c.y + 6.5f - 0.75f}}, 1.0f,
                 std::nullopt, stroke);
    // Only the last point differs: locked, the right leg reaches the body's top at -0.5; unlocked,
    // it stops 3 points higher and leaves a gap.
    const Point shackle[] = {{c.x - 2.5f, c.y - 0.5f}, {c.x - 2.5f, c.y - 4},    {c.x - 1, c.y - 5.5f},
                             {c.x + 1, c.y - 5.5f},    {c.x + 2.5f, c.y - 4},    {c.x + 2.5f, locked ? c.y - 0.5f : c.y - 3.5f}};
    painter.polyline(shackle, stroke);
}

// Writes no setting itself. A typed or dragged seed and the shuffle button both raise shuffle and
// fill new_seed, and settings_column then rolls the settings from it; when neither is used, both
// outputs keep the caller's values.
void seed_row(Column& column, Workshop& w, bool& shuffle, std::uint32_t& new_seed) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(text::current_text(ConvertTextKind::Seed).c_str());
    ImGui::SameLine();
    std::uint32_t seed = w.request.settings.seed;
    const std::uint32_t lo = 0, hi = std::numeric_limits<std::uint32_t>::max();
    // Room for the largest 32-bit seed, ten digits, plus 8 points to spare.
    ImGui::SetNextItemWidth(text_width("4294967295") + 2.0f * ImGui::GetStyle().FramePadding.x + 8.0f);
    if (click_to_type_drag("##seed", ImGuiDataType_U32, &seed, 0.25f, &lo, &hi, "%u")) {
        shuffle = true;
        new_seed = seed;
    }
    note_item(column, false);
    ImGui::SameLine();
    const std::string caption = text::current_text(ConvertTextKind::Shuffle);
    if (icon_text_button(Icon::Shuffle, caption, hint_text(caption, text::current_text(ConvertTextKind::HintShuffle), std::nullopt),
                         true, std::max(button_height(), 22.0f))
            .clicked) {
        shuffle = true;
        new_seed = shuffle_seed(ImGui::GetTime(), w.request.settings.seed);
    }
}

// The loop index is cast to ConvertMethod, so both tables must follow the order of that enum.
void method_buttons(Column& column, Workshop& w) {
    static constexpr ConvertTextKind names[] = {ConvertTextKind::Shape, ConvertTextKind::Density,
                                                ConvertTextKind::Edges, ConvertTextKind::Blocks};
    static constexpr ConvertTextKind hints[] = {ConvertTextKind::HintShape, ConvertTextKind::HintDensity,
                                                ConvertTextKind::HintEdges, ConvertTextKind::HintBlocks};
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Four equal buttons and three gaps: 332 points with a spacing of 4 give 80 each. The floor of
    // 1 matters because ImGui reads a zero width as automatic and a negative one as measured from
    // the right edge.
    const float width = std::max((ImGui::GetContentRegionAvail().x - 3.0f * spacing) / 4.0f, 1.0f);
    for (std::size_t i = 0; i < 4; ++i) {
        if (i) ImGui::SameLine();
        const auto method = static_cast<convert::ConvertMethod>(i);
        const bool enabled = method != convert::ConvertMethod::Blocks || w.has_block_glyphs;
        const bool selected = w.request.settings.method == method;
        const std::string name = text::current_text(names[i]);
        std::string tip = hint_text(name, text::current_text(hints[i]), std::nullopt);
        if (!enabled) tip += "\n" + text::current_text(ConvertTextKind::NoBlockGlyphs);
        ImGui::BeginDisabled(!enabled);
        bool clicked = false;
        {
            const ChosenLook look(selected);
            clicked = ImGui::Button((name + "##method").c_str(), ImVec2(width, button_height()));
        }
        ImGui::EndDisabled();
        // Disabled items normally report no hover; the flag lets the tooltip still tell why Blocks
        // cannot be chosen.
        if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", tip.c_str());
        if (clicked && !selected) {
            w.request.settings.method = method;
            column.changed = true;
        }
    }
}

// The source is passed by value, so both buttons and the count box are drawn from the choice held
// before this call, even when a click has just written a new one to the settings.
void colour_buttons(Column& column, Workshop& w, convert::ColourSource before) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float width = std::max((ImGui::GetContentRegionAvail().x - spacing) / 2.0f, 1.0f);
    convert::ConvertSettings& s = w.request.settings;
    auto button = [&](ConvertTextKind name, ConvertTextKind hint, convert::ColourSource source) {
        const bool selected = before == source;
        const std::string caption = text::current_text(name);
        bool clicked = false;
        {
            const ChosenLook look(selected);
            clicked = ImGui::Button((caption + "##colours").c_str(), ImVec2(width, button_height()));
        }
        ui::hover_tooltip(hint_text(caption, text::current_text(hint), std::nullopt));
        if (!clicked || selected) return;
        s.colour_source = source;
        // Choosing the image brings back the last count used with it; choosing the drawing's
        // palette leaves the count untouched.
        if (source == convert::ColourSource::Image) s.colour_count = w.remembered_count;
        column.changed = true;
    };
    button(ConvertTextKind::DrawingPalette, ConvertTextKind::HintDrawingPalette, convert::ColourSource::Drawing);
    ImGui::SameLine();
    button(ConvertTextKind::FromImage, ConvertTextKind::HintFromImage, convert::ColourSource::Image);

    ImGui::BeginDisabled(before != convert::ColourSource::Image);
    row_label(text::current_text(ConvertTextKind::Count), label_column());
    // Shown from the remembered count, so the box keeps its number while the drawing's palette is
    // in use and the box is disabled.
    int count = w.remembered_count;
    ImGui::SetNextItemWidth(value_box_width());
    const int fewest = 2, most = 64;
    const bool moved = click_to_type_drag("##count", ImGuiDataType_S32, &count, 0.25f, &fewest, &most, "%d");
    note_item(column, false);
    ImGui::EndDisabled();
    count = std::clamp(count, 2, 64);
    // Moving from 16 to 24 stores 24 both as the remembered and as the active count, which keeps
    // the copy at the top of settings_column from undoing it on the next frame.
    if (moved && count != w.remembered_count) {
        w.remembered_count = static_cast<std::uint8_t>(count);
        s.colour_count = w.remembered_count;
        s.colour_source = convert::ColourSource::Image;
        column.changed = true;
    }
}

// Puts the edit button on the header row, shows the summary and runs the glyph popup. Two flags
// drive the popup: sheet_open is what the user wants, sheet_shown is whether the sheet was drawn
// last time.
void glyphs_section(Column& column, Workshop& w, App& app, bool enabled) {
    const Rect title = show_section_header(ConvertTextKind::GlyphsSection, nullptr);
    const std::string caption = text::current_text(ConvertTextKind::Edit);
    const float height = std::max(button_height(), 22.0f);
    // The caption, a square as high as the button for the icon, and padding on both sides; needed
    // in advance to align the button to the right edge.
    const float width = ImGui::CalcTextSize(caption.c_str()).x + height + 2.0f * ImGui::GetStyle().FramePadding.x;
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(title.max.x - width, title.centre().y - height / 2.0f));
    const ButtonResponse edit =
        icon_text_button(Icon::Pencil, caption, hint_text(caption, text::current_text(ConvertTextKind::HintGlyphs), std::nullopt),
                         true, height);
    const Rect button = edit.rect;
    if (edit.clicked) w.sheet_open = !w.sheet_open;
    // Back below the header, so that the button placed inside the row does not shift what follows.
    ImGui::SetCursorScreenPos(after);
    const core::FontHandle& font = app.editor.session.document.font;
    const bool ramp_mode = w.request.settings.method == convert::ConvertMethod::Density;
    // Must come before the summary is read: it fills the cache that is dereferenced here and again
    // for the sheet.
    refresh_glyph_summary(w.summary_cache, ramp_mode, w.request.settings, *font);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(w.summary_cache->text.c_str());
    ImGui::PopTextWrapPos();
    if (!enabled) {
        // Not drawn, so ImGui closes it; it comes back when the area is
        // enabled again, not read as a click outside.
        w.sheet_shown = false;
        return;
    }
    constexpr const char* popup = "workshop-glyph-sheet-popup";
    // The sheet is wanted but ImGui has no such popup open. If it was drawn last time, the user
    // dismissed it and the wish is dropped; otherwise this is a fresh request and the popup opens
    // under the button.
    if (w.sheet_open && !ImGui::IsPopupOpen(popup)) {
        if (w.sheet_shown) {
            w.sheet_open = false;  // a click outside closed it
        } else {
            ImGui::SetNextWindowPos(ImVec2(button.min.x, button.max.y));
            ImGui::OpenPopup(popup);
            // A popup stays hidden in the frame that opens it.
            column.needs_frame = true;
        }
    }
    // Lowered before each attempt and raised only where the sheet is really drawn, so the next
    // frame can tell a dismissal from a first opening.
    w.sheet_shown = false;
    if (ImGui::BeginPopup(popup)) {
        if (!w.sheet_open) {
            // ImGui closes the popup being drawn, so this has to sit between BeginPopup and
            // EndPopup.
            ImGui::CloseCurrentPopup();
        } else {
            w.sheet_shown = true;
            const GlyphPass pass{app.textures.get(), static_cast<std::uint64_t>(ImGui::GetFrameCount())};
            if (show_glyph_sheet(font, w.request.settings, w.summary_cache->ramp_members, ramp_mode, w.sheet_glyphs,
                                 pass))
                column.changed = true;
        }
        ImGui::EndPopup();
    }
}

// Draws the rows from top to bottom on live settings, so an edit already affects the rows below it
// in the same frame. The seed row comes first for that reason: a shuffle shows in every slider at
// once.
Column settings_column(Workshop& w, App& app, float content_width, bool enabled) {
    Column column;
    convert::ConvertSettings& s = w.request.settings;
    ImGui::PushItemWidth(content_width);
    // Picks up a count that was set elsewhere, such as by a shuffle in the frame before, so the
    // count box and a later return to the image source use it.
    if (s.colour_source == convert::ColourSource::Image) w.remembered_count = s.colour_count;
    bool shuffle = false;
    std::uint32_t seed = s.seed;
    seed_row(column, w, shuffle, seed);
    if (shuffle) {
        // Only the ConvertScalars base is assigned; members that ConvertSettings declares itself
        // keep their values. The locks go along with the seed to random_settings.
        static_cast<convert::ConvertScalars&>(s) = convert::random_settings(s, seed, w.locks, w.has_block_glyphs);
        column.changed = true;
    }
    ImGui::Separator();
    show_section_header(ConvertTextKind::MethodSection, &w.locks.method);
    method_buttons(column, w);
    // The method is read after its buttons ran, so choosing Edges enables this slider in the same
    // frame.
    slider_row(column, ConvertTextKind::EdgeThreshold, s.edge_threshold, 0, 100,
               s.method == convert::ConvertMethod::Edges);
    show_section_header(ConvertTextKind::SizeSection, nullptr);
    const core::Document& d = app.editor.session.document;
    const bool square = d.cell_shape == core::cell_shape_square;
    std::uint32_t pw = d.font->cell_width, ph = d.font->cell_height;
    // Square cells take the longer side of the glyph: an 8 by 16 font counts as 16 by 16.
    if (square) pw = ph = std::max(pw, ph);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text::current_text(ConvertText::grid_summary(d.width, d.height, square, pw, ph)).c_str());
    ImGui::PopTextWrapPos();
    show_section_header(ConvertTextKind::ImageSection, &w.locks.image);
    slider_row(column, ConvertTextKind::Brightness, s.brightness, -100, 100, true);
    slider_row(column, ConvertTextKind::Contrast, s.contrast, -100, 100, true);
    slider_row(column, ConvertTextKind::Gamma, s.gamma, 2, 50, true);
    slider_row(column, ConvertTextKind::Sharpen, s.sharpen, 0, 100, true);
    slider_row(column, ConvertTextKind::DetailTexture, s.texture, 0, 100, true);
    glyphs_section(column, w, app, enabled);
    show_section_header(ConvertTextKind::ColoursSection, &w.locks.colours);
    colour_buttons(column, w, s.colour_source);
    show_section_header(ConvertTextKind::DitherSection, &w.locks.dither);
    slider_row(column, ConvertTextKind::Dither, s.dither, 0, 100, true);
    slider_row(column, ConvertTextKind::Variants, s.variants, 0, 100, true);
    ImGui::PopItemWidth();
    return column;
}

}  // namespace

// Mixes the bits of the clock value with the old seed and keeps the upper 32 bits, so the same
// time and old seed give the same result.
std::uint32_t shuffle_seed(double time, std::uint32_t old_seed) {
    const std::uint64_t z =
        core::splitmix64_mix((std::bit_cast<std::uint64_t>(time) ^ old_seed) + core::splitmix64_step);
    const auto p = static_cast<std::uint32_t>(z >> 32);
    // The result always differs from the old seed. A match moves on by one, and 4294967295 wraps
    // to 0, which still differs.
    return p == old_seed ? p + 1 : p;
}

// Rebuilds the text and the sorted ramp only when the mode, ramp, banned or favourite sets differ
// from those stored with the cache. The font is not compared, so a cached entry holds only while
// the same font is passed.
void refresh_glyph_summary(std::optional<GlyphSummary>& cache, bool ramp_mode, const convert::ConvertSettings& s,
                           const core::Font& font) {
    if (cache && cache->ramp_mode == ramp_mode && cache->ramp == s.ramp && cache->banned == s.banned &&
        cache->favourite == s.favourite)
        return;
    GlyphSummary next;
    next.ramp_mode = ramp_mode;
    next.ramp = s.ramp;
    next.banned = s.banned;
    next.favourite = s.favourite;
    // Sorted and without duplicates, as the binary search below needs: 5, 3, 5 becomes 3, 5. It is
    // built outside ramp mode as well, because the glyph sheet receives it either way.
    if (s.ramp) {
        std::vector<core::GlyphId> members = *s.ramp;
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        next.ramp_members = std::move(members);
    }
    // Without a ramp every glyph of the font counts. With one, only members found in the font do:
    // a ramp of 3, 5 and 900 in a font lacking 900 gives 2.
    if (ramp_mode) {
        std::uint64_t n = font.glyphs.size();
        if (next.ramp_members) {
            n = 0;
            for (const core::Glyph& g : font.glyphs)
                if (std::binary_search(next.ramp_members->begin(), next.ramp_members->end(), g.id)) ++n;
        }
        next.text = text::current_text(ConvertText::glyphs_in_ramp(n));
    } else {
        // Each glyph falls into exactly one group, so the three add up to the font's glyph count.
        // A glyph both banned and favourite counts as banned.
        std::uint64_t allowed = 0, banned = 0, favourite = 0;
        for (const core::Glyph& g : font.glyphs) {
            if (s.banned.contains(g.id)) ++banned;
            else if (s.favourite.contains(g.id)) ++favourite;
            else ++allowed;
        }
        next.text = text::current_text(ConvertText::rule_counts(allowed, banned, favourite));
    }
    cache = std::move(next);
}

// Runs once per frame after the rows, with the colour source and count from before them.
void settings_changed(Workshop& w, ui::Textures* textures, bool changed, bool dragging,
                      convert::ColourSource colours_before, std::uint8_t count_before) {
    const convert::ConvertSettings& s = w.request.settings;
    // The count matters only for colours taken from the image. Going from 16 to 24 there is a
    // change of colours; the same difference under the drawing's palette is not.
    const bool colours_changed = s.colour_source != colours_before ||
                                 (s.colour_source == convert::ColourSource::Image && s.colour_count != count_before);
    if (colours_changed) {
        // Rules and the selection name colours of the old table.
        w.request.replacements.clear();
        clear_selected_shade(w, textures);
    }
    // Each edit requests a preview, with slider_held updated first so the request already sees it.
    // When a drag ends without a further edit, the other branch lowers the flag and requests once
    // more. Holding a slider still requests nothing.
    if (changed) {
        w.slider_held = dragging;
        request_preview(w);
    } else if (w.slider_held && !dragging) {
        w.slider_held = false;
        request_preview(w);
    }
}

// Returns the row's rectangle so that a caller can place its own button in it. A null lock gives a
// header without a padlock.
Rect show_section_header(text::ConvertTextKind title_kind, bool* lock) {
    const std::string title_text = text::current_text(title_kind);
    const std::string_view title = title_text;
    ImGui::Separator();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float height = std::max(ImGui::GetFrameHeight(), 18.0f);
    const Rect row{{at.x, at.y}, {at.x + width, at.y + height}};
    ImGui::Dummy(ImVec2(width, height));
    // The start of the next row, restored after the padlock, which is placed back inside this one.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const ImVec2 size = ImGui::CalcTextSize(title.data(), title.data() + title.size());
    ImGui::GetWindowDrawList()->AddText(ImVec2(at.x + (width - size.x) / 2.0f, at.y + (height - size.y) / 2.0f),
                                        ui::to_imgui_colour(WEAK_TEXT), title.data(), title.data() + title.size());
    if (lock) {
        // An 18 point square, flush right and centred on the row.
        ImGui::SetCursorScreenPos(ImVec2(row.max.x - 18.0f, row.centre().y - 9.0f));
        const std::string label = text::current_text(ConvertText::lock(ConvertText(title_kind)));
        // Every padlock is "##lock", so the title tells them apart.
        ImGui::PushID(title.data(), title.data() + title.size());
        const bool clicked = ImGui::InvisibleButton("##lock", ImVec2(18.0f, 18.0f));
        const bool hovered = ui::item_pointer_hovered();
        ImGui::PopID();
        // Flipped before painting, so the padlock shows its new state in the frame of the click.
        if (clicked) *lock = !*lock;
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const ui::Rgba colour = *lock ? ACCENT : (hovered ? TEXT : WEAK_TEXT);
        paint_padlock(painter, ui::last_item_rect().centre(), *lock, colour);
        ui::hover_tooltip(hint_text(label, text::current_text(ConvertTextKind::HintLock), std::nullopt));
        ImGui::SetCursorScreenPos(after);
    }
    return row;
}

// Splits the given size into a fixed top part and a scrolling area that takes the remaining
// height.
void settings_side(ui::Tick& tick, ImVec2 size, Workshop& w, App& app) {
    const float top = ImGui::GetCursorScreenPos().y;
    ImGui::BeginGroup();
    const float width = std::max(size.x, 1.0f);
    ImGui::PushItemWidth(width);
    ImGui::TextUnformatted(text::current_text(ConvertTextKind::ConvertImage).c_str());
    if (w.label.empty()) {
        // A blank line keeps the controls below at the same height when there is no label.
        ImGui::TextUnformatted("");
    } else {
        const std::string suffix = std::format(" · {} × {}", w.picture_width, w.picture_height);
        const std::string shown =
            fitted_text(w.label, suffix, [&](const std::string& t) { return text_width(t) <= width; });
        ImGui::TextUnformatted(shown.c_str());
        ui::hover_tooltip(w.label + suffix);
    }
    const ImVec2 slot = ImGui::GetCursorScreenPos();
    // Two lines are reserved with or without a message, so the controls do not jump when one comes
    // or goes.
    const float slot_height = 2.0f * ImGui::GetTextLineHeightWithSpacing();
    ImGui::Dummy(ImVec2(width, slot_height));
    if (w.message) {
        const ImVec2 after = ImGui::GetCursorScreenPos();
        const float text_height = ImGui::CalcTextSize(w.message->c_str(), nullptr, false, width).y;
        // Centres a short message: 17 points of text in a 34 point slot start 8.5 down. A taller
        // one starts at the top of the slot.
        ImGui::SetCursorScreenPos(ImVec2(slot.x, slot.y + std::max(0.0f, (slot_height - text_height) / 2.0f)));
        // ImGui takes the wrap position in window coordinates, hence the local cursor and not the
        // screen position used above.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width);
        ImGui::TextUnformatted(w.message->c_str());
        ImGui::PopTextWrapPos();
        ImGui::SetCursorScreenPos(after);
    }
    ImGui::Separator();
    // Recorded before the rows can write to the settings; settings_changed needs the old values.
    const convert::ColourSource colours = w.request.settings.colour_source;
    const std::uint8_t count = w.request.settings.colour_count;
    // While an apply is pending the rows are greyed out and the glyph sheet is not drawn.
    const bool enabled = !apply_pending(w);
    // With 600 points given and 120 used, 480 remain. It stays at 1 or more because BeginChild
    // treats zero and negative heights as relative to the space left.
    const float left = std::max(size.y - (ImGui::GetCursorScreenPos().y - top), 1.0f);
    Column column;
    ImGui::BeginDisabled(!enabled);
    std::optional<ScrollLook> look{std::in_place};
    const bool open = ImGui::BeginChild("workshop-settings-area", ImVec2(width, left), false,
                                        ImGuiWindowFlags_AlwaysVerticalScrollbar);
    // Ends the scroll look once the child has begun, so the rows inside are drawn without it.
    look.reset();
    // A child that is not visible skips its rows and leaves the column all false, but EndChild is
    // required either way. The width leaves out the scroll bar, which is always there.
    if (open) column = settings_column(w, app, std::max(width - scroll_bar_room, 1.0f), enabled);
    ImGui::EndChild();
    ImGui::EndDisabled();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // Asks for another frame at once, so a popup opened now appears without waiting for the next
    // input.
    if (column.needs_frame) tick.repaint_after(0);
    settings_changed(w, app.textures.get(), column.changed, column.dragging, colours, count);
}

}  // namespace quillmere::app
