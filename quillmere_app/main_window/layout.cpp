/*
 * Runs one pass of the main window on top of ImGui. Plain functions first turn the display size
 * and the remembered bottom height into rectangles. Then layout_main_window opens a fixed ImGui
 * window over each one, lets the panel's own show function fill it, and gathers what the panels
 * report into a single action. State that outlives the pass sits in App, so a panel sees what
 * earlier panels changed in this pass, and what later ones change only in the next. The colour
 * column must run before the glyph floats, and the canvas before the selection bar, since each
 * hands on rectangles the next one needs.
 */
#include "quillmere_app/main_window/layout.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/animation/panel.hpp"
#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/canvas/canvas.hpp"
#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/layer_panel/layer_panel.hpp"
#include "quillmere_app/main_window/options_bar/options_bar.hpp"
#include "quillmere_app/main_window/selection_bar.hpp"
#include "quillmere_app/main_window/size_bar/size_bar.hpp"
#include "quillmere_app/main_window/status_bar.hpp"
#include "quillmere_app/main_window/top_bar.hpp"
#include "quillmere_app/main_window/tools_panel.hpp"
#include "quillmere_app/ui/colour.hpp"
#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app {
namespace {

using ui::Point;
using ui::Rect;

// The side panels' frame: 8 points left and right, 2 above and below.
constexpr float panel_margin_x = 8.0f;
constexpr float panel_margin_y = 2.0f;
const ImVec2 panel_padding{panel_margin_x, panel_margin_y};
constexpr float bar_height = bar_least_height + 2.0f * panel_margin_y;
constexpr float resize_grip = 4.0f;
constexpr ui::Rgba panel_fill = BACKGROUND;
constexpr ui::Rgba separator = BORDER;

// The side of a panel that carries its separator line; None draws no line.
enum class Edge { None, Top, Bottom, Left, Right };

ImVec2 im(Point p) { return {p.x, p.y}; }

// The layout sets place and size in every pass, so nothing is saved or moved by hand. Panels also
// stay behind on a click, so that pressing one does not raise it over a floating window.
constexpr ImGuiWindowFlags panel_flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                         ImGuiWindowFlags_NoFocusOnAppearing;

// A fixed window over the rectangle; the caller ends it.
void begin_panel(const char* id, Rect r, ImVec2 padding, std::optional<ui::Rgba> fill, Edge line,
                 ImGuiWindowFlags extra = 0) {
    ImGui::SetNextWindowPos(im(r.min));
    // ImGui reads a size of 0 as a request to fit the contents, so an empty or negative side is
    // raised to 1.
    ImGui::SetNextWindowSize(ImVec2(std::max(r.width(), 1.0f), std::max(r.height(), 1.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, padding);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // With no fill the colour is 0, fully transparent, and what lies behind the window shows
    // through.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, fill ? ui::to_imgui_colour(*fill) : 0u);
    ImGui::Begin(id, nullptr, panel_flags | extra);
    // Begin has already read these values. They are popped before the contents are drawn, so that
    // child windows and popups inside the panel do not inherit them; the count matches the three
    // pushes above.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    if (line == Edge::None) return;
    // The separator on the panel's side towards the centre.
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImU32 colour = ui::to_imgui_colour(separator);
    // Each line is given half a point inside the rectangle: a top bar that ends at y = 24 passes
    // 23.5 for its bottom line.
    switch (line) {
    case Edge::Top: list->AddLine(ImVec2(r.min.x, r.min.y + 0.5f), ImVec2(r.max.x, r.min.y + 0.5f), colour); break;
    case Edge::Bottom: list->AddLine(ImVec2(r.min.x, r.max.y - 0.5f), ImVec2(r.max.x, r.max.y - 0.5f), colour); break;
    case Edge::Left: list->AddLine(ImVec2(r.min.x + 0.5f, r.min.y), ImVec2(r.min.x + 0.5f, r.max.y), colour); break;
    case Edge::Right: list->AddLine(ImVec2(r.max.x - 0.5f, r.min.y), ImVec2(r.max.x - 0.5f, r.max.y), colour); break;
    case Edge::None: break;
    }
}

// The bottom panel's top edge; a drag moves the remembered height.
void bottom_resize_grip(Rect r, float& remembered) {
    // Starts at the panel's own corner, over the padding, so the grip lies on the visible edge and
    // spans the full width.
    ImGui::SetCursorScreenPos(im(r.min));
    ImGui::InvisibleButton("bottom-resize", ImVec2(std::max(r.width(), 1.0f), resize_grip));
    // The active test keeps the resize cursor while a drag runs ahead of the thin strip.
    if (ImGui::IsItemHovered() || ImGui::IsItemActive()) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    // Screen y grows downwards, so a drag up by 10 gives a delta of -10 and turns 200 into 210. No
    // limit is applied here; the caller clamps the result.
    if (ImGui::IsItemActive()) remembered -= ImGui::GetIO().MouseDelta.y;
}

// Panels drawn in the same ImGui frame get the same frame number. The texture pointer is null
// while the app holds no textures.
GlyphPass glyph_pass(const App& app) {
    return GlyphPass{app.textures.get(), static_cast<std::uint64_t>(ImGui::GetFrameCount())};
}

void show_glyph_floats(App& app, ui::Tick& frame) {
    core::Session& session = app.editor.session;
    show_glyph_window(app.glyph_window, frame, session, app.editor.number, app.glyphs, glyph_pass(app),
                      app.colour_column);
    // Without a recorded brush row there is nothing to place the bubble by, so it is left out.
    if (app.colour_column.brush_row_rect)
        show_glyph_bubble(app.glyph_bubble, *app.colour_column.brush_row_rect, session.document.font, app.glyphs,
                          glyph_pass(app));
}

// The layer panel along the bottom of the column, as high as its contents
// were in the last frame (200 before it has a height of its own, at least
// 20); its height.
float show_layer_panel_area(App& app, ui::Tick& frame, ImVec2 column_min, ImVec2 column_size) {
    constexpr float first_height = 200.0f;
    constexpr float least_height = 20.0f;
    // Storage and key both belong to the window around the child, so they are fetched before
    // BeginChild; inside it the same name would give another ID.
    ImGuiStorage* memory = ImGui::GetStateStorage();
    const ImGuiID key = ImGui::GetID("layer_panel-height");
    const float height = std::max(memory->GetFloat(key, first_height), least_height);
    ImGui::SetCursorScreenPos(ImVec2(column_min.x, column_min.y + column_size.y - height));
    ImGui::BeginChild("layer_panel", ImVec2(std::max(column_size.x, 1.0f), height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    const float top = ImGui::GetCursorPosY();
    show_layer_panel(app.layer_panel, frame, app.editor.session, app.filters, glyph_pass(app));
    // The last row moved the cursor on by the panel's own spacing, not the window's.
    const float contents = ImGui::GetCursorPosY() - layer_panel_spacing_y - top;
    ImGui::EndChild();
    const float fitted = std::max(contents, least_height);
    memory->SetFloat(key, fitted);
    // The child was drawn at the old height, so another pass is asked for at once. With 200 used
    // and 140 measured, 140 is stored and the next pass draws with it.
    if (fitted != height) frame.repaint_after(0);
    // Back to the top of the column, where the caller goes on with the grid.
    ImGui::SetCursorScreenPos(column_min);
    // The height drawn with, not the newly fitted one, so the rest of the column agrees with what
    // is on screen in this pass.
    return height;
}

// The grid at the top of the column, the glyph editor under it and the layer
// panel at the bottom; the fonts button's request, reported as the fonts Action.
std::optional<Action> show_glyph_column(App& app, ui::Tick& frame) {
    core::Session& session = app.editor.session;
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const ImVec2 column_min = ImGui::GetCursorScreenPos();
    // Drawn first although it sits lowest, because the space for the editor depends on its height.
    const float panel_height = show_layer_panel_area(app, frame, column_min, avail);
    const float free_height = avail.y - panel_height;
    // The sum is the whole column height, so the grid keeps its size when the layer panel grows or
    // shrinks. A column of 500 gives 230; below about 261 the floor of 120 holds.
    const float grid_height = std::max(0.46f * (free_height + panel_height), 120.0f);
    bool fonts_request = false;
    ImGui::BeginChild("glyph-grid", ImVec2(std::max(avail.x, 1.0f), grid_height), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    show_glyph_grid(session, app.editor.number, app.glyphs, glyph_pass(app), app.glyph_grid,
                    GridInPanel{&fonts_request});
    ImGui::EndChild();
    // What remains between the end of the grid, spacing included, and the top of the layer panel,
    // but at least 64.
    const float left = std::max(column_min.y + free_height - ImGui::GetCursorScreenPos().y, 64.0f);
    // A scroll area in which the editor may grow by what the layer panel's open section takes.
    ImGui::BeginChild("glyph-editor", ImVec2(std::max(avail.x, 1.0f), left), false, 0);
    ImGui::BeginChild("glyph-editor-body",
                      ImVec2(std::max(ImGui::GetContentRegionAvail().x, 1.0f), left + app.layer_panel.section_height),
                      false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    show_glyph_editor(app.glyph_editor, frame, session);
    ImGui::EndChild();
    ImGui::EndChild();
    if (!fonts_request) return std::nullopt;
    // While the fonts window is open this column, and the editor with it, is not shown, so a
    // stroke still under way is ended before the request goes out.
    end_glyph_editor_stroke(session);
    return Action::Fonts;
}

FramePass frame_pass(App& app) {
    FramePass pass;
    pass.textures = app.textures.get();
    pass.session_identity = app.editor.number;
    pass.zoom = app.editor.view.zoom;
    pass.onion = &onion_skin_builder();
    pass.pool = app.pool.get();
    pass.worker_texels = worker_frame_texels;
    pass.worker_render_pool = app.pool;
    // A soloed layer that went away shows every layer again.
    const core::Session& session = app.editor.session;
    // Only the pass drops a stale index; the session keeps its own value. With three layers, solo
    // 2 is passed on and solo 3 is not.
    if (session.solo && *session.solo < session.document.layers.size()) pass.solo = session.solo;
    return pass;
}

}  // namespace

BottomPanel bottom_panel(bool frames_band, float remembered, float free_height) {
    BottomPanel panel;
    panel.id = frames_band ? "timeline" : "layers";
    panel.least = frames_band ? timeline_least_height : layers_least_height;
    // Raised to the least height so that std::clamp gets bounds in order. For the timeline, a free
    // height of 800 allows up to 360, while 200 would allow only 90, so both bounds become 150.
    panel.greatest = std::max(0.45f * free_height, panel.least);
    panel.height = std::clamp(remembered, panel.least, panel.greatest);
    return panel;
}

// A window of 1000 by 700 with bars of 24 and a bottom of 150 puts the tools at x 0 to 48, the
// colours at 48 to 217, the centre at 217 to 720 and the glyphs at 720 to 1000, the last three
// from y 24 to 526.
PanelRects place_panels(ui::Size window, float top_height, float status_height, float bottom_height) {
    const float w = window.width;
    const float h = window.height;
    PanelRects p;
    p.top_bar = {{0, 0}, {w, top_height}};
    p.status_bar = {{0, h - status_height}, {w, h}};
    const float top = top_height;
    const float bottom_edge = h - status_height;
    p.tools = {{0, top}, {tools_width, bottom_edge}};
    p.bottom = {{tools_width, bottom_edge - bottom_height}, {w, bottom_edge}};
    const float above_bottom = p.bottom.min.y;
    p.colors = {{tools_width, top}, {tools_width + colors_width, above_bottom}};
    // In a narrow window the glyphs start where the colours end, so the central width falls to 0
    // but not below: at 400 wide, 120 is replaced by 217.
    p.glyphs = {{std::max(p.colors.max.x, w - glyphs_width), top}, {w, above_bottom}};
    p.central = {{p.colors.max.x, top}, {p.glyphs.min.x, above_bottom}};
    p.placement = {{p.glyphs.min.x, top}, {w, bottom_edge}};
    return p;
}

std::optional<Action> winning_action(const PanelReports& reports) {
    for (const auto& report :
         {reports.top_bar, reports.status_bar, reports.tools, reports.glyphs, reports.selection_bar})
        if (report) return report;
    // The menu request gives way to an action from any of the panels above.
    if (reports.selection_menu_request) return Action::SelectionMenu;
    return std::nullopt;
}

bool canvas_takes_input(const CanvasBlockers& b) {
    return !b.playing && !b.workshop_open && !b.reference_window_open && !b.cell_shape_popup_open;
}

LayoutResult layout_main_window(App& app, ui::Tick& frame, std::optional<std::string_view> backup_failure) {
    LayoutResult result;
    TimelineState& timeline = app.timeline;
    playback_tick(timeline, frame, app.editor.session);
    // Read before the panels run: a popup that one of them closes in this pass still blocks the
    // canvas until the next.
    const bool input = canvas_takes_input(
                           {timeline.playing.has_value(), app.workshop.open, app.view_flags.reference_panel, app.size_bar.popup_open}) &&
                       !any_window_open(app);
    PanelReports reports;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const ui::Size window{display.x, display.y};
    // Each form of the bottom panel remembers its own height. The reference stays with the form
    // laid out here, even if animate changes further down.
    float& remembered = timeline.animate ? app.panel_heights.timeline : app.panel_heights.layers;
    // The top bar is as high as its buttons; the status bar's fit the least height.
    const float top_height = std::max(bar_least_height, top_bar_button_side) + 2.0f * panel_margin_y;
    const float status_height = std::max(bar_least_height, status_button_side) + 2.0f * panel_margin_y;
    const BottomPanel bottom =
        bottom_panel(timeline.animate, remembered, window.height - top_height - status_height);
    const PanelRects panels = place_panels(window, top_height, status_height, bottom.height);
    result.panels = panels;

    // Every key shown is read from the live table in this pass.
    const ShortcutContext keys = shortcut_context();
    begin_panel("top_bar", panels.top_bar, panel_padding, panel_fill, Edge::Bottom);
    // The size bar is drawn from inside the top bar through the callback; the returned rectangle
    // tells the reference panel where to attach.
    app.reference_panel.anchor =
        show_top_bar(reports.top_bar, app.editor.session, app.view_flags.reference_panel, keys, [&] {
            show_size_bar(frame, app.editor.session, app.size_bar, app.editor.view);
        }).reference;
    ImGui::End();
    begin_panel("status_bar", panels.status_bar, panel_padding, panel_fill, Edge::Top);
    // The crop notice of the last resize by the canvas handles.
    std::optional<CropNotice> crop;
    if (const auto& c = app.editor.view.crop) crop = CropNotice{c->cropped, c->edit_count};
    // Runs before the canvas, so what the canvas changes in the view in this pass shows here in
    // the next.
    show_status_bar(reports.status_bar, app.editor.session, app.canvas, app.editor.view, app.colour_column,
                    backup_failure, shortcut_labels(keys), crop);
    ImGui::End();
    begin_panel("tools", panels.tools, panel_padding, panel_fill, Edge::Right);
    reports.tools = show_tools_panel(app.editor.session, app.tools_panel, keys, app.textures.get());
    ImGui::End();

    // The id views a string literal, so data() ends in a null as ImGui needs. The two names give
    // each form its own ImGui window state.
    begin_panel(bottom.id.data(), panels.bottom, panel_padding, panel_fill, Edge::Top);
    float wanted = bottom.height;
    bottom_resize_grip(panels.bottom, wanted);
    // With the frame columns while animate is on, else the plain layer list.
    show_timeline(frame, app.editor.session, timeline);
    ImGui::End();
    // The rectangles are already placed, so a drag takes effect in the next pass. The clamped
    // value is what is remembered.
    remembered = std::clamp(wanted, bottom.least, bottom.greatest);

    if (timeline.animate_toggled) {
        // Cleared at once, so one toggle makes one hold. Centre and pan are taken now, before the
        // next pass places the bottom panel in its other form and the canvas area changes height.
        timeline.animate_toggled = false;
        if (app.editor.view.canvas_rect)
            app.canvas.hold = ViewHold{true, app.editor.view.canvas_rect->centre(), app.editor.view.pan, 3};
    }

    begin_panel("colors", panels.colors, ImVec2(8.0f, 2.0f), panel_fill, Edge::Right);
    show_color_column(frame, app.editor.session, app.colour_column, app.glyphs, glyph_pass(app));
    ImGui::End();
    // Placed by the rectangles the colour column has just recorded.
    show_glyph_floats(app, frame);
    // The glyph grid, the glyph editor and the layer panel fill this column;
    // a filter's window covers it.
    app.filters.column_rect = panels.glyphs;
    app.fonts.area = panels.placement;
    app.big_text.area = panels.placement;
    begin_panel("glyphs", panels.glyphs, panel_padding, panel_fill, Edge::Left);
    // Only the contents are left out; the empty panel is still drawn and keeps its fill and edge.
    if (!app.fonts.open && !app.editor.session.filter_preview) reports.glyphs = show_glyph_column(app, frame);
    ImGui::End();

    begin_panel("central", panels.central, ImVec2(0, 0), std::nullopt, Edge::None,
                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    {
        // The options bar's frame: 8 points left and right, 6 above and below.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float options_height =
            show_options_bar_frame(app.editor.session, app.tool_options, app.textures.get(), panels.central.width());
        // Set outright, so that ImGui's item spacing leaves no gap between the options bar and the
        // canvas.
        ImGui::SetCursorScreenPos(ImVec2(at.x, at.y + options_height));

        // Worked out afresh in each pass: playback hides the onion skin without touching the
        // user's own switch.
        app.canvas.onion = OnionSwitches{timeline.onion && timeline.animate && !timeline.playing,
                                         timeline.onion_before, timeline.onion_after};
        if (app.textures) {
            // Playback is tested again because input was worked out before the bars and the
            // timeline ran.
            const bool canvas_input = input && !timeline.playing;
            const std::optional<CanvasRects> rects = show_canvas(frame, app.editor.session, app.editor.view,
                                                                 app.canvas, frame_pass(app), canvas_input);
            if (rects)
                reports.selection_bar = show_selection_bar(frame, app.editor.session, app.editor.view, rects->canvas,
                                                           rects->document, canvas_input);
            else
                app.editor.view.bar.shown = false;  // no bar where the drawing cannot be shown
        }
        // Read after the canvas and the selection bar have run, so a request from this pass is
        // reported in it. It is not cleared here.
        reports.selection_menu_request = app.editor.view.selection_menu_request.has_value();
    }
    ImGui::End();

    result.action = winning_action(reports);
    return result;
}

}  // namespace quillmere::app
