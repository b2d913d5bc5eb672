/*
 * Lays out, draws and senses the paint-channel, fill-reach, filled and mirror controls of the
 * options bar, in immediate mode: a pass measures the texts, places an item, senses it, paints
 * over its rectangle and applies a click to the session. The width functions repeat the arithmetic
 * of the drawing functions, so a change of spacing in one has to be made in the other. Drawing and
 * sensing are kept apart: sense() makes an ImGui item without looks, and the painter then fills
 * the rectangle it reports. The state rules sit in small functions without ImGui calls, which the
 * drawing code calls.
 */
#include "quillmere_app/main_window/options_bar/writes.hpp"

#include <imgui.h>

#include <algorithm>

#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/row.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/ui/imgui_painter.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_core/session/canvas.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

using text::TextIdKind;

// The horizontal gap between neighbouring items, read from the live style so that widths and
// positions follow the same value.
float spacing() { return ImGui::GetStyle().ItemSpacing.x; }

// Returns a reference into the session, so that flip_write_channel can assign through it. The line
// after the switch is reached only by a value that was cast from outside the enum.
bool& channel(core::Session& s, WriteChannel c) {
    switch (c) {
    case WriteChannel::Glyph: return s.write_glyph;
    case WriteChannel::Colour: return s.write_colour;
    case WriteChannel::Background: return s.write_background;
    }
    text::fail("a paint channel is one of three");
}

// Places the next item at x, centred vertically in the area.
void place(ui::Rect area, float x, float height) {
    // For an area from y 100 to 140 and an item 30 high, y becomes 100 + (40 - 30) / 2 = 105. An
    // item taller than the area sticks out equally above and below.
    ImGui::SetCursorScreenPos(ImVec2(x, area.min.y + (area.height() - height) * 0.5f));
}

// Makes the item that the callers paint over, at the cursor they have set. The id goes on the
// ImGui stack because the button itself has the same "##toggle" name everywhere; two controls with
// the same id in one window would clash.
ButtonResponse sense(std::string_view id, ImVec2 size, bool enabled) {
    ButtonResponse r;
    ImGui::PushID(id.data(), id.data() + id.size());
    // A disabled control still takes its space through Dummy, so the layout and the hover test
    // keep working while clicked stays false. Dummy has no ImGui id, so pressed is false as well.
    if (enabled) r.clicked = ImGui::InvisibleButton("##toggle", size);
    else ImGui::Dummy(size);
    r.hovered = ui::item_pointer_hovered();
    r.pressed = ImGui::IsItemActive();
    r.rect = ui::last_item_rect();
    ImGui::PopID();
    return r;
}

// Dummy reserves the text's space as an item, and the text is then painted at that item's corner.
// Painted text gets no fading from ImGui's widgets, so the style alpha is multiplied in by hand.
void label_at(ui::Rect area, float x, std::string_view text, ui::Rgba colour) {
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    place(area, x, size.y);
    ImGui::Dummy(size);
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    painter.text(ui::last_item_rect().min, text, ui::linear_multiply(colour, ImGui::GetStyle().Alpha));
}

// Radio marks one choice out of several, and Check an independent on or off; the kind changes the
// drawing alone, not the sensing.
enum class MarkKind { Radio, Check };

// A radio button or a check box: a 14-point mark, 4 points, the label.
bool mark_control(ui::Rect area, float x, std::string_view label, MarkKind kind, bool selected) {
    // The clickable item covers mark, gap and label together. A label 40 wide gives 14 + 4 + 40 =
    // 58 points, the same sum that fill_reach_width_for uses for a choice.
    const ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    const float height = std::max(check_icon_width, text.y);
    place(area, x, height);
    const ButtonResponse r = sense(label, ImVec2(check_icon_width + check_icon_spacing + text.x, height),
                                   region_enabled());
    // Outside the clip rectangle nothing is painted, but the click result is still passed on.
    if (!ImGui::IsItemVisible()) return r.clicked;
    const float alpha = ImGui::GetStyle().Alpha;
    auto ink = [&](ui::Rgba c) { return ui::linear_multiply(c, alpha); };
    ui::DrawListPainter painter = ui::DrawListPainter::for_window();
    const float mid = r.rect.min.y + height * 0.5f;
    const ui::Point centre{r.rect.min.x + check_icon_width * 0.5f, mid};
    // The border turns to the accent colour only when the control can be clicked; hovering a
    // disabled one leaves it plain.
    const ui::Stroke border{1.0f, ink(r.hovered && region_enabled() ? ACCENT : BORDER)};
    if (kind == MarkKind::Radio) {
        // The radius is 14 / 2 - 0.5 = 6.5, which leaves half a point free on each side of the
        // 14-point column for the border. The check box below uses the same 6.5.
        painter.circle(centre, check_icon_width * 0.5f - 0.5f, ink(WIDGET_FILL), border);
        if (selected) painter.circle(centre, 3.5f, ink(TEXT), std::nullopt);
    } else {
        const ui::Rect box{{centre.x - 6.5f, mid - 6.5f}, {centre.x + 6.5f, mid + 6.5f}};
        painter.rect(box, 2.0f, ink(WIDGET_FILL), border);
        if (selected) {
            const std::array<ui::Point, 3> tick{ui::Point{centre.x - 4.0f, mid}, ui::Point{centre.x - 1.0f, mid + 3.0f},
                                                ui::Point{centre.x + 4.0f, mid - 3.5f}};
            painter.path(tick, false, std::nullopt, ui::Stroke{1.5f, ink(TEXT)});
        }
    }
    painter.text({r.rect.min.x + check_icon_width + check_icon_spacing, mid - text.y * 0.5f}, label, ink(TEXT));
    return r.clicked;
}

}  // namespace

bool write_channel_on(const core::Session& session, WriteChannel c) {
    switch (c) {
    case WriteChannel::Glyph: return session.write_glyph;
    case WriteChannel::Colour: return session.write_colour;
    case WriteChannel::Background: return session.write_background;
    }
    text::fail("a paint channel is one of three");
}

// Works out the result on a copy first, so a refused flip leaves the session and its notice
// untouched. With only the glyph channel on, flipping it would give three times false, and the
// function returns false; flipping colour instead leaves glyph and colour on.
bool flip_write_channel(core::Session& session, WriteChannel c) {
    // The order here has to match the numbers of WriteChannel, since the channel is used as the
    // index.
    std::array<bool, 3> next{session.write_glyph, session.write_colour, session.write_background};
    next[static_cast<std::size_t>(c)] = !next[static_cast<std::size_t>(c)];
    if (!next[0] && !next[1] && !next[2]) return false;
    channel(session, c) = next[static_cast<std::size_t>(c)];
    session.erase_notice.reset();
    return true;
}

// All three buttons share the width of the widest label. Labels of 30, 28 and 44 with a padding of
// 4 give 44 + 8 = 52.
float writes_button_width(const std::array<float, 3>& label_widths, float padding_x) {
    return *std::max_element(label_widths.begin(), label_widths.end()) + 2.0f * padding_x;
}

// With buttons of 52, a "Writes" text of 40 and a spacing of 8 the section takes 156 + 48 + 6 =
// 210 points, which is where writes_options ends its third button.
float writes_width_for(const std::array<float, 3>& label_widths, float writes_label, float s, float padding_x) {
    return writes_button_width(label_widths, padding_x) * 3.0f + (writes_label + s) + 2.0f * writes_button_gap;
}

float writes_width() {
    const std::array<std::string, 3> labels = writes_labels();
    const std::array<float, 3> widths{text_width(labels[0]), text_width(labels[1]), text_width(labels[2])};
    return writes_width_for(widths, text_width(text::current_text(TextIdKind::Writes)), spacing(),
                            ImGui::GetStyle().FramePadding.x);
}

// With a label of 20, choices of 30, 18 and 40 and a spacing of 8 this gives 20 + 56 + 44 + 66 =
// 186. fill_reach_options advances x by the same steps.
float fill_reach_width_for(float fill_label, const std::array<float, 3>& choice_labels, float s) {
    float w = fill_label;
    for (float label : choice_labels) w += s + check_icon_width + check_icon_spacing + label;
    return w;
}

float fill_reach_width() {
    return fill_reach_width_for(text_width(text::current_text(TextIdKind::Fill)),
                                {text_width(text::current_text(TextIdKind::Local)), text_width(text::current_text(TextIdKind::All)),
                                 text_width(text::current_text(TextIdKind::Frames))},
                                spacing());
}

bool frames_active(const core::Session& session, bool fill_on_button) {
    return session.fill_everywhere && fill_on_button;
}

// With Fill on a button but the reach local, the box is inactive and no note appears.
bool frames_shows_note(bool section_enabled, bool frames_is_active, bool fill_on_button) {
    return section_enabled && !frames_is_active && !fill_on_button;
}

// The centre of n cells is n half cells from the edge: 80 columns give 80, which is cell position
// 40. An axis that is on is cleared wherever it stands, so toggling twice does not bring an
// off-centre axis back.
std::optional<std::uint32_t> toggled_axis(std::optional<std::uint32_t> axis, std::uint32_t cells) {
    if (axis) return std::nullopt;
    return cells;
}

// set_mirror_axes takes both axes at once, so the other one is handed back as it is.
bool toggle_mirror_left_right(core::Session& session) {
    const core::Document& d = session.document;
    return core::set_mirror_axes(session, toggled_axis(d.mirror_x, d.width), d.mirror_y);
}

bool toggle_mirror_top_bottom(core::Session& session) {
    const core::Document& d = session.document;
    return core::set_mirror_axes(session, d.mirror_x, toggled_axis(d.mirror_y, d.height));
}

void paint_toggle_box(ui::Painter& painter, ui::Rect rect, const ChipLook& look) { paint_chip_box(painter, rect, look); }

void writes_options(core::Session& session, ui::Rect area) {
    const std::array<std::string, 3> labels = writes_labels();
    const std::array<float, 3> widths{text_width(labels[0]), text_width(labels[1]), text_width(labels[2])};
    const float b = writes_button_width(widths, ImGui::GetStyle().FramePadding.x);
    const float height = option_row_height();
    const std::string writes = text::current_text(TextIdKind::Writes);
    label_at(area, area.min.x, writes, TEXT);
    float x = area.min.x + text_width(writes) + spacing();
    static constexpr std::array<TextIdKind, 3> names{TextIdKind::WritesGlyph, TextIdKind::WritesColor,
                                                     TextIdKind::WritesBackground};
    static constexpr std::array<TextIdKind, 3> tips{TextIdKind::WritesGlyphHint, TextIdKind::WritesColorHint,
                                                    TextIdKind::WritesBackgroundHint};
    for (std::size_t i = 0; i < 3; ++i) {
        // The loop index is at once the channel and the place in labels, names and tips, so those
        // arrays must keep the enum's order.
        const auto c = static_cast<WriteChannel>(i);
        const bool on = write_channel_on(session, c);
        place(area, x, height);
        // Named for accessibility by its long name; ImGui 1.86 keeps it as the identity.
        const ButtonResponse r = sense(text::current_text(names[i]), ImVec2(b, height), true);
        if (ImGui::IsItemVisible()) {
            ui::DrawListPainter painter = ui::DrawListPainter::for_window();
            const ChipLook look = chip_look_now(on);
            paint_toggle_box(painter, r.rect, look);
            const ui::Point size = painter.text_size(labels[i]);
            painter.text(r.rect.centre() - size * 0.5f, labels[i], look.ink);
        }
        // Painting adds no ImGui item, so the button just sensed is still the last item when the
        // tooltip is asked for.
        ui::hover_tooltip(text::current_text(tips[i]));
        // The click is applied after this button was painted, so its new look shows in the next
        // pass.
        if (r.clicked) flip_write_channel(session, c);
        x += b + writes_button_gap;
    }
}

void fill_reach_options(core::Session& session, ui::Rect area, bool fill_on_button, TextIdKind frames_note) {
    const bool section_enabled = region_enabled();
    const std::string fill = text::current_text(TextIdKind::Fill);
    label_at(area, area.min.x, fill, TEXT);
    float x = area.min.x + text_width(fill) + spacing();
    const std::string local = text::current_text(TextIdKind::Local);
    // Reported to accessibility as "Touching cells", "Everywhere" and "All frames".
    if (mark_control(area, x, local, MarkKind::Radio, !session.fill_everywhere)) session.fill_everywhere = false;
    x += check_icon_width + check_icon_spacing + text_width(local) + spacing();
    const std::string all = text::current_text(TextIdKind::All);
    if (mark_control(area, x, all, MarkKind::Radio, session.fill_everywhere)) session.fill_everywhere = true;
    x += check_icon_width + check_icon_spacing + text_width(all) + spacing();
    // Read after both radio buttons, so a click on All already enables the Frames box in this
    // pass.
    const bool active = frames_active(session, fill_on_button);
    // Being inactive only blocks clicks: fill_all_frames keeps its value, and the tick goes on
    // showing it.
    ImGui::BeginDisabled(!active);
    if (mark_control(area, x, text::current_text(TextIdKind::Frames), MarkKind::Check, session.fill_all_frames))
        session.fill_all_frames = !session.fill_all_frames;
    ImGui::EndDisabled();
    if (frames_shows_note(section_enabled, active, fill_on_button)) ui::hover_tooltip(text::current_text(frames_note));
}

// Draws at the current cursor, so the caller has to call place() first. The name doubles as the
// ImGui id, which keeps the two mirror toggles apart.
ButtonResponse option_toggle(Icon icon, std::string_view name, std::string_view tooltip, bool selected) {
    const bool enabled = region_enabled();
    const ButtonResponse r = sense(name, ImVec2(option_toggle_side, option_toggle_side), enabled);
    if (ImGui::IsItemVisible()) {
        ui::DrawListPainter painter = ui::DrawListPainter::for_window();
        const ChipLook look = chip_look_now(selected);
        paint_toggle_box(painter, r.rect, look);
        paint_icon(painter, r.rect, icon, look.ink);
    }
    if (enabled) {
        ui::hover_tooltip(tooltip);
        if (r.hovered) ui::pointing_hand();
    }
    return r;
}

void filled_option(core::Session& session, ui::Rect area) {
    place(area, area.min.x, option_toggle_side);
    const ButtonResponse r = option_toggle(Icon::FilledRect, text::current_text(TextIdKind::Filled),
                                           text::current_text(TextIdKind::FilledHint), session.shape_filled);
    if (r.clicked) session.shape_filled = !session.shape_filled;
    // option_toggle shows its own tooltip only while enabled, so this one takes over in a disabled
    // section and the two do not meet.
    if (!region_enabled()) ui::hover_tooltip(text::current_text(TextIdKind::ChooseToolForFilled));
}

void mirror_options(core::Session& session, ui::Rect area) {
    const std::string lr = text::current_text(TextIdKind::MirrorLeftRight);
    const std::string tb = text::current_text(TextIdKind::MirrorTopBottom);
    place(area, area.min.x, option_toggle_side);
    const bool lr_clicked =
        option_toggle(Icon::MirrorH, lr, hint_text(lr, text::current_text(TextIdKind::PaintsMirrorAcrossVertical), std::nullopt),
                      session.document.mirror_x.has_value())
            .clicked;
    place(area, area.min.x + option_toggle_side + mirror_gap, option_toggle_side);
    const bool tb_clicked = option_toggle(Icon::MirrorV, tb,
                                          hint_text(tb, text::current_text(TextIdKind::PaintsMirrorAcrossHorizontal),
                                                    std::nullopt),
                                          session.document.mirror_y.has_value())
                                .clicked;
    // Both clicks are applied after both toggles were drawn, so the two show the same state of the
    // document within a pass.
    if (lr_clicked) toggle_mirror_left_right(session);
    if (tb_clicked) toggle_mirror_top_bottom(session);
}

}  // namespace quillmere::app
