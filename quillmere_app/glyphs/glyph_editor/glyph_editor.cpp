/*
 * Draws an enlarged pixel grid of the brush glyph and turns mouse presses, drags and releases on
 * it into font edits. show_glyph_editor runs one pass: it picks the glyph, fetches the use count,
 * lays out the grid and the column beside it, gathers the mouse into a StrokeInput, hands that to
 * glyph_editor_strokes and only then paints, so a pixel set in a pass is seen in the same pass.
 * Stroke state is split: GlyphEditorState remembers which button and glyph began it, while the
 * session's interaction holds the stroke itself. A change of brush glyph closes the running stroke
 * before new presses are read.
 */
#include "quillmere_app/glyphs/glyph_editor/glyph_editor.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <format>

#include "quillmere_app/glyphs/glyph_grid.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/font_text.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::FontText;
using text::FontTextKind;

constexpr ui::Rgba grid_ground = BACKGROUND;
// The order fixes the slots of StrokeInput::pressed and StrokeInput::down: slot 0 is the primary
// button, slot 1 the secondary. glyph_editor_strokes counts on it when it looks for the release.
constexpr std::array<std::uint8_t, 2> stroke_buttons{ui::primary_button, ui::secondary_button};


void weak_label(std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(WEAK_TEXT));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
}

// Paints back to front: ground, set pixels with their lines, outer frame, then the hovered pixel's
// outline, so the accent is not covered by a neighbour.
void paint_pixel_grid(ui::Painter& painter, ui::Rect grid, const core::Font& font, std::optional<core::GlyphId> glyph,
                      float p, std::optional<std::array<std::int32_t, 2>> hovered_pixel) {
    painter.rect(grid, 0.0f, grid_ground, std::nullopt);
    const core::Glyph* shown = glyph ? core::find_glyph(font, *glyph) : nullptr;
    // A glyph that is not found or has no bitmap gives zero bytes; the test in the loop then fails
    // for each pixel and the bitmap is not touched.
    const std::size_t bytes = shown && shown->bitmap ? shown->bitmap->size() : 0;
    for (std::uint32_t y = 0; y < font.cell_height; ++y)
        for (std::uint32_t x = 0; x < font.cell_width; ++x) {
            const ui::Point min{grid.min.x + static_cast<float>(x) * p, grid.min.y + static_cast<float>(y) * p};
            const ui::Rect square{min, {min.x + p, min.y + p}};
            // One byte per pixel, row after row: in a cell 8 wide, x 3 and y 2 give index 19. A
            // bitmap shorter than the cell reads as blank past its end.
            const std::size_t at = std::size_t{y} * font.cell_width + x;
            if (at < bytes && (*shown->bitmap)[at] != 0) painter.rect(square, 0.0f, TEXT, std::nullopt);
            // Below 5 points a pixel the lines are left out. The inset is half the stroke's width,
            // which keeps each line inside its own square.
            if (p >= 5.0f)
                painter.rect({square.min + ui::Point{0.25f, 0.25f}, square.max - ui::Point{0.25f, 0.25f}}, 0.0f,
                             std::nullopt, ui::Stroke{0.5f, BORDER});
        }
    painter.rect({grid.min + ui::Point{0.5f, 0.5f}, grid.max - ui::Point{0.5f, 0.5f}}, 0.0f, std::nullopt,
                 ui::Stroke{1.0f, WEAK_TEXT});
    if (!hovered_pixel) return;
    const ui::Point min{grid.min.x + static_cast<float>((*hovered_pixel)[0]) * p,
                        grid.min.y + static_cast<float>((*hovered_pixel)[1]) * p};
    painter.rect({min + ui::Point{0.75f, 0.75f}, ui::Point{min.x + p - 0.75f, min.y + p - 0.75f}}, 0.0f, std::nullopt,
                 ui::Stroke{1.5f, ACCENT});
}

}  // namespace

bool glyph_editor_buttons(GlyphEditorState& state, core::Session& session) {
    // Ends the session's stroke, but leaves state.stroke_button set; the release or a change of
    // glyph clears it in glyph_editor_strokes.
    if (new_glyph_button(state, true)) end_glyph_editor_stroke(session);
    ImGui::SameLine();
    const std::string name = text::current_text(FontTextKind::DuplicateGlyph);
    return icon_button(Icon::Copies, editor_button_side, name,
                       hint_text(name, text::current_text(FontTextKind::MakesVariant), std::nullopt), false, true)
        .clicked;
}

bool glyph_editor_column(GlyphEditorState& state, core::Session& session, std::string_view name,
                         std::string_view uses) {
    // The group makes the buttons, name and count one block, so that all of it stands to the right
    // of the grid after the caller's SameLine.
    ImGui::BeginGroup();
    const bool duplicate = glyph_editor_buttons(state, session);
    ImGui::TextUnformatted(name.data(), name.data() + name.size());
    weak_label(uses);
    ImGui::EndGroup();
    return duplicate;
}

std::optional<core::GlyphId> edited_glyph(const core::Session& session) {
    // The brush can hold an id that the font lacks, so both are tested. A returned id can be
    // looked up in the same font without a null check.
    if (!session.brush.has_glyph || !core::has_glyph(*session.document.font, session.brush.glyph))
        return std::nullopt;
    return session.brush.glyph;
}

namespace {

std::uint64_t cells_of(const core::Document& document) {
    std::uint64_t cells = 0;
    // Widened first, so the product is made in 64 bits.
    for (const core::Grid& cel : document.cels) cells += std::uint64_t{cel.width()} * cel.height();
    return cells;
}

// The job gets its own vector of cels, so the worker does not read the one that edits go on
// changing. It has a single step, so its progress is 0 of 1 and then 1 of 1. Empty when no job
// could be started; the caller then counts on its own thread.
std::optional<WorkHandle<core::CelsCount>> start_count(const core::Document& document) {
    struct Counting {
        std::vector<core::Grid> cels;
        bool done = false;
    };
    auto step = [](Counting& job) -> StepResult<core::CelsCount> {
        job.done = true;
        return core::count_cels(std::move(job.cels));
    };
    auto count = [](const Counting& job) { return Progress{job.done ? 1u : 0u, 1}; };
    auto handle = spawn_job<core::CelsCount>(Counting{document.cels}, step, count);
    if (!handle) return std::nullopt;
    return std::move(*handle);
}

}  // namespace

// session.glyph_uses holds the counts of all glyphs, so once it is filled another glyph costs only
// a lookup. Until then a pass either starts a count, polls the running one, or counts right here.
std::optional<std::uint64_t> glyph_use_count(GlyphEditorState& state, core::Session& session, core::GlyphId glyph,
                                             ui::Tick* frame) {
    if (!session.glyph_uses && !state.counting) {
        // Strictly more: at the default limit a single cel of 1024 by 1024 cells, exactly 1048576,
        // is still counted in this call.
        if (cells_of(session.document) > state.count_on_worker) state.counting = start_count(session.document);
        // Read from the next frame on, whenever the worker ends: the frame
        // that starts a count never shows it.
        if (state.counting) {
            if (frame) frame->repaint_after(job_repaint_seconds);
            return std::nullopt;
        }
        // Without a worker the count is made here.
        session.glyph_uses = core::count_all_glyph_uses(session.document);
    }
    if (!session.glyph_uses && state.counting) {
        auto poll = state.counting->poll(frame);
        if (poll.state == Poll<core::CelsCount>::State::Running) return std::nullopt;
        // Reset for both outcomes: while the handle is set, the branch above starts no new count.
        state.counting.reset();
        if (!poll.message) return std::nullopt;  // stopped: counted again at the next pass
        // The drawing may have changed while it was counted.
        session.glyph_uses = core::uses_now(std::move(*poll.message), session.document);
    }
    if (!session.glyph_uses) return std::nullopt;
    return core::glyph_uses_of(*session.glyph_uses, glyph);
}

std::string glyph_name_line(const core::Glyph& glyph) {
    if (glyph.character) return text::current_text(FontText::character_code(*glyph.character));
    return std::format("#{}", glyph.id);
}

std::string glyph_uses_text(std::uint64_t count) { return text::current_text(FontText::uses(count)); }

// Example: 400 by 300 available, an allowance of 120, spacing 8 and a cell of 8 by 16. Across
// gives 272 / 8 = 34, down gives 240 / 16 = 15, so the size is 15 and the grid 120 by 240.
std::int32_t glyph_pixel_size(float column_allowance, float spacing, ui::Size available, std::uint32_t cell_width,
                              std::uint32_t cell_height) {
    const auto cw = static_cast<float>(cell_width);
    const auto ch = static_cast<float>(cell_height);
    const float across = (available.width - column_allowance - spacing) / cw;
    // A region less than 72 high still counts as 64, so in a low region the grid overruns instead
    // of shrinking further.
    const float down = std::min(std::max(available.height - 8.0f, 64.0f), editor_grid_max_height) / ch;
    // Floored so that the whole grid fits. A column wider than the region makes across negative,
    // and the lower bound of 1 catches that.
    return std::max<std::int32_t>(1, core::saturating_cast<std::int32_t>(std::floor(std::min(across, down))));
}

// Floor rather than a plain cast: one point left of the grid at size 15 gives -1, where truncation
// would give 0 and count as the first column. Nothing is clipped to the cell, so callers must
// expect coordinates outside it.
std::array<std::int32_t, 2> pixel_under(ui::Point pointer, ui::Point grid_top_left, float pixel_size) {
    return {core::saturating_cast<std::int32_t>(std::floor((pointer.x - grid_top_left.x) / pixel_size)),
            core::saturating_cast<std::int32_t>(std::floor((pointer.y - grid_top_left.y) / pixel_size))};
}

void end_glyph_editor_stroke(core::Session& session) { core::end_glyph_stroke(session); }

void glyph_editor_strokes(GlyphEditorState& state, core::Session& session, core::GlyphId glyph,
                          const StrokeInput& input) {
    // The brush moved to another glyph in mid-stroke. Closing comes before the presses are read,
    // so that a press in this pass belongs to the new glyph.
    if (state.stroke_button && state.stroke_glyph != glyph) {
        end_glyph_editor_stroke(session);
        state.stroke_button.reset();
    }
    for (std::size_t b = 0; b < stroke_buttons.size(); ++b) {
        // Only a press needs the grid hovered. The drag below does not, so a stroke can leave the
        // grid and come back.
        if (!input.grid_hovered || !input.pressed[b] || !input.pixel) continue;
        const std::uint8_t value = stroke_buttons[b] == ui::primary_button ? 1 : 0;
        // A refused press (outside the cell) still names the stroke's button:
        // its drags and release then find no stroke to touch.
        core::set_glyph_pixel(session, glyph, (*input.pixel)[0], (*input.pixel)[1], value);
        state.stroke_glyph = glyph;
        // With both buttons pressed in one pass the secondary, handled last, is the one whose
        // release ends the stroke.
        state.stroke_button = stroke_buttons[b];
    }
    if (state.stroke_button && input.pixel && session.interaction) {
        // Another kind of interaction in the session is left alone, and the drag does nothing.
        if (auto* stroke = std::get_if<core::GlyphStroke>(&*session.interaction)) {
            // Coordinates far outside can be near the 32-bit limits. Clamped, the two ends of a
            // segment lie at most 8192 apart on an axis once the last point is in range too.
            const std::int32_t px = std::clamp((*input.pixel)[0], -stroke_coordinate_limit, stroke_coordinate_limit);
            const std::int32_t py = std::clamp((*input.pixel)[1], -stroke_coordinate_limit, stroke_coordinate_limit);
            // The last point moves on and its old value becomes the segment's start: a fast drag
            // from pixel 2 to pixel 7 is passed on as the line between them, not as a lone pixel.
            const std::int32_t lx = std::exchange(stroke->last_x, px);
            const std::int32_t ly = std::exchange(stroke->last_y, py);
            // Copied: painting records into the session the stroke lives in.
            const core::Damage damage = stroke->damage;
            const core::GlyphId id = stroke->glyph;
            const std::uint8_t value = stroke->value;
            core::set_glyph_pixels(session, id, damage, lx, ly, px, py, value);
        }
    }
    // Handled last, so the movement up to the release is still drawn. It tests that the button is
    // not held instead of waiting for a release event, so a release outside the grid ends the
    // stroke too.
    if (state.stroke_button && !input.down[*state.stroke_button == ui::primary_button ? 0 : 1]) {
        end_glyph_editor_stroke(session);
        state.stroke_button.reset();
    }
}

std::string font_refusal_text(const core::FontError& error) {
    std::string out;
    text::fmt_error(out, io::font_error_message(error));
    return out;
}

void duplicate_brush_glyph(GlyphEditorState& state, core::Session& session, core::GlyphId glyph) {
    const auto copy = core::duplicate_glyph(session, glyph);
    if (!copy) {
        state.message = font_refusal_text(copy.error());
        return;
    }
    // Goes through choose_brush_glyph, which also puts the copy at the front of the recent glyphs.
    choose_brush_glyph(session, GlyphChoice::of(*copy));
}

void open_new_glyph_window(GlyphEditorState& state) {
    state.character_text.clear();
    state.message.reset();
    // Only sets the flag; show_new_glyph_window opens the popup when it next runs.
    state.new_glyph_open = true;
}

bool new_glyph_button(GlyphEditorState& state, bool icon_only) {
    const std::string name = text::current_text(FontTextKind::NewGlyph);
    const std::string tooltip = hint_text(name, text::current_text(FontTextKind::DrawsOwnGlyph), std::nullopt);
    const bool clicked = icon_only ? icon_button(Icon::PlusSign, editor_button_side, name, tooltip, false, true).clicked
                                   : icon_text_button(Icon::PlusSign, name, tooltip, true, standard_button_height()).clicked;
    if (clicked) open_new_glyph_window(state);
    return clicked;
}

void show_glyph_editor(GlyphEditorState& state, ui::Tick& frame, core::Session& session) {
    ImGui::PushID("glyph-editor");
    const std::optional<core::GlyphId> glyph = edited_glyph(session);
    if (!glyph) {
        if (new_glyph_button(state, false)) end_glyph_editor_stroke(session);
        weak_label(text::current_text(FontTextKind::SelectGlyphToEdit));
        // The brush left the stroke's glyph: the stroke ends as with another glyph.
        if (state.stroke_button) {
            end_glyph_editor_stroke(session);
            state.stroke_button.reset();
        }
        ImGui::PopID();
        return;
    }
    // The font is held for the pass: the strokes replace the session's.
    const core::FontHandle font = session.document.font;
    // edited_glyph has just found this id in the same font, so the pointer is not null. The
    // reference points into the held font.
    const core::Glyph& shown = *core::find_glyph(*font, *glyph);
    const std::string name = glyph_name_line(shown);
    // Empty while the worker counts; the line under the name is then blank.
    const std::optional<std::uint64_t> use_count = glyph_use_count(state, session, *glyph, &frame);
    const std::string uses = use_count ? glyph_uses_text(*use_count) : std::string();
    const std::string new_name = text::current_text(FontTextKind::NewGlyph);
    const std::string duplicate_name = text::current_text(FontTextKind::DuplicateGlyph);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The grid gives way to the widest of these texts, so a longer name or count can lessen the
    // pixel size.
    const float widest = std::max({text_width(name), text_width(uses), text_width(new_name), text_width(duplicate_name)});
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float p = static_cast<float>(glyph_pixel_size(widest + 2.0f * style.FramePadding.x, style.ItemSpacing.x,
                                                        {avail.x, avail.y}, font->cell_width, font->cell_height));
    const ImVec2 grid_size(static_cast<float>(font->cell_width) * p, static_cast<float>(font->cell_height) * p);

    // One item takes both buttons, so a drag that starts on the grid belongs to it and does not
    // move the ImGui window.
    ImGui::InvisibleButton("glyph-pixels", grid_size,
                           static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                               static_cast<int>(ImGuiButtonFlags_MouseButtonRight));
    const ui::Rect grid = ui::last_item_rect();
    const bool hovered = ui::item_pointer_hovered();
    if (hovered) frame.output.cursor = ui::Cursor::Crosshair;
    ui::hover_tooltip(text::current_text(FontTextKind::DrawEraseHelp) + "\n" + text::current_text(FontTextKind::EditsUpdateEveryUse));

    ImGui::SameLine();
    const bool duplicate = glyph_editor_column(state, session, name, uses);

    const ImGuiIO& io = ImGui::GetIO();
    StrokeInput input;
    input.grid_hovered = hovered;
    for (std::size_t b = 0; b < stroke_buttons.size(); ++b) {
        // Clicks are read for the whole screen, not for the grid; grid_hovered decides whether
        // they count.
        input.pressed[b] = ImGui::IsMouseClicked(stroke_buttons[b]);
        input.down[b] = ImGui::IsMouseDown(stroke_buttons[b]);
    }
    // Without a valid position pixel stays empty: presses and drags are skipped, but a release
    // still ends the stroke.
    if (ImGui::IsMousePosValid(&io.MousePos))
        input.pixel = pixel_under({io.MousePos.x, io.MousePos.y}, grid.min, p);
    glyph_editor_strokes(state, session, *glyph, input);

    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    std::optional<std::array<std::int32_t, 2>> hovered_pixel;
    if (hovered && input.pixel) hovered_pixel = input.pixel;
    // Reads the session's font again instead of the held one, since the strokes above may have
    // replaced it.
    paint_pixel_grid(painter, grid, *session.document.font, glyph, p, hovered_pixel);

    // Left until here because it changes the brush while the steps above work on this glyph. The
    // copy also includes what this pass drew.
    if (duplicate) duplicate_brush_glyph(state, session, *glyph);
    if (state.message) ImGui::TextUnformatted(state.message->c_str());
    ImGui::PopID();
}

}  // namespace quillmere::app
