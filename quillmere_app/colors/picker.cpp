// The colour picker: the conversions between RGB and hue, saturation and
// value, the saturation-value square over the hue strip, and the "Hex" row.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <format>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"

namespace quillmere::app {
namespace {

// Each colour constant here takes the value of a shared style colour, so a theme change reaches
// the picker through those names.
constexpr ui::Rgba outline_colour = BORDER;
constexpr ui::Rgba black = ui::Rgba::opaque(0, 0, 0);
constexpr ui::Rgba invalid_text = DANGER;
// Used twice in hex_color_row: as the button's size and as the width held back from the text
// field. Both must stay equal or the row no longer adds up to its width.
constexpr float eyedropper_side = 22.0f;

// The hue wrapped into 0..1 and scaled to the six sectors.
struct HueSector {
    // Runs 0 to 5 after hue_sector; rgb_in_sector picks its channel order by this number.
    int sector = 0;
    // Position inside the sector, from 0 up to but not including 1.
    float f = 0;
};

// Multiplying the wrapped hue by six splits it into a whole sector and a fraction: 0.6 becomes
// 3.6, which is sector 3 with f 0.6. A hue of exactly 1 wraps to 0 and so gives the same red as
// the strip's left end.
HueSector hue_sector(float h) {
    float x = std::fmod(h, 1.0f);
    // fmod keeps the sign of its input, so -0.25 stays -0.25 and needs the added 1 to become 0.75.
    if (x < 0) x = x + 1.0f;
    x = 6.0f * x;
    // A hue just below 0 wraps to exactly 1 in floats: that is red, not the
    // far end of the last sector.
    if (x >= 6.0f) x = 0.0f;
    HueSector out;
    // The clamp keeps the sector non-negative even for a hue that is not a number; the comparisons
    // above let such a value through.
    out.sector = std::clamp(core::saturating_cast<int>(std::floor(x)), 0, 255);
    out.f = x - std::trunc(x);
    // A NaN fraction would spread into all the mixed channels, so it counts as the start of the
    // sector.
    if (std::isnan(out.f)) out.f = 0;
    return out;
}

std::uint8_t channel_byte(float c) {
    return static_cast<std::uint8_t>(std::clamp(core::saturating_round<int>(c * 255.0f), 0, 255));
}

// One channel holds v, one holds the lowest level p, and the third ramps between them, falling as
// q or rising as t. With sector 3, f 0.6, s 0.6 and v 1: p is 0.4 and q is 0.64, which gives the
// bytes 102, 163, 255.
core::Rgb rgb_in_sector(HueSector hs, float s, float v) {
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    // NaN has to go before the arithmetic, or p, q and t would all become NaN.
    if (std::isnan(s)) s = 0;
    if (std::isnan(v)) v = 0;
    const float f = hs.f;
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - s * (1.0f - f)) * v;
    float r = 0, g = 0, b = 0;
    switch (hs.sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    // Sector 5, and any larger number, so every input sets the three channels.
    default: r = v, g = p, b = q; break;
    }
    return {channel_byte(r), channel_byte(g), channel_byte(b)};
}

// Weighting both ends gives exactly a at k = 0 and exactly b at k = 1 for finite ends. The
// outermost vertices therefore land on the rectangle's edges, with no rounding gap as a + (b - a)
// * k could leave.
float lerp_edge(float a, float b, float k) { return a * (1.0f - k) + b * k; }

// The mesh into the window's draw list, on ImGui's WHITE texel.
void draw_mesh(ImDrawList* list, const ColorMesh& mesh) {
    // Textured triangles take their colour from vertex colour times texel, so a white texel shows
    // the vertex colours unchanged.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // The counts must match the writes below exactly, since the PrimWrite calls fill the reserved
    // space without checking it.
    list->PrimReserve(static_cast<int>(mesh.indices.size()), static_cast<int>(mesh.vertices.size()));
    // Read after PrimReserve, which may start a new vertex offset and reset the counter, and
    // before the vertices, because PrimWriteVtx advances it. The mesh's own indices start at 0 and
    // are shifted by this base.
    const auto base = static_cast<ImDrawIdx>(list->_VtxCurrentIdx);
    for (const MeshVertex& v : mesh.vertices)
        list->PrimWriteVtx(ImVec2(v.position.x, v.position.y), uv, ui::to_imgui_colour(v.colour));
    for (const std::uint32_t i : mesh.indices) list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

// A 1-point outline just inside the rectangle's edge.
void inner_outline(ui::Painter& painter, ui::Rect r) {
    // The inset is half the stroke width: a stroke centred on this smaller rectangle ends at the
    // real edge, so the callers' clip rectangle does not cut it.
    painter.rect({r.min + ui::Point{0.5f, 0.5f}, r.max - ui::Point{0.5f, 0.5f}}, 0, std::nullopt,
                 ui::Stroke{1.0f, outline_colour});
}

// A press or drag on the area just added: the pointer position.
std::optional<ui::Point> dragged_point(const char* id, ImVec2 size) {
    // ImGui asserts on a zero-sized invisible button, so both sides of the size must be non-zero.
    ImGui::InvisibleButton(id, size);
    // The item stays active while the button is held, even with the pointer outside it. The point
    // returned can thus lie beyond the area, and sv_at and hue_at clamp it.
    if (!ImGui::IsItemActive()) return std::nullopt;
    const ImVec2 p = ImGui::GetIO().MousePos;
    return ui::Point{p.x, p.y};
}

}  // namespace

core::Rgb rgb_from_hsv(float h, float s, float v) { return rgb_in_sector(hue_sector(h), s, v); }

// The inverse of rgb_from_hsv, up to byte rounding. Greys have no hue of their own, so current_hue
// is returned for them; otherwise dragging to grey and syncing back would throw the strip's marker
// to red. For 102, 163, 255: d is 0.6 and blue is largest, so h is about 3.6, the hue about 0.6,
// the saturation 0.6 and the value 1.
Hsv hsv_from_rgb(core::Rgb colour, float current_hue) {
    const float r = static_cast<float>(colour.red) / 255.0f;
    const float g = static_cast<float>(colour.green) / 255.0f;
    const float b = static_cast<float>(colour.blue) / 255.0f;
    const float max = std::max({r, g, b});
    const float min = std::min({r, g, b});
    const float d = max - min;
    float hue = current_hue;
    if (d != 0.0f) {
        float h = 0;
        // An exact comparison is right here, as max is a copy of one of the three channels. On a
        // tie the earlier branch wins.
        if (max == r) {
            h = std::fmod((g - b) / d, 6.0f);
            // Reds leaning to blue come out negative: 255, 0, 51 gives -0.2, which becomes 5.8 and
            // a hue of about 0.967.
            if (h < 0) h += 6.0f;
        } else if (max == g) {
            h = (b - r) / d + 2.0f;
        } else {
            h = (r - g) / d + 4.0f;
        }
        hue = h / 6.0f;
    }
    // Black would divide by zero, so its saturation is set to 0.
    const float saturation = max != 0.0f ? d / max : 0.0f;
    return {hue, saturation, max};
}

// Lower case without '#', as the text field and the swatch tooltip use it: 255, 128, 0 gives
// "ff8000", where color_hex_text gives "#FF8000".
std::string hex_digits(core::Rgb c) { return std::format("{:02x}{:02x}{:02x}", c.red, c.green, c.blue); }

std::string color_hex_text(core::Rgb c) { return std::format("#{:02X}{:02X}{:02X}", c.red, c.green, c.blue); }

// Overwrites the text field as well, which would disturb someone typing in it; apply_hex_text
// therefore updates the other fields itself and leaves the text alone.
void sync_picker_to_rgb(ColorColumnState& state, core::Rgb colour) {
    state.picker_hsv = hsv_from_rgb(colour, state.picker_hsv[0]);
    state.hex_text = hex_digits(colour);
    state.hex_invalid = false;
    state.picker_rgb = colour;
}

// Each channel depends on the product of saturation and value, which two large triangles cannot
// blend correctly. A grid of 24 by 24 cells with true colours at its corners keeps the error
// small. It has 25 * 25 = 625 vertices and 1152 triangles.
ColorMesh sv_square_mesh(ui::Rect rect, float hue) {
    const HueSector hs = hue_sector(hue);
    ColorMesh mesh;
    mesh.vertices.reserve(625);
    mesh.indices.reserve(1152 * 3);
    for (int j = 0; j <= 24; ++j) {
        for (int k = 0; k <= 24; ++k) {
            const float kx = static_cast<float>(k) / 24.0f;
            const float jy = static_cast<float>(j) / 24.0f;
            const ui::Point at{lerp_edge(rect.min.x, rect.max.x, kx), lerp_edge(rect.min.y, rect.max.y, jy)};
            // Value falls as y grows, so the top row has v = 1 and the bottom row is black.
            mesh.vertices.push_back({at, ui::Rgba::opaque(rgb_in_sector(hs, kx, 1.0f - jy))});
        }
    }
    for (std::uint32_t j = 0; j < 24; ++j) {
        for (std::uint32_t k = 0; k < 24; ++k) {
            // Relies on the vertices being stored row by row, 25 to a row. For j = 1, k = 2, e is
            // 27 and the triangles are 27, 28, 52 and 28, 52, 53.
            const std::uint32_t e = 25 * j + k;
            mesh.indices.insert(mesh.indices.end(), {e, e + 1, e + 25, e + 1, e + 25, e + 26});
        }
    }
    return mesh;
}

// Seven stops are enough: between two multiples of a sixth only one channel changes, and it does
// so linearly, so the blend between vertices matches the real hues. The last stop, k = 1, wraps to
// red like the first.
ColorMesh hue_strip_mesh(ui::Rect rect) {
    ColorMesh mesh;
    for (int i = 0; i <= 6; ++i) {
        const float k = static_cast<float>(i) / 6.0f;
        const ui::Rgba colour = ui::Rgba::opaque(rgb_from_hsv(k, 1.0f, 1.0f));
        const float x = lerp_edge(rect.min.x, rect.max.x, k);
        mesh.vertices.push_back({{x, rect.min.y}, colour});
        mesh.vertices.push_back({{x, rect.max.y}, colour});
    }
    for (std::uint32_t i = 0; i < 6; ++i)
        mesh.indices.insert(mesh.indices.end(), {2 * i, 2 * i + 1, 2 * i + 2, 2 * i + 1, 2 * i + 2, 2 * i + 3});
    return mesh;
}

// In a square 200 wide and 100 high at the origin, the point 50, 25 gives s = 0.25 and v = 0.75.
// Points outside clamp to the nearest edge, and 0 / 0 in a square without size counts as 0.
std::pair<float, float> sv_at(ui::Rect square, ui::Point p) {
    float s = (p.x - square.min.x) / (square.max.x - square.min.x);
    float v = 1.0f - (p.y - square.min.y) / (square.max.y - square.min.y);
    if (std::isnan(s)) s = 0;
    if (std::isnan(v)) v = 0;
    return {std::clamp(s, 0.0f, 1.0f), std::clamp(v, 0.0f, 1.0f)};
}

// The right end gives 1 and is not wrapped to 0, so the marker stays under the pointer there
// instead of jumping to the left end.
float hue_at(ui::Rect strip, ui::Point p) {
    const float h = (p.x - strip.min.x) / (strip.max.x - strip.min.x);
    return std::isnan(h) ? 0.0f : std::clamp(h, 0.0f, 1.0f);
}

// Changes hsv in place and returns true on each frame in which either area is held, even if the
// pointer did not move. Nothing else is updated here: the hex text and the chosen colour are left
// to the caller.
bool show_color_picker(ui::Tick& frame, Hsv& hsv) {
    bool touched = false;
    // Keeps the invisible buttons from getting a zero or negative width in a very narrow layout.
    const float width = std::max(ImGui::CalcItemWidth(), 1.0f);

    // The square first, painted before the strip moves the hue.
    std::optional<ui::Point> at = dragged_point("saturation-value", ImVec2(width, sv_square_height));
    // Has to follow the button directly, while it is still the last item.
    const ui::Rect square = ui::last_item_rect();
    // Applied before painting, so the marker is drawn under the pointer in the same frame.
    if (at) {
        const auto [s, v] = sv_at(square, *at);
        hsv[1] = s;
        hsv[2] = v;
        touched = true;
    }
    if (ui::item_pointer_hovered()) frame.output.cursor = ui::Cursor::Crosshair;
    if (ImGui::IsItemVisible()) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The marker's rings reach past the square when it sits near an edge; the clip cuts them
        // there. Passing true keeps the window's own clipping in force too.
        list->PushClipRect(ImVec2(square.min.x, square.min.y), ImVec2(square.max.x, square.max.y), true);
        draw_mesh(list, sv_square_mesh(square, hsv[0]));
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        inner_outline(painter, square);
        // The inverse of sv_at: s = 0.25 and v = 0.75 in a 200 by 100 square at the origin give
        // 50, 25 again.
        const ui::Point marker{square.min.x + hsv[1] * square.width(), square.max.y - hsv[2] * square.height()};
        // A black ring around a white one, so that one of them stands out on both light and dark
        // colours.
        painter.circle(marker, 6.0f, std::nullopt, ui::Stroke{1.0f, black});
        painter.circle(marker, 5.0f, std::nullopt, ui::Stroke{1.5f, WHITE});
        list->PopClipRect();
    }

    at = dragged_point("hue", ImVec2(width, hue_strip_height));
    const ui::Rect strip = ui::last_item_rect();
    if (at) {
        hsv[0] = hue_at(strip, *at);
        touched = true;
    }
    if (ui::item_pointer_hovered()) frame.output.cursor = ui::Cursor::Crosshair;
    if (ImGui::IsItemVisible()) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        list->PushClipRect(ImVec2(strip.min.x, strip.min.y), ImVec2(strip.max.x, strip.max.y), true);
        draw_mesh(list, hue_strip_mesh(strip));
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        inner_outline(painter, strip);
        const float x = strip.min.x + hsv[0] * strip.width();
        // The wider black line goes first; the white one on top leaves 1 point of black on each
        // side.
        painter.line({x, strip.min.y}, {x, strip.max.y}, ui::Stroke{3.5f, black});
        painter.line({x, strip.min.y}, {x, strip.max.y}, ui::Stroke{1.5f, WHITE});
        list->PopClipRect();
    }
    return touched;
}

// Accepts surrounding blanks and one leading '#'. Text that does not parse only sets the invalid
// flag, so the last good colour stays in the picker and the palette while someone is still typing.
void apply_hex_text(ColorColumnState& state, core::Session& session) {
    std::string_view t = state.hex_text;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!t.empty() && blank(t.front())) t.remove_prefix(1);
    while (!t.empty() && blank(t.back())) t.remove_suffix(1);
    if (!t.empty() && t.front() == '#') t.remove_prefix(1);
    const std::optional<core::Rgb> colour = core::parse_hex_color(t);
    if (!colour) {
        state.hex_invalid = true;
        return;
    }
    // Passing the old hue keeps the strip in place when the typed colour is a grey.
    state.picker_hsv = hsv_from_rgb(*colour, state.picker_hsv[0]);
    state.hex_invalid = false;
    state.picker_rgb = *colour;
    state.last_chosen = *colour;
    // During a swatch edit the colour goes live into the edited entry, and the brush slot is left
    // as it was.
    if (session.pending_palette_edit) {
        set_edited_entry(session, *colour);
        return;
    }
    core::pick_palette_color(session, static_cast<core::ColourSlot>(state.active_slot), *colour);
}

// The field takes what the label and the optional eyedropper leave. With a row of 200, a label of
// 25 and a spacing of 8, it gets 200 - 33 - 30 = 137.
void hex_color_row(ColorColumnState& state, core::Session& session) {
    const float row_width = ImGui::CalcItemWidth();
    const std::string label = text::current_text(text::TextIdKind::Hex);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label.c_str());
    ImGui::SameLine();
    // An unset callback counts as no screen picking; the first test keeps it from being called.
    const bool pick_available = state.pick_available && state.pick_available();
    const float reserved = pick_available ? spacing + eyedropper_side : 0.0f;
    const float label_width = ImGui::CalcTextSize(label.c_str()).x + spacing;
    ImGui::SetNextItemWidth(std::max(row_width - label_width - reserved, 1.0f));
    if (state.hex_invalid) ImGui::PushStyleColor(ImGuiCol_Text, ui::to_imgui_colour(invalid_text));
    const bool changed = ImGui::InputText("##hex", &state.hex_text);
    if (state.hex_invalid) ImGui::PopStyleColor();
    // Must come after the pop: it can change hex_invalid, and the push and the pop must see the
    // same value to stay balanced.
    if (changed) apply_hex_text(state, session);
    if (!pick_available) return;
    ImGui::SameLine();
    const bool running = state.pick_channel.has_value();
    // A click only raises a flag in the state; the pick is not started from inside this row.
    if (action_icon_button(Icon::Eyedropper, eyedropper_side, eyedropper_button_text(), running, !running))
        state.pick_requested = true;
}

ActionButtonText eyedropper_button_text() {
    const ShortcutContext keys = shortcut_context();
    return {action_name(Action::ScreenPicker), action_tooltip(keys, Action::ScreenPicker)};
}

}  // namespace quillmere::app
