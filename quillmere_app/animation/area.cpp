/*
 * Wraps Dear ImGui calls into pointer areas, context menus, clipping and repaint requests. An
 * area's id is hashed from the current window's id stack, and its clipped rectangle is registered
 * as an ImGui item, so these calls belong inside an open window. What must outlive a frame sits in
 * ImGui storage: a drag flag for each area, and a repaint flag in the root window. A context menu
 * reacts to the last item submitted, so it has to follow directly after its area is sensed.
 */
#include "quillmere_app/animation/area.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace quillmere::app {
namespace {

// Whether the drag of the area has begun, kept while its button is held.
ImGuiID drag_key(ImGuiID id) { return ImHashStr("drag-begun", 0, id); }

// Uses the greatest distance since the press, so a pointer that wanders off and returns still
// counts as dragged. Both sides are squared, which spares a square root.
bool dragged_past_threshold() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.MouseDragMaxDistanceSqr[0] >= io.MouseDragThreshold * io.MouseDragThreshold;
}

}  // namespace

// Each number is hashed with the id so far as its seed, so the order of the numbers matters: {1,
// 2} and {2, 1} name different areas.
std::uint32_t area_id(std::string_view name, std::initializer_list<std::uint64_t> numbers) {
    ImGuiID id = ImGui::GetID(name.data(), name.data() + name.size());
    for (std::uint64_t n : numbers) id = ImHashData(&n, sizeof n, id);
    return id;
}

// The negated comparisons make a rectangle with a NaN coordinate count as empty too.
bool is_empty(ui::Rect r) { return !(r.max.x > r.min.x) || !(r.max.y > r.min.y); }

AreaResponse sense_area(std::uint32_t id, ui::Rect rect, ui::Rect clip, bool drags) {
    AreaResponse r;
    r.rect = intersect(rect, clip);
    if (is_empty(r.rect)) return r;
    r.shown = true;
    const ImRect bb(ImVec2(r.rect.min.x, r.rect.min.y), ImVec2(r.rect.max.x, r.rect.max.y));
    if (!ImGui::ItemAdd(bb, id)) return r;
    bool hovered = false;
    bool held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    r.hovered = hovered;
    r.held = held;
    const ImGuiIO& io = ImGui::GetIO();
    r.press = {io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
    // The release that ends a drag is no click.
    r.clicked = pressed && (!held && (!dragged_past_threshold() || !drags));
    r.secondary = hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    r.double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID key = drag_key(id);
    // Clearing the flag whenever the button is not held lets the next press report a new drag;
    // while it is set, drag_started stays false for the rest of the hold.
    if (!held) {
        storage->SetBool(key, false);
    } else if (drags && ImGui::IsMouseDragging(ImGuiMouseButton_Left) && !storage->GetBool(key)) {
        storage->SetBool(key, true);
        r.drag_started = true;
    }
    return r;
}

bool begin_area_menu(std::uint32_t id) {
    if (ImGui::IsMouseReleased(ImGuiMouseButton_Right) && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByPopup))
        ImGui::OpenPopupEx(id, ImGuiPopupFlags_MouseButtonRight);
    return ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                       ImGuiWindowFlags_NoSavedSettings);
}

void end_area_menu() { ImGui::EndPopup(); }

bool pointer_position(ui::Point& out) {
    const ImVec2 p = ImGui::GetIO().MousePos;
    if (!ImGui::IsMousePosValid(&p)) return false;
    out = {p.x, p.y};
    return true;
}

bool primary_released() { return ImGui::IsMouseReleased(ImGuiMouseButton_Left); }

bool any_button_released() {
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
        if (ImGui::IsMouseReleased(b)) return true;
    return false;
}

bool shift_held() { return ImGui::GetIO().KeyShift; }
bool command_held() {
    const ImGuiIO& io = ImGui::GetIO();
    return io.ConfigMacOSXBehaviors ? io.KeySuper : io.KeyCtrl;
}
bool alt_held() { return ImGui::GetIO().KeyAlt; }

namespace {
// The root window's storage is shared by its child windows, so a request made inside a scrolling
// child is found from the panel around it.
ImGuiStorage* panel_memory() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    return &window->RootWindow->StateStorage;
}
ImGuiID repaint_key() { return ImHashStr("timeline-repaint"); }
}  // namespace

void repaint_now() { panel_memory()->SetBool(repaint_key(), true); }

bool take_repaint_request() {
    ImGuiStorage* memory = panel_memory();
    const bool asked = memory->GetBool(repaint_key());
    memory->SetBool(repaint_key(), false);
    return asked;
}

// Insetting the path by half the width keeps a centred stroke inside: width 2 on a side from 0 to
// 10 gives a path from 1 to 9. The radius shrinks by the same half.
void stroke_inside(ui::Painter& painter, ui::Rect rect, float radius, float width, ui::Rgba colour) {
    const float h = width * 0.5f;
    const ui::Rect path{{rect.min.x + h, rect.min.y + h}, {rect.max.x - h, rect.max.y - h}};
    if (is_empty(path)) return;
    painter.rect(path, std::max(radius - h, 0.0f), std::nullopt, ui::Stroke{width, colour});
}

ClipScope::ClipScope(ui::Rect rect) {
    ImGui::GetWindowDrawList()->PushClipRect(ImVec2(rect.min.x, rect.min.y), ImVec2(rect.max.x, rect.max.y), true);
}

ClipScope::~ClipScope() { ImGui::GetWindowDrawList()->PopClipRect(); }

void grabbing_cursor() { ImGui::SetMouseCursor(ImGuiMouseCursor_Hand); }
void resize_horizontal_cursor() { ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW); }

}  // namespace quillmere::app
