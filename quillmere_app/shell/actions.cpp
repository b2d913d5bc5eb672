// The action runner: every action, whatever key, button or menu started it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/canvas/key_cursor.hpp"
#include "quillmere_app/canvas/zoom.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/shell/keys.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_core/motion/mapping.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/text.hpp"


namespace quillmere::app {
namespace {

using core::Tool;

std::uint8_t code(Action action) { return action_code(action); }

// Both ends are included. The test compares numeric codes, so it relies on the actions of a range
// standing next to each other in the Action enumeration.
bool in_range(Action action, Action first, Action last) { return code(action) >= code(first) && code(action) <= code(last); }

// Sizes stay 1..20.
std::uint8_t stepped_size(std::uint8_t size, int step) {
    // The sum is taken in int, so 1 - 1 gives 0, which the next line lifts to 1, and 20 + 1 gives
    // 21, which is cut to 20. A size above 20 drops to 20 on a step either way.
    int next = std::clamp(int{size} + step, 0, 255);
    if (next == 0) next = 1;
    return static_cast<std::uint8_t>(std::min(next, 20));
}

// The size a brush key changes for a tool, if any.
std::uint8_t* brush_size_of(core::Session& s, Tool tool) {
    // The pointer aims into the session, so writing through it changes the setting directly.
    // Rectangle and ellipse share one thickness; null, as for the rectangle in its box shape,
    // means there is no size to change.
    switch (tool) {
    case Tool::Pencil: return &s.pencil_tip.size;
    case Tool::Eraser: return &s.eraser_tip.size;
    case Tool::Rectangle: return s.box_shape ? nullptr : &s.thickness;
    case Tool::Ellipse: return &s.thickness;
    default: return nullptr;
    }
}

// The five tools named here answer for themselves, so the gradient tool and the box shape leave
// the keys without effect. With any other tool the keys go to the right-click tool: with Fill
// current and Eraser on the right button, the eraser's size changes.
void change_brush_size(core::Session& s, int step) {
    std::uint8_t* size = nullptr;
    if (s.tool == Tool::Pencil || s.tool == Tool::Eraser || s.tool == Tool::Rectangle || s.tool == Tool::Ellipse ||
        s.tool == Tool::Gradient)
        size = brush_size_of(s, s.tool);
    else
        size = brush_size_of(s, s.right_click_tool);
    if (size) *size = stepped_size(*size, step);
}

void choose_tool(core::Session& s, Tool tool) { core::set_tool(s, tool); }

// A real change of mode in the middle of a select stroke drops the floating paste before the mode
// is written. The variant is tested for ToolStroke first because std::get throws on any other
// alternative.
void set_select_mode(core::Session& s, core::SelectMode mode) {
    if (mode != s.select_mode && s.interaction && std::holds_alternative<core::ToolStroke>(*s.interaction) &&
        std::get<core::ToolStroke>(*s.interaction).tool == Tool::Select)
        core::drop_floating_paste(s);
    s.select_mode = mode;
}

void set_text_mode(core::Session& s, core::TextMode mode) {
    // Choosing the mode already set returns here, so typing in progress goes on undisturbed.
    if (mode == s.text_mode) return;
    // Only a floating part that goes with a big text point is thrown away here. It is removed
    // directly, so both revision counters have to be stepped by hand.
    if (s.big_text_point && s.floating) {
        s.floating.reset();
        ++s.revision;
        ++s.floating_revision;
    }
    s.big_text_point.reset();
    core::stop_typing(s);
    s.text_mode = mode;
}

void set_rect_shape(core::Session& s, bool box) {
    s.box_shape = box;
    core::fit_box_style_to_font(s);
}

// The write flags can never all be off.
void toggle_write(core::Session& s, bool core::Session::*flag) {
    // Counts the flags that are on. With only write_glyph set, toggling it is refused, while
    // toggling write_colour is allowed and brings the count to two.
    const int on = int{s.write_glyph} + int{s.write_colour} + int{s.write_background};
    if (s.*flag && on == 1) return;
    s.*flag = !(s.*flag);
}

bool palette_has(const core::Session& s, std::size_t index) { return index < s.document.palette.size(); }

// Takes its source from the hovered swatch, else from the last chosen colour, else from the
// column's active slot, then gives it to the target slot. An RGB source goes through the palette;
// a palette index is written straight to the brush.
void colour_to(App& app, core::ColourSlot target) {
    core::Session& s = app.editor.session;
    ColorColumnState& column = app.colour_column;
    std::variant<std::monostate, core::ColorId, core::Rgb> source = column.last_chosen;
    if (column.hovered_swatch) source = *column.hovered_swatch;
    if (std::holds_alternative<std::monostate>(source)) {
        if (column.active_slot == background_slot) {
            const auto& pick = s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Background)];
            // A colour pick outranks the palette index, so the index is used only when no pick
            // stands. Otherwise brush_color is asked, and if it has no colour the function leaves
            // before anything is written.
            if (s.brush.background && !pick) {
                source = *s.brush.background;
            } else {
                auto rgb = core::brush_color(s, core::ColourSlot::Background);
                if (!rgb) return;
                source = *rgb;
            }
        } else {
            const auto& pick = s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Glyph)];
            if (pick)
                source = *pick;
            else
                source = s.brush.glyph_colour;
        }
    }
    // Commits any palette edit before the target is written. The source is already a copy by now,
    // so it stays the colour chosen above.
    core::commit_palette_edit(s);
    if (const auto* rgb = std::get_if<core::Rgb>(&source)) {
        core::pick_palette_color(s, target, *rgb);
    } else if (const auto* index = std::get_if<core::ColorId>(&source); index && palette_has(s, *index)) {
        if (target == core::ColourSlot::Glyph)
            s.brush.glyph_colour = *index;
        else
            s.brush.background = *index;
        // The index takes effect only once the slot's pick is gone, since a pick left behind would
        // win over it.
        s.colour_picks[static_cast<std::size_t>(target)].reset();
    }
    column.last_chosen = source;
}

void step_layer(App& app, int step) {
    core::Session& s = app.editor.session;
    // Signed arithmetic makes a step down from layer 0 come out as -1 instead of a huge unsigned
    // number. A step past either end returns before anything is settled.
    const std::int64_t next = static_cast<std::int64_t>(s.current_layer) + step;
    if (next < 0 || next >= static_cast<std::int64_t>(s.document.layers.size())) return;
    // Pending work is settled while the old layer is still current. The notice is cleared
    // afterwards, so one raised by the settling goes too.
    core::settle_pending(s);
    s.notice.reset();
    s.current_layer = static_cast<std::uint64_t>(next);
}

}  // namespace

// An active keyboard cursor comes first, pulled into the document: in one 80 cells wide, x 95
// becomes 79 and -3 becomes 0. Without it the selection's corner serves, and without a selection
// the top left cell.
std::pair<std::int32_t, std::int32_t> paste_position(const App& app) {
    const core::Session& s = app.editor.session;
    const KeyCursor& cursor = app.editor.view.cursor;
    if (cursor.active) {
        const auto clamp_to = [](std::int32_t v, std::uint32_t size) {
            return std::clamp<std::int64_t>(v, 0, std::int64_t{size} - 1);
        };
        return {static_cast<std::int32_t>(clamp_to(cursor.x, s.document.width)),
                static_cast<std::int32_t>(clamp_to(cursor.y, s.document.height))};
    }
    if (s.selection) return {s.selection->x, s.selection->y};
    return {0, 0};
}

std::pair<float, float> selection_menu_position(App& app) {
    CanvasState& view = app.editor.view;
    // The exchange uses the requested point up, so a later call without a new request works the
    // position out afresh.
    if (auto point = std::exchange(view.selection_menu_request, std::nullopt)) return {point->x, point->y};
    const core::Session& s = app.editor.session;
    // A plain selection only, where the current layer's shift shows it.
    if (view.document_rect && s.selection && !s.floating && s.document.width && s.document.height) {
        const ui::Rect& r = *view.document_rect;
        // The size of one cell on screen, from the drawn rectangle. The zero tests above guard
        // both divisions.
        const float cell_w = (r.max.x - r.min.x) / static_cast<float>(s.document.width);
        const float cell_h = (r.max.y - r.min.y) / static_cast<float>(s.document.height);
        const core::Region& sel = *s.selection;
        // The selection is held without the layer's shift, so the shift is added to find it on
        // screen. With the document drawn from x 100 to 900 over 80 columns, a cell is 10 wide; a
        // selection at 5, 10 wide, shifted by 2, has its centre at 100 + (7 + 5) * 10 = 220.
        const core::CellOffset shift = core::layer_offset(s);
        const float x = static_cast<float>(std::int64_t{sel.x} + shift.dx);
        const float y = static_cast<float>(std::int64_t{sel.y} + shift.dy);
        return {r.min.x + (x + static_cast<float>(sel.width) / 2) * cell_w,
                r.min.y + (y + static_cast<float>(sel.height) / 2) * cell_h};
    }
    // With no plain selection to point at, the menu goes to the middle of the canvas.
    if (view.canvas_rect) {
        const ui::Rect& r = *view.canvas_rect;
        return {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2};
    }
    return {0.0f, 0.0f};
}

// Opens the menu only when no dialog is shown and closes it only when it is the one shown; another
// dialog stays as it is.
void toggle_selection_menu(App& app, float x, float y) {
    if (!app.shown_dialog) {
        app.shown_dialog = dialog::SelectionMenu{0, x, y, true};
    } else if (std::holds_alternative<dialog::SelectionMenu>(*app.shown_dialog)) {
        app.shown_dialog.reset();
    }
}

// Handles first what can be done without stopping playback, then offers the action to the
// timeline, and passes what is left to run_other_action, which stops it. The timeline gets its own
// `now`, not the last argument.
void run_action(App& app, Action action, double) {
    core::Session& s = app.editor.session;
    if (in_range(action, Action::FlipHorizontal, Action::RotateLeft)) {
        if (app.timeline.playing) return;
        // The cast needs the core::Turn values to run from 0 in the same order as the actions from
        // FlipHorizontal to RotateLeft.
        core::transform_selection(s, static_cast<core::Turn>(code(action) - code(Action::FlipHorizontal)));
        return;
    }
    if (in_range(action, Action::GlyphColor1, Action::GlyphColor9)) {
        // The distance from the first action is the palette index: GlyphColor3 gives 2. A colour
        // the palette does not reach is ignored, and the slot keeps both its colour and its pick.
        const std::size_t index = code(action) - code(Action::GlyphColor1);
        if (!palette_has(s, index)) return;
        s.brush.glyph_colour = static_cast<core::ColorId>(index);
        s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Glyph)].reset();
        return;
    }
    if (in_range(action, Action::BackgroundColor1, Action::BackgroundColor9)) {
        const std::size_t index = code(action) - code(Action::BackgroundColor1);
        if (!palette_has(s, index)) return;
        s.brush.background = static_cast<core::ColorId>(index);
        s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Background)].reset();
        return;
    }
    switch (action) {
    case Action::NoBackground:
        s.brush.background.reset();
        // Index and pick are separate, so both must go for the slot to be empty.
        s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Background)].reset();
        return;
    case Action::SmallerBrush: change_brush_size(s, -1); return;
    case Action::LargerBrush: change_brush_size(s, +1); return;
    case Action::ToggleGrid: app.canvas.grid = !app.canvas.grid; return;
    case Action::Transparency: app.canvas.transparency = !app.canvas.transparency; return;
    case Action::ReferencePanel: app.view_flags.reference_panel = !app.view_flags.reference_panel; return;
    case Action::Filters: app.filters.list_open = !app.filters.list_open; return;
    default: break;
    }
    // The timeline takes its own Actions, swallowing those it disallows.
    if (run_timeline_action(s, app.timeline, action, app.timeline.now)) return;
    run_other_action(app, action);
}

void run_other_action(App& app, Action action) {
    core::Session& s = app.editor.session;
    // Comes before the switch, so playback ends even for an action that then changes nothing.
    app.timeline.playing.reset();
    switch (action) {
    case Action::Pencil: choose_tool(s, Tool::Pencil); return;
    case Action::Eraser: choose_tool(s, Tool::Eraser); return;
    case Action::Rect:
        // Repeated presses go round: plain rectangle, ellipse, box, plain rectangle. Coming from
        // any other tool starts with the plain rectangle, whatever shape was used before.
        if (s.tool == Tool::Rectangle && !s.box_shape) {
            choose_tool(s, Tool::Ellipse);
        } else if (s.tool == Tool::Rectangle) {
            set_rect_shape(s, false);
            choose_tool(s, Tool::Rectangle);
        } else if (s.tool == Tool::Ellipse) {
            set_rect_shape(s, true);
            choose_tool(s, Tool::Rectangle);
        } else {
            set_rect_shape(s, false);
            choose_tool(s, Tool::Rectangle);
        }
        return;
    case Action::Box:
        set_rect_shape(s, true);
        choose_tool(s, Tool::Rectangle);
        return;
    case Action::Ellipse: choose_tool(s, Tool::Ellipse); return;
    case Action::Fill: choose_tool(s, Tool::Fill); return;
    case Action::Gradient: choose_tool(s, Tool::Gradient); return;
    case Action::Picker: choose_tool(s, Tool::Picker); return;
    case Action::Select: {
        // Coming from another tool starts in the rectangle mode; pressing again while the tool is
        // current steps on. The remainder relies on the modes being numbered 0 to 2, so 2 goes to
        // (2 + 1) % 3 = 0.
        core::SelectMode mode = core::SelectMode::Rectangle;
        if (s.tool == Tool::Select)
            mode = static_cast<core::SelectMode>((static_cast<int>(s.select_mode) + 1) % 3);
        set_select_mode(s, mode);
        choose_tool(s, Tool::Select);
        return;
    }
    case Action::Lasso:
        set_select_mode(s, core::SelectMode::Lasso);
        choose_tool(s, Tool::Select);
        return;
    case Action::Wand:
        set_select_mode(s, core::SelectMode::MagicWand);
        choose_tool(s, Tool::Select);
        return;
    case Action::Text: {
        // Steps like the select modes: plain text on arrival from another tool, then the next of
        // three on each further press.
        core::TextMode mode = core::TextMode::Text;
        if (s.tool == Tool::Text) mode = static_cast<core::TextMode>((static_cast<int>(s.text_mode) + 1) % 3);
        set_text_mode(s, mode);
        choose_tool(s, Tool::Text);
        return;
    }
    case Action::BigLetters:
        set_text_mode(s, core::TextMode::BigLetters);
        choose_tool(s, Tool::Text);
        return;
    case Action::BigPixels:
        set_text_mode(s, core::TextMode::BigPixels);
        choose_tool(s, Tool::Text);
        return;
    case Action::ReferenceTool: choose_tool(s, Tool::Reference); return;
    case Action::MoveLayerTool: choose_tool(s, Tool::MoveLayer); return;
    case Action::ScreenPicker: app.requests.screen_pick = true; return;
    case Action::PickGlyph: open_glyph_bubble(app.glyph_bubble, s); return;
    case Action::GlyphWindow:
        // Opens the window; never closes it.
        if (!app.colour_column.glyph_window_open) app.colour_column.glyph_button_clicked = true;
        return;
    case Action::PreviousColor:
        // Stops at colour 0 without wrapping to the end. There the pick is kept as well, so the
        // key changes nothing at all.
        if (s.brush.glyph_colour > 0) {
            --s.brush.glyph_colour;
            s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Glyph)].reset();
        }
        return;
    case Action::NextColor:
        // The next index is worked out as size_t, so the test sees its true value even at the top
        // of ColorId's range. At the last colour nothing changes.
        if (palette_has(s, std::size_t{s.brush.glyph_colour} + 1)) {
            ++s.brush.glyph_colour;
            s.colour_picks[static_cast<std::size_t>(core::ColourSlot::Glyph)].reset();
        }
        return;
    case Action::SwapColors: swap_brush_colors(s); return;
    case Action::ColorToGlyph: colour_to(app, core::ColourSlot::Glyph); return;
    case Action::ColorToBackground: colour_to(app, core::ColourSlot::Background); return;
    case Action::ResetColors: core::pick_default_colors(s); return;
    case Action::WriteGlyph: toggle_write(s, &core::Session::write_glyph); return;
    case Action::WriteColor: toggle_write(s, &core::Session::write_colour); return;
    case Action::WriteBackground: toggle_write(s, &core::Session::write_background); return;
    case Action::SelectAll: core::select_all(s); return;
    case Action::Deselect: core::deselect(s); return;
    case Action::Delete: core::delete_selected_cells(s); return;
    case Action::Cut: copy_to_clipboard(app, true); return;
    case Action::Copy: copy_to_clipboard(app, false); return;
    case Action::Paste: paste_from_clipboard(app); return;
    case Action::Reselect: core::reselect(s); return;
    case Action::InvertSelection: core::invert_selection(s); return;
    case Action::FillSelection: core::fill_selection(s); return;
    case Action::LayerViaCopy:
    case Action::LayerViaCut:
        // A refusal shows as the session's notice.
        (void)core::layer_via_copy(s, action == Action::LayerViaCut);
        return;
    case Action::SelectionMenu: {
        const auto [x, y] = selection_menu_position(app);
        toggle_selection_menu(app, x, y);
        return;
    }
    case Action::LayerAbove: step_layer(app, +1); return;
    case Action::LayerBelow: step_layer(app, -1); return;
    case Action::ToggleTimeline:
        app.timeline.animate = !app.timeline.animate;
        app.timeline.animate_toggled = true;
        return;
    // New and Open do not act here: the wish is packed as a FollowUp and handed to the
    // unsaved-work question.
    case Action::New: ask_unsaved_then(app, FollowUp{FollowUpKind::New, {}}); return;
    case Action::Open: ask_unsaved_then(app, FollowUp{FollowUpKind::Open, {}}); return;
    case Action::Save: save_current(app, false, std::nullopt); return;
    case Action::SaveAs: save_current(app, true, std::nullopt); return;
    case Action::Export: {
        // Settled first, so the document taken for the dialog is read after pending work has been
        // dealt with.
        settle_for_save(s);
        ExportDialog exporting =
            new_export_dialog(core::document_to_save(s), s.current_frame, app.export_choices, true, app.pool);
        // The dialog gets a plain pointer; the textures stay in the app's hands.
        exporting.textures = app.textures.get();
        app.shown_dialog = std::move(exporting);
        return;
    }
    case Action::Undo: core::undo_step(s); return;
    case Action::Redo: core::redo_step(s); return;
    case Action::ZoomIn: set_zoom(app.editor.view, zoom_in_step(app.editor.view.zoom)); return;
    case Action::ZoomOut: set_zoom(app.editor.view, zoom_out_step(app.editor.view.zoom)); return;
    // Leaves only a request, unlike the two steps above, which set the zoom at once.
    case Action::ZoomFit: app.editor.view.fit_request = true; return;
    case Action::ToggleReference: core::toggle_reference_visibility(s); return;
    case Action::Fonts:
        // Ends the interaction in progress before the font library is reloaded under it.
        core::settle_interaction(s);
        reload_font_library(app);
        return;
    case Action::Help:
        // A second Help closes the menu. Unlike the selection menu, Help takes the place of any
        // other dialog, as do the dialogs opened below.
        if (app.shown_dialog && std::holds_alternative<dialog::HelpMenu>(*app.shown_dialog))
            app.shown_dialog.reset();
        else
            app.shown_dialog = dialog::HelpMenu{0, true};
        return;
    case Action::Settings: app.shown_dialog = dialog::Settings{duration_unit_byte(app.timeline)}; return;
    case Action::Shortcuts: app.shown_dialog = dialog::Shortcuts{}; return;
    case Action::WhatsNew: app.shown_dialog = dialog::WhatsNew{}; return;
    case Action::Website: app.web_page_requested = true; return;
    case Action::About: app.shown_dialog = dialog::About{}; return;
    case Action::CustomizeShortcuts: app.shown_dialog = dialog::CustomizeShortcuts{}; return;
    default:
        // The cursor actions belong to the keyboard cursor, the timeline's
        // to the timeline; here they only stop playback.
        return;
    }
}

Action action_of_code(std::size_t code) {
    // Must come before the cast, which checks nothing itself. Valid codes run from 0 to
    // action_count - 1, so action_count itself already fails.
    if (code >= action_count) text::fail();
    return static_cast<Action>(code);
}

}  // namespace quillmere::app
