// The preferences record applied to the App at start, and gathered back
// from it every frame.
#include <algorithm>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/workshop/source.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/turn.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

// Decodes UTF-8 one character at a time, leaving out what cannot be decoded. The loop has no step
// of its own: it relies on the decoder moving pos past a good character, and on the else branch
// skipping one byte after a bad one, without which it would not end.
std::u32string chars_of(std::string_view utf8) {
    std::u32string out;
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (auto c = text::decode_utf8_at(utf8, pos)) out.push_back(*c);
        else ++pos;
    }
    return out;
}

// Stands for "no glyph chosen" in the Session's big_pixel_glyph, which is a plain number and not
// an optional. It lies above 0x10FFFF, the last code point, so no character can be mistaken for
// it.
constexpr std::uint32_t no_ink = 0xFFFF'FFFF;

}  // namespace

// Takes the App by value, changes that copy and returns it, so the caller must keep the result.
// The Session must already have its document and font, since the box style is tested against them.
// Numbers are limited here again, so a record that did not come from read_preferences is held to
// the same ranges where a limit is given.
App apply_preferences(App app, const Preferences& p, std::optional<PreferencesStore> store) {
    app.canvas.grid = p.grid;
    app.canvas.transparency = p.transparency;
    app.timeline.onion = p.onion;
    // A record asking for 9 frames gets 5, the same upper limit that read_preferences sets.
    app.timeline.onion_before = std::min<std::uint8_t>(p.onion_before, 5);
    app.timeline.onion_after = std::min<std::uint8_t>(p.onion_after, 5);
    app.timeline.looping = p.looping;
    app.timeline.fps_durations = p.duration_unit == 1;
    app.panel_heights = PanelHeights{p.timeline_height, p.layers_height};
    app.export_choices = ExportChoices{p.export_format, p.export_scale, p.export_loop};
    if (p.last_dir) app.services->set_stored_text(*p.last_dir);

    core::Session& session = app.editor.session;
    core::ToolSettings tools;
    // Seven tools, 0 to 6, can be chosen for the right button; any other number keeps the tool the
    // Session already has.
    tools.right_click_tool = p.right_tool <= 6 ? p.right_tool : static_cast<std::uint8_t>(session.right_click_tool);
    // gather_preferences does not save these six switches. They are copied from the Session
    // because set_tool_options is handed a whole ToolSettings, and a field left out here would go
    // in with its default instead of the present value.
    tools.write_glyph = session.write_glyph;
    tools.write_colour = session.write_colour;
    tools.write_background = session.write_background;
    tools.shape_filled = session.shape_filled;
    tools.fill_everywhere = session.fill_everywhere;
    tools.fill_all_frames = session.fill_all_frames;
    tools.pencil_tip = p.pencil_brush;
    tools.eraser_tip = p.eraser_brush;
    tools.thickness = std::clamp<std::uint8_t>(p.shape_thickness, 1, 20);
    // A style the font in use cannot draw keeps the Session's own.
    const auto style = static_cast<core::BoxStyle>(p.box_style);
    // The range test must stay first: it stops the font from being asked about a style number that
    // core::BoxStyle does not have.
    const bool drawable = p.box_style < core::box_style_count && core::missing_box_characters(style, *session.document.font).empty();
    tools.box_style = drawable ? p.box_style : static_cast<std::uint8_t>(session.box_style);
    tools.box_shape = p.rect_shape == 1;
    tools.gradient_shape = p.gradient_shape;
    tools.dither = std::min<std::uint8_t>(p.gradient_dither, 100);
    // The cut is made on characters, before the change to UTF-8, so it cannot split a character of
    // several bytes.
    tools.gradient_ramp = text::utf8_of(std::u32string_view(p.gradient_chars).substr(0, core::max_gradient_ramp));
    tools.text_mode = p.text_shape;
    tools.big_pixel_glyph = p.pixel_ink ? static_cast<std::uint32_t>(*p.pixel_ink) : no_ink;
    core::set_tool_options(session, std::move(tools));

    // Font 0 stays chosen when the saved name matches none of the known stems.
    app.big_text.font_index = 0;
    for (std::size_t i = 0; i < big_font_stems.size(); ++i) {
        if (big_font_stems[i] == p.big_font) {
            app.big_text.font_index = i;
            break;
        }
    }
    app.convert_settings = p.convert;
    app.filters.remembered = p.filters;
    app.language_code = p.language;
    // The shortcuts are not kept in the App: they are installed here, and gather_preferences asks
    // for them again through customized_shortcuts.
    install_shortcuts(p.shortcuts);
    app.preferences_saver.store = std::move(store);
    app.preferences_saver.pending = false;
    // The record just applied becomes the saved copy, from which gather_preferences takes the
    // panel heights while the window is minimised.
    app.preferences_saver.saved = p;
    return app;
}

// Builds a fresh record from the live state and leaves the App unchanged. A setting added to the
// preferences needs a line both here and in apply_preferences, or it is lost on one of the two
// ways.
Preferences gather_preferences(const App& app, bool minimised) {
    const Preferences& copy = app.preferences_saver.saved;
    const core::Session& s = app.editor.session;
    Preferences p;
    p.window = app.saved_window;
    p.grid = app.canvas.grid;
    p.transparency = app.canvas.transparency;
    p.onion = app.timeline.onion;
    p.onion_before = app.timeline.onion_before;
    p.onion_after = app.timeline.onion_after;
    p.looping = app.timeline.looping;
    p.duration_unit = duration_unit_byte(app.timeline);
    // A minimised window has no useful panel heights of its own, so the last saved ones are
    // carried over.
    p.timeline_height = minimised ? copy.timeline_height : app.panel_heights.timeline;
    p.layers_height = minimised ? copy.layers_height : app.panel_heights.layers;
    p.right_tool = static_cast<std::uint8_t>(s.right_click_tool);
    p.pencil_brush = s.pencil_tip;
    p.eraser_brush = s.eraser_tip;
    p.rect_shape = s.box_shape ? 1 : 0;
    p.box_style = static_cast<std::uint8_t>(s.box_style);
    p.shape_thickness = s.thickness;
    p.gradient_shape = s.gradient_shape;
    p.gradient_dither = s.dither;
    p.gradient_chars = chars_of(s.gradient_ramp);
    p.text_shape = static_cast<std::uint8_t>(s.text_mode);
    if (s.big_pixel_glyph != no_ink) p.pixel_ink = static_cast<char32_t>(s.big_pixel_glyph);
    // An index past the end is taken as the last font, so the lookup stays inside the table. The
    // table must not be empty, as size() - 1 would then wrap round.
    p.big_font = std::string(big_font_stems[std::min<std::size_t>(app.big_text.font_index, big_font_stems.size() - 1)]);
    p.last_dir = app.services->stored_text();
    p.export_format = app.export_choices.format;
    p.export_scale = app.export_choices.scale;
    p.export_loop = app.export_choices.loop;
    // While the workshop is open its current settings are the ones to keep.
    if (app.workshop.open && app.workshop.workshop)
        p.convert = settings_to_preferences(workshop_settings(*app.workshop.workshop), *app.workshop.workshop->font);
    else
        p.convert = app.convert_settings;
    p.filters = app.filters.remembered;
    p.language = app.language_code;
    p.shortcuts = customized_shortcuts();
    return p;
}

}  // namespace quillmere::app
