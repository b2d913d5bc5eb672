/*
 * Builds a Workshop from a source of pictures and stored preferences, and converts settings to and
 * from their stored form. open_workshop gathers the editor's state and calls new_workshop, which
 * collects the frames, places them on the drawing's grid, creates the engine, restores the
 * settings and asks for the first preview. The engine comes before the settings, because its atlas
 * decides whether the Blocks method can be kept. An opening that fails still yields a workshop,
 * with failed and a message set.
 */
#include "quillmere_app/workshop/source.hpp"

#include <algorithm>
#include <limits>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/shell/file_names.hpp"
#include "quillmere_app/workshop/workshop.hpp"
#include "quillmere_core/converted_layer.hpp"
#include "quillmere_core/text_art.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"

namespace quillmere::app {
namespace {

// Products of two 32-bit sides can fill 64 bits, and rounded_quotient then doubles them, so the
// arithmetic in between needs 128. __extension__ keeps pedantic builds quiet about the
// non-standard type.
__extension__ using Wide = unsigned __int128;

constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();

// Both factors come from 32-bit values, so the 64-bit product cannot overflow before it is
// clamped. The lower bound of 1 keeps an empty grid from giving a side of zero.
std::uint32_t saturating_side(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(a * b, 1, u32_max));
}

// n / d rounded to the nearest integer, halves up.
std::uint64_t rounded_quotient(Wide n, Wide d) { return static_cast<std::uint64_t>((2 * n + d) / (2 * d)); }

// The area and frame count are used for TooLarge alone, to name the limit in cells; for the other
// errors any value will do.
std::string engine_error_message(convert::EngineError error, std::uint64_t cell_area, std::uint64_t frames) {
    switch (error) {
    case convert::EngineError::TooLarge:
        return text::current_text(text::ConvertText::too_large_to_convert(convert::max_cells(cell_area, frames)));
    case convert::EngineError::NoFrames:
        return text::current_text(text::ErrorMessage(text::ErrorMessageKind::ConvertNoFrame));
    case convert::EngineError::BadFrameBytes:
        return text::current_text(text::ErrorMessage(text::ErrorMessageKind::ConvertFrameSize));
    case convert::EngineError::EmptyGrid: break;
    }
    return text::current_text(text::ErrorMessage(text::ErrorMessageKind::ConvertEmptyGrid));
}

// A cell's pixel area as the conversion sees it: the larger side squared
// with square cells.
std::uint64_t cell_area(const core::Document& document) {
    const core::Font& font = *document.font;
    // An 8 by 16 font counts as 16 * 16 = 256 with square cells and as 128 otherwise, which halves
    // the number of cells allowed if the limit follows the area.
    if (document.cell_shape == core::cell_shape_square) {
        const std::uint64_t side = std::max(font.cell_width, font.cell_height);
        return side * side;
    }
    return std::uint64_t{font.cell_width} * font.cell_height;
}

std::uint8_t clamp_byte(std::uint8_t value, std::uint8_t lo, std::uint8_t hi) { return std::clamp(value, lo, hi); }
std::int8_t clamp_signed(std::int8_t value) {
    return static_cast<std::int8_t>(std::clamp<int>(value, -100, 100));
}

// Keeps the order of the glyphs, which matters for a ramp. Glyphs that are not in the font or have
// no character are left out, so the result can be shorter than the input.
std::vector<char32_t> glyph_list_codepoints(const std::vector<core::GlyphId>& glyphs, const core::Font& font) {
    std::vector<char32_t> out;
    for (const core::GlyphId id : glyphs) {
        const auto at = font.ids.find(id);
        if (at == font.ids.end()) continue;
        if (const auto c = font.glyphs[at->second].character) out.push_back(*c);
    }
    return out;
}

}  // namespace

// Scales the picture to the largest size that fits the grid with its proportions kept, and centres
// it. With 8 by 16 cells, 80 columns and 25 rows the grid is 640 by 400: a 1000 by 500 picture
// becomes 640 by 320 at (0, 40), a 500 by 1000 one 200 by 400 at (220, 0).
convert::Placement fit_placement(std::uint32_t cell_width, std::uint32_t cell_height, bool square,
                                 std::uint32_t columns, std::uint32_t rows, std::uint32_t picture_width,
                                 std::uint32_t picture_height) {
    std::uint64_t cw = cell_width, ch = cell_height;
    if (square) cw = ch = std::max(cw, ch);
    const std::uint32_t wd = saturating_side(cw, columns);
    const std::uint32_t hd = saturating_side(ch, rows);
    const std::uint64_t pw = std::max<std::uint32_t>(picture_width, 1);
    const std::uint64_t ph = std::max<std::uint32_t>(picture_height, 1);
    std::uint64_t w = wd;
    // Compares hd / ph with wd / pw by cross-multiplying, so no precision is lost. When the height
    // is the tighter limit the width follows from it; otherwise the full grid width stands.
    if (Wide{hd} * pw < Wide{wd} * ph) w = rounded_quotient(Wide{hd} * pw, ph);
    w = std::clamp<std::uint64_t>(w, 1, 65'536);
    // The height is taken from the clamped width, so the proportions hold after the cap as well.
    // It can exceed the grid: a 1 by 1000 picture on 640 by 400 rounds to width 0, is raised to 1
    // and gets height 1000.
    const std::uint64_t h = std::clamp<std::uint64_t>(rounded_quotient(Wide{w} * ph, pw), 1, u32_max);
    // The width is at most wd, so x cannot be negative and needs just an upper bound. y can be, as
    // in the 1 by 1000 case, where it is (400 - 1000) / 2 = -300.
    const std::int64_t x = std::min<std::int64_t>((std::int64_t{wd} - static_cast<std::int64_t>(w)) / 2, 1'048'576);
    const std::int64_t y =
        std::clamp<std::int64_t>((std::int64_t{hd} - static_cast<std::int64_t>(h)) / 2, -1'048'576, 1'048'576);
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::uint32_t>(w),
            static_cast<std::uint32_t>(h)};
}

std::string source_label(const WorkshopSource& source) {
    switch (source.kind) {
    case WorkshopSource::Kind::ReferencePicture: return "Reference";
    case WorkshopSource::Kind::PastedImage:
        return text::current_text(text::ConvertTextKind::PastedImage);
    case WorkshopSource::Kind::PictureFile: break;
    }
    const std::filesystem::path name = source.path.filename();
    std::string label = file_name_text(source.path);
    // In ".." the last dot is at position 1 and would be cut off as if it began an extension, so
    // such names are returned whole.
    if (name.empty() || name == "..") return label;
    // A name whose only dot leads it (".hidden") keeps it.
    const std::size_t dot = label.rfind('.');
    // Only the last extension goes: "tree.tar.gz" becomes "tree.tar".
    if (dot != std::string::npos && dot > 0) label.resize(dot);
    return label;
}

bool atlas_has_block_glyphs(const convert::GlyphAtlas& atlas) {
    // Entries with no ink or with every sample inked do not count: a blank and a solid cell alone
    // give the Blocks method no shapes to work with.
    const std::uint64_t full = std::uint64_t{atlas.width} * atlas.height;
    for (std::size_t i = 0; i < atlas.entries.size(); ++i)
        if (i < atlas.block.size() && atlas.block[i] && atlas.entries[i].ink != 0 && atlas.entries[i].ink != full)
            return true;
    return false;
}

std::vector<char32_t> glyph_set_codepoints(const convert::GlyphSet& set, const core::Font& font) {
    return glyph_list_codepoints(std::vector<core::GlyphId>(set.begin(), set.end()), font);
}

// Stored values are brought into range here, so a record with odd numbers still gives usable
// settings. Glyphs are stored as characters and looked up again in the current font, which may not
// have them all.
WorkshopSettings settings_from_preferences(const ConvertPreferences& record, const core::Font& font,
                                           bool has_block_glyphs) {
    WorkshopSettings out;
    convert::ConvertSettings& s = out.request.settings;
    if (record.ramp) {
        // An empty stored ramp stays empty; one whose characters the font lacks is no ramp.
        std::vector<core::GlyphId> ramp = glyph_ids_of_chars(font, *record.ramp);
        if (!ramp.empty() || record.ramp->empty()) s.ramp = std::move(ramp);
    }
    s.seed = record.seed;
    s.brightness = clamp_signed(record.brightness);
    s.contrast = clamp_signed(record.contrast);
    s.gamma = clamp_byte(record.gamma, 2, 50);
    s.sharpen = std::min<std::uint8_t>(record.sharpen, 100);
    s.texture = std::min<std::uint8_t>(record.texture, 100);
    s.dither = std::min<std::uint8_t>(record.dither, 100);
    s.variants = std::min<std::uint8_t>(record.variants, 100);
    s.edge_threshold = std::min<std::uint8_t>(record.edge_threshold, 100);
    // The number is limited before the cast, so it cannot become a method beyond the fourth.
    // Blocks then gives way to Shape if the atlas has no block glyphs.
    s.method = static_cast<convert::ConvertMethod>(std::min<std::uint8_t>(record.method, 3));
    if (s.method == convert::ConvertMethod::Blocks && !has_block_glyphs) s.method = convert::ConvertMethod::Shape;
    // The presence of image_colours chooses the colour source. With image_colours 16 and count 8
    // the source is Image with 16 colours, and 8 stays in remembered_count.
    if (record.image_colours) {
        s.colour_source = convert::ColourSource::Image;
        s.colour_count = clamp_byte(*record.image_colours, 2, 64);
    } else {
        s.colour_source = convert::ColourSource::Drawing;
        s.colour_count = clamp_byte(record.count, 2, 64);
    }
    for (const core::GlyphId g : glyph_ids_of_chars(font, record.banned)) s.banned.insert(g);
    for (const core::GlyphId g : glyph_ids_of_chars(font, record.favourite)) {
        s.favourite.insert(g);
        // A character stored in both lists ends up as a favourite, so the two sets share no glyph.
        // This needs the banned list to be read first.
        s.banned.erase(g);
    }
    out.shown_frame = 0;
    out.locks = {record.lock_method, record.lock_image, record.lock_colours, record.lock_dither};
    out.remembered_count = clamp_byte(record.count, 2, 64);
    return out;
}

// The reverse of settings_from_preferences, except that glyphs without a character in this font
// cannot be stored and are lost. The frame shown is not stored either.
ConvertPreferences settings_to_preferences(const WorkshopSettings& settings, const core::Font& font) {
    const convert::ConvertSettings& s = settings.request.settings;
    ConvertPreferences p;
    p.banned = glyph_set_codepoints(s.banned, font);
    p.favourite = glyph_set_codepoints(s.favourite, font);
    if (s.ramp) p.ramp = glyph_list_codepoints(*s.ramp, font);
    p.seed = s.seed;
    p.brightness = s.brightness;
    p.contrast = s.contrast;
    p.gamma = s.gamma;
    p.sharpen = s.sharpen;
    p.texture = s.texture;
    p.dither = s.dither;
    p.variants = s.variants;
    p.edge_threshold = s.edge_threshold;
    p.method = static_cast<std::uint8_t>(s.method);
    if (s.colour_source == convert::ColourSource::Image) p.image_colours = s.colour_count;
    else p.image_colours.reset();
    // Taken from remembered_count and not from colour_count, which under the Image source holds
    // the image's number. A change to the Drawing count must therefore reach remembered_count to
    // be stored.
    p.count = settings.remembered_count;
    p.lock_method = settings.locks.method;
    p.lock_image = settings.locks.image;
    p.lock_colours = settings.locks.colours;
    p.lock_dither = settings.locks.dither;
    return p;
}

WorkshopSettings workshop_settings(const Workshop& workshop) {
    // Initialised by position, so the order must follow the fields of WorkshopSettings.
    return {workshop.request, workshop.shown_frame, workshop.locks, workshop.remembered_count};
}

// Returns 0 when there is nothing to convert or the grid is over a limit. The limits are checked
// before grid_samples is called, with a single frame assumed.
std::uint64_t conversion_samples(const core::Document& document) {
    if (!document.font || document.width == 0 || document.height == 0) return 0;
    if (document.width > convert::max_convert_side || document.height > convert::max_convert_side) return 0;
    if (std::uint64_t{document.width} * document.height > convert::max_cells(cell_area(document), 1)) return 0;
    return convert::grid_samples(*document.font, document.cell_shape == core::cell_shape_square, document.width,
                                 document.height);
}

Workshop new_workshop(const OpeningContext& context, WorkshopSource source, const ConvertPreferences& preferences) {
    const core::Document& document = context.session.document;
    // Taken here, so that lists that do not fit are let go with the opening.
    const std::shared_ptr<convert::GridLists> lists = std::move(source.lists);
    Workshop w;
    w.work_mode = context.work_mode;
    w.job_token = context.job_token;
    w.editor_number = context.editor_number;
    w.font = core::drawing_font(context.session);
    w.opening_frame = context.session.current_frame;
    w.saved_view = context.view;

    bool has_pictures = false;
    if (source.kind == WorkshopSource::Kind::ReferencePicture) {
        if (auto picture = convert::picture_source(document)) {
            w.frames = std::move(picture->frames);
            w.durations = std::move(picture->durations);
            w.placement = picture->placement;
            has_pictures = !w.frames.empty();
        }
    } else if (!source.pictures.empty()) {
        // One placement serves all frames and is worked out from the first, as are picture_width
        // and picture_height further down.
        for (const SourcePicture& p : source.pictures) {
            w.frames.push_back({p.pixels, p.width, p.height});
            w.durations.push_back(p.duration);
        }
        const core::Font& font = *document.font;
        w.placement = fit_placement(font.cell_width, font.cell_height, document.cell_shape == core::cell_shape_square,
                                    document.width, document.height, w.frames.front().width,
                                    w.frames.front().height);
        has_pictures = true;
    }
    if (has_pictures) {
        w.label = source_label(source);
        w.layer_name = core::first_characters(w.label, core::max_converted_name);
        w.picture_width = w.frames.front().width;
        w.picture_height = w.frames.front().height;
    }

    if (!has_pictures) {
        w.failed = true;
        w.message = engine_error_message(convert::EngineError::NoFrames, 1, 1);
    } else {
        const std::uint64_t area = cell_area(document);
        auto engine = convert::new_engine(convert::engine_source(document, w.frames, *w.placement));
        if (engine) {
            w.engine = std::move(*engine);
            const std::uint64_t samples = convert::sample_columns(*w.engine) * convert::sample_rows(*w.engine);
            // The lists are reused only if both match this engine's sample count exactly;
            // otherwise they are released on return and the engine starts without them.
            if (lists && lists->colours.size() == samples && lists->adjusted.size() == samples)
                w.engine->spare = std::move(*lists);
            // A step's work shared over the machine's cores; the cells are
            // the same on any number of them.
            w.engine->pool = std::make_shared<core::WorkerPool>(0);
        } else {
            w.failed = true;
            w.message = engine_error_message(engine.error(), area, w.frames.size());
        }
    }
    // Without an engine there is no atlas to ask. Answering true leaves a stored Blocks method as
    // it is, where false would turn it into Shape because of a failed opening.
    w.has_block_glyphs = w.engine ? atlas_has_block_glyphs(w.engine->atlas) : true;
    const WorkshopSettings settings = settings_from_preferences(preferences, *document.font, w.has_block_glyphs);
    w.request = settings.request;
    w.shown_frame = settings.shown_frame;
    w.locks = settings.locks;
    w.remembered_count = settings.remembered_count;
    // Moved last, since the frames and the label were read from source above.
    w.source = std::move(source);
    // Comes after the request has been filled in, so the preview is asked for with the restored
    // settings.
    request_preview(w);
    return w;
}

void open_workshop(App& app, WorkshopSource source, const ConvertPreferences& preferences) {
    // A workshop opened over another gives back the view of the first opening.
    SavedView view{app.editor.view.pan, app.editor.view.zoom};
    if (app.workshop.workshop) view = app.workshop.workshop->saved_view;
    const OpeningContext context{app.editor.session, app.editor.number, view, app.workshop.work_mode,
                                 app.workshop.job_token};
    // Built before drop_workshop runs, while the job token in the context and the old saved view
    // are still at hand. The old workshop is then dropped even if the new one failed to open.
    Workshop fresh = new_workshop(context, std::move(source), preferences);
    drop_workshop(app);
    app.workshop.workshop = std::move(fresh);
    app.workshop.open = true;
}

}  // namespace quillmere::app
