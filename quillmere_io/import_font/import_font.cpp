/*
 * Turns an outline font held in memory into a bitmap font, one bounded step per call.
 * check_font_import_options validates the input and opens the face; import_outline_font then runs
 * scan_step until the code points run out, and render_step until the found characters do. All
 * state between calls lives in the job: the character list, the budgets left, the opened face and
 * the font being built. Each glyph has its work counted from the raw tables before FreeType
 * outlines it, then is recorded, rasterised and thresholded into its cell. Any error goes through
 * fail_job, which ends the job.
 */
#include "quillmere_io/import_font/import_font.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "quillmere_core/numbers.hpp"
#include "quillmere_io/import_font/charstrings.hpp"
#include "quillmere_io/import_font/cff_table.hpp"
#include "quillmere_io/import_font/raster.hpp"

namespace quillmere::io {

// --- The TrueType parser: our table reads and FreeType's outlines --------------

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    // Copying would release the two handles twice, so it is deleted. Declaring the copy
    // constructor suppresses the implicit default one, which has to be asked for again.
    FreeTypeFace() = default;
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, so the other
    // order would touch a freed face. The null checks cover a read_face that gave up halfway.
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// FreeType reads the file's memory in place, so the buffer behind file has to stay alive and
// unchanged as long as this object does.
struct ImportFace {
    SfntBytes file;
    SfntDirectory directory;
    FontMetrics metrics;
    FreeTypeFace freetype;
    bool truetype_outlines = false;  // a "glyf" table; otherwise CFF outlines
    // Read at the first rendering step.
    bool outline_tables_read = false;
    // At most one of these two is filled, depending on truetype_outlines. Both stay empty when the
    // table cannot be walked, and glyph_work then returns none for every glyph.
    std::optional<CffTable> cff;
    std::optional<GlyfTables> glyf;
};

// Defined here, where ImportFace is a complete type, so that the header can manage with a forward
// declaration.
void ImportFaceDeleter::operator()(ImportFace* face) const { delete face; }

namespace {

using Error = FontImportError;
using Face = ImportFace;
using FacePtr = std::unique_ptr<ImportFace, ImportFaceDeleter>;

// Face 0 of the file. Only TrueType and OpenType files are handed to
// FreeType, so that none of its other font formats is opened.
FacePtr read_face(SfntBytes file) {
    auto directory = read_sfnt_directory(file);
    if (!directory) return nullptr;
    const auto metrics = read_font_metrics(file, *directory);
    // units_per_em becomes a divisor in finish_scan, so this range also keeps zero out of the
    // scale.
    if (!metrics || metrics->units_per_em < 16 || metrics->units_per_em > 16384) return nullptr;
    // Built before FreeType starts, so that the early returns below release whatever was opened
    // through the destructor.
    FacePtr face(new ImportFace{file, std::move(*directory), *metrics, {}, false, false, {}, {}});
    if (FT_Init_FreeType(&face->freetype.library) != 0) return nullptr;
    if (FT_New_Memory_Face(face->freetype.library, file.data(), static_cast<FT_Long>(file.size()), 0,
                           &face->freetype.face) != 0) {
        return nullptr;
    }
    // A file with both tables counts as TrueType, and its "CFF " table is then ignored.
    face->truetype_outlines = face->directory.table(file, "glyf").has_value();
    return face;
}

// A table whose record reaches past the file is no table at all.
bool has_outlines(const Face& face) {
    return face.truetype_outlines || face.directory.table(face.file, "CFF ").has_value();
}

struct BoundingBox {
    std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// FreeType ends each contour with its own segment back to the start, so no
// close is recorded: it would count each contour's return twice.
float font_units(FT_Pos v) { return static_cast<float>(v); }

// A non-zero return makes FT_Outline_Decompose stop with that value, so outline_glyph returns
// none. That looks like a glyph without an outline, which is why render_step tests overflow before
// it looks at the box.
int on_move(const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineRecorder*>(user);
    outline_move_to(*r, font_units(to->x), font_units(to->y));
    return r->overflow ? 1 : 0;  // no use going on once full
}

int on_line(const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineRecorder*>(user);
    outline_line_to(*r, font_units(to->x), font_units(to->y));
    return r->overflow ? 1 : 0;
}

int on_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineRecorder*>(user);
    outline_quad_to(*r, font_units(control->x), font_units(control->y), font_units(to->x),
                    font_units(to->y));
    return r->overflow ? 1 : 0;
}

int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* r = static_cast<OutlineRecorder*>(user);
    outline_curve_to(*r, font_units(c1->x), font_units(c1->y), font_units(c2->x), font_units(c2->y),
                     font_units(to->x), font_units(to->y));
    return r->overflow ? 1 : 0;
}

// Clamps instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536.
std::int16_t to_i16(FT_Pos v) {
    return static_cast<std::int16_t>(std::clamp<FT_Pos>(v, std::numeric_limits<std::int16_t>::min(),
                                                        std::numeric_limits<std::int16_t>::max()));
}

// Outlines a glyph in font units into the recorder; its bounding box, or
// none when it has no outline.
std::optional<BoundingBox> outline_glyph(const Face& face, std::uint16_t glyph, OutlineRecorder& recorder) {
    FT_Face ft = face.freetype.face;
    // FT_LOAD_NO_SCALE leaves coordinates in font units, so no size has to be set on the face and
    // job.scale is applied later, in raster_box and replay.
    constexpr FT_Int32 flags = FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM;
    // A glyph that fails to load gives none, not an error, and ends up as a blank cell in the
    // font.
    if (FT_Load_Glyph(ft, glyph, flags) != 0) return std::nullopt;
    const FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0) return std::nullopt;
    // Zeroing the struct also sets its shift and delta to 0, so the callbacks get the coordinates
    // unchanged.
    FT_Outline_Funcs funcs{};
    funcs.move_to = on_move;
    funcs.line_to = on_line;
    funcs.conic_to = on_conic;
    funcs.cubic_to = on_cubic;
    const FT_Error error = FT_Outline_Decompose(&slot->outline, &funcs, &recorder);
    if (error != 0) return std::nullopt;
    FT_BBox box;
    // The control box encloses the control points too. It may be larger than the ink but not
    // smaller, and needs no search for curve extremes.
    FT_Outline_Get_CBox(&slot->outline, &box);
    return BoundingBox{to_i16(box.xMin), to_i16(box.yMin), to_i16(box.xMax), to_i16(box.yMax)};
}

// --- Steps ------------------------------------------------------------------

FontImportStep fail_job(FontImportJob& job, Error error) {
    job.found.clear();
    job.found.shrink_to_fit();
    job.font = core::FontHandle{};
    job.face.reset();
    job.stage = ImportStage::Finished;
    return std::unexpected(error);
}

// Leaves out surrogates and the control ranges 0 to 31 and 127 to 159. Space (32) and 160 are
// kept.
bool skipped_code_point(std::uint32_t cp) { return (cp >= 0xD800 && cp <= 0xDFFF) || cp < 32 || (cp >= 127 && cp <= 159); }

// Which limit bites first depends on the cell. A 64 x 64 cell has 4096 pixels, so the pixel limit
// allows 67108864 / 4096 = 16384 characters; an 8 x 16 cell would allow 524288, so there the limit
// of 65536 characters comes first.
std::optional<Error> check_found(const FontImportJob& job) {
    if (job.found.size() > IMPORT_MAX_CHARACTERS) return Error::TooManyGlyphs;
    const std::uint64_t cell = static_cast<std::uint64_t>(job.options.cell_width) * job.options.cell_height;
    if (job.found.size() * cell > IMPORT_MAX_CELL_PIXELS) return Error::ResourceLimit;
    return std::nullopt;
}

using core::ceil_div;

// Runs once, in the same step as the last batch of code points, and sets up everything render_step
// relies on: the empty font, scale, baseline and budgets.
FontImportStep finish_scan(FontImportJob& job, const Face& face) {
    if (job.found.empty()) return fail_job(job, Error::NoCharacters);
    if (const auto e = check_found(job)) return fail_job(job, *e);
    const VerticalMetrics vm = read_vertical_metrics(face.file, face.directory);
    auto font = core::new_font(job.options.cell_width, job.options.cell_height);
    if (!font) return fail_job(job, Error::InvalidOptions);
    job.font = std::move(*font);
    job.scale = job.options.pixel_height / static_cast<float>(face.metrics.units_per_em);
    const auto ascender = static_cast<float>(vm.ascender);
    const auto descender = static_cast<float>(vm.descender);
    // Centres the span from ascender to descender in the cell; the result counts pixels down from
    // the cell's top. With 1000 units per em, pixel_height 16, ascender 800, descender -200 and
    // cell height 20, the scale is 0.016 and the baseline 12.8 + (20 - 16) / 2 = 14.8.
    job.baseline = ascender * job.scale +
                   (static_cast<float>(job.options.cell_height) - (ascender - descender) * job.scale) / 2.0f;
    // Scan steps plus render steps. With the default batches and 100 characters found: 1114112 /
    // 16384 = 68, plus 100 / 64 rounded up = 2, so 70. The max keeps a batch size of 0 from
    // dividing by zero.
    job.steps_total = ceil_div(IMPORT_END_OF_CODE_POINTS, std::max(job.code_points_per_step, 1u)) +
                      ceil_div(job.found.size(), std::max(job.glyphs_per_step, 1u));
    job.stage = ImportStage::Rendering;
    job.next_glyph = 0;
    job.raster_pixels_left = IMPORT_MAX_RASTER_PIXELS;
    job.outline_commands_left = IMPORT_MAX_COMMANDS;
    // The unit of this budget follows the outline format, matching what glyph_work returns.
    job.outline_work_left = face.truetype_outlines ? IMPORT_MAX_PARTS : IMPORT_MAX_CHARSTRING_OPS;
    // scan_step uses this only as a sign of success and reports its own work figure.
    return FontImportProgress{};
}

FontImportStep scan_step(FontImportJob& job, const Face& face) {
    const auto cmap_bytes = face.directory.table(face.file, "cmap");
    const auto cmap = cmap_bytes ? read_character_map(*cmap_bytes) : std::nullopt;
    if (!cmap) return fail_job(job, Error::NoCharacters);
    if (cmap->record_count > IMPORT_MAX_CHARACTER_MAPS) return fail_job(job, Error::ResourceLimit);
    const std::uint32_t first = job.next_code_point;
    // Added in 64 bits, so a huge batch size cannot wrap around and move the scan backwards. The
    // max makes each step advance by at least one code point.
    const std::uint32_t end = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + std::max(job.code_points_per_step, 1u),
                                IMPORT_END_OF_CODE_POINTS));
    for (std::uint32_t cp = first; cp < end; ++cp) {
        if (skipped_code_point(cp)) continue;
        // The first subtable that gives an answer decides. Glyph 0 is such an answer and ends the
        // search without trying the later subtables.
        for (const CmapSubtable& subtable : cmap->unicode) {
            const auto glyph = cmap_lookup(subtable, cp);
            if (!glyph) continue;
            if (*glyph == 0) break;  // the font lacks it
            if (*glyph >= face.metrics.glyph_count) return fail_job(job, Error::InvalidFont);
            job.found.push_back({cp, static_cast<std::uint16_t>(*glyph)});
            // Checked after each character, so the list grows at most one entry past a limit
            // before the job fails.
            if (const auto e = check_found(job)) return fail_job(job, *e);
            break;
        }
    }
    job.next_code_point = end;
    // Skipped code points count too: a full default batch reports 7 x 16384 = 114688.
    const std::uint64_t work = 7ull * (end - first);
    if (end < IMPORT_END_OF_CODE_POINTS) return FontImportProgress{work, std::nullopt};
    auto finished = finish_scan(job, face);
    if (!finished) return finished;
    return FontImportProgress{work, std::nullopt};
}

// The tables that the work counting walks; none of one when it cannot be walked.
void find_outline_tables(Face& face) {
    if (face.outline_tables_read) return;
    // Set before reading, so a table that could not be read is not tried again for each batch.
    face.outline_tables_read = true;
    if (face.truetype_outlines) {
        face.glyf = find_glyf_tables(face.file, face.directory, face.metrics.index_to_loc_format,
                                     face.metrics.glyph_count);
        if (face.glyf && face.glyf->entries() > 65535) face.glyf.reset();
    } else if (const auto bytes = face.directory.table(face.file, "CFF ")) {
        face.cff = read_cff_table(*bytes);
    }
}

// The outline work a glyph causes, counted before it is outlined; none past
// the glyph's limit or when the tables cannot be walked.
std::optional<std::uint64_t> glyph_work(const Face& face, std::uint16_t glyph) {
    if (!face.truetype_outlines) {
        if (!face.cff) return std::nullopt;
        const std::uint64_t ops = charstring_work(*face.cff, glyph, IMPORT_MAX_GLYPH_CHARSTRING_OPS);
        // charstring_work stops at limit + 1, so a result above the limit means the count was cut
        // short.
        if (ops > IMPORT_MAX_GLYPH_CHARSTRING_OPS) return std::nullopt;
        return ops;
    }
    if (!face.glyf) return std::nullopt;
    const auto data = face.glyf->glyph_data(glyph);
    // A glyph without data costs nothing; that is different from tables that cannot be walked,
    // which give none.
    if (!data) return 0;
    // Fresh for each glyph, so its size depends on one glyph's components only.
    GlyphPartsMemory memory;
    const std::uint64_t parts = count_glyph_parts(*face.glyf, *data, 0, memory).count;
    if (parts > IMPORT_MAX_GLYPH_PARTS) return std::nullopt;
    return parts;
}

// In pixels relative to the glyph's origin on the baseline, with y pointing down, so top is
// negative for ink above the baseline.
struct RasterBox {
    std::int64_t left = 0, top = 0, width = 0, height = 0;
};

// Rounds outward so that partly covered pixels stay inside. Since y flips, y_max gives the top.
// For x 100 to 900, y -200 to 700 and s = 0.016: left = floor(1.6) = 1, top = floor(-11.2) = -12,
// width = 15 - 1 = 14, height = 4 + 12 = 16.
RasterBox raster_box(const BoundingBox& box, float s) {
    const auto floor_of = [](float v) { return core::saturating_cast<std::int64_t>(std::floor(v)); };
    const auto ceil_of = [](float v) { return core::saturating_cast<std::int64_t>(std::ceil(v)); };
    RasterBox r;
    r.left = floor_of(static_cast<float>(box.x_min) * s);
    r.top = floor_of(-static_cast<float>(box.y_max) * s);
    r.width = ceil_of(static_cast<float>(box.x_max) * s) - r.left;
    r.height = ceil_of(-static_cast<float>(box.y_min) * s) - r.top;
    return r;
}

// Replays the commands into the raster; false when a mapped point is not
// finite or lies more than 1024 pixels out.
bool replay(const OutlineRecorder& recorder, float s, const RasterBox& box, CoverageRaster& raster) {
    const auto left = static_cast<float>(box.left);
    const auto top = static_cast<float>(box.top);
    bool ok = true;
    // Maps font units to pixels from the box's top left corner. A bad point only clears ok, and
    // the drawing calls below test it first, so such a point is not handed to the line or curve
    // routines.
    const auto map = [&](float x, float y) {
        const RasterPoint p{x * s - left, -y * s - top};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1024.0f || std::fabs(p.y) > 1024.0f) {
            ok = false;
        }
        return p;
    };
    RasterPoint current, start;
    for (const OutlineCommand& c : recorder.commands) {
        const auto& v = c.points;
        switch (c.kind) {
            case OutlineKind::Move: current = start = map(v[0], v[1]); break;
            case OutlineKind::Line: {
                const RasterPoint to = map(v[0], v[1]);
                if (ok) raster.draw_line(current, to);
                current = to;
                break;
            }
            case OutlineKind::Quad: {
                const RasterPoint control = map(v[0], v[1]), to = map(v[2], v[3]);
                if (ok) raster.draw_quad(current, control, to);
                current = to;
                break;
            }
            case OutlineKind::Curve: {
                const RasterPoint c1 = map(v[0], v[1]), c2 = map(v[2], v[3]), to = map(v[4], v[5]);
                if (ok) raster.draw_cubic(current, c1, c2, to);
                current = to;
                break;
            }
            case OutlineKind::Close:
                raster.draw_line(current, start);
                current = start;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Thresholds the raster's coverage into the cell bitmap, the raster's
// origin at (column, row) of the cell.
void threshold_into(const CoverageRaster& raster, std::int64_t column, std::int64_t row, const FontImportOptions& o,
                    core::Bitmap& bitmap) {
    const std::span<const float> acc = raster.accumulation();
    const std::int64_t w = raster.width();
    float total = 0.0f;
    for (std::size_t i = 0; i < acc.size(); ++i) {
        // The buffer holds changes in coverage, and the running sum turns them into coverage. The
        // sum carries on across rows, so it must be updated even for pixels that the clipping
        // below skips.
        total += acc[i];
        // The absolute value makes the contour's direction irrelevant. At threshold 128 a total of
        // -0.5 gives 127.5, cut to 127, so no ink; 0.51 gives 130, so ink.
        const float coverage = std::min(std::fabs(total) * 255.0f, 255.0f);
        const auto value = static_cast<std::uint32_t>(coverage);
        const std::int64_t x = column + static_cast<std::int64_t>(i) % w;
        const std::int64_t y = row + static_cast<std::int64_t>(i) / w;
        // Ink outside the cell is cut off, not treated as an error.
        if (x < 0 || y < 0 || x >= o.cell_width || y >= o.cell_height) continue;
        bitmap[static_cast<std::size_t>(y) * o.cell_width + static_cast<std::size_t>(x)] =
            value >= o.threshold ? 1 : 0;
    }
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t nearest(float v) { return core::saturating_cast<std::int64_t>(std::round(v)); }

// Renders one batch of glyphs, each checked against its own limits and the job's budgets before
// the costly stage that follows. The budgets are compared before they are reduced, because the
// unsigned counters would wrap below zero.
FontImportStep render_step(FontImportJob& job, Face& face) {
    find_outline_tables(face);
    const FontImportOptions& o = job.options;
    const std::uint64_t cell_pixels = static_cast<std::uint64_t>(o.cell_width) * o.cell_height;
    std::uint64_t work = 0;
    const std::uint32_t batch = std::max(job.glyphs_per_step, 1u);  // every step moves on
    for (std::uint32_t n = 0; n < batch && job.next_glyph < job.found.size(); ++n) {
        const FoundCharacter character = job.found[job.next_glyph];
        // Starts blank, so a character without an outline, such as a space, still gets a glyph.
        core::Bitmap bitmap(cell_pixels, 0);

        const auto parts = glyph_work(face, character.glyph);
        if (!parts || *parts > job.outline_work_left) return fail_job(job, Error::ResourceLimit);
        job.outline_work_left -= *parts;

        OutlineRecorder recorder;
        const auto box = outline_glyph(face, character.glyph, recorder);
        if (recorder.overflow) return fail_job(job, Error::ResourceLimit);
        const std::uint64_t commands = recorder.commands.size();
        if (commands > job.outline_commands_left) return fail_job(job, Error::ResourceLimit);
        job.outline_commands_left -= commands;

        std::uint64_t raster_pixels = 0;
        if (box) {
            const RasterBox r = raster_box(*box, job.scale);
            // Checked before the sides are multiplied and the raster is created, which bounds one
            // raster to 1024 x 1024 pixels.
            if (r.width > static_cast<std::int64_t>(IMPORT_MAX_RASTER_SIDE) ||
                r.height > static_cast<std::int64_t>(IMPORT_MAX_RASTER_SIDE)) {
                return fail_job(job, Error::ResourceLimit);
            }
            const std::uint64_t w = static_cast<std::uint64_t>(std::max<std::int64_t>(r.width, 0));
            const std::uint64_t h = static_cast<std::uint64_t>(std::max<std::int64_t>(r.height, 0));
            raster_pixels = w * h;
            if (raster_pixels > job.raster_pixels_left) return fail_job(job, Error::ResourceLimit);
            job.raster_pixels_left -= raster_pixels;
            CoverageRaster raster(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
            if (!replay(recorder, job.scale, r, raster)) return fail_job(job, Error::ResourceLimit);
            const float advance = advance_width(face.file, face.directory, character.glyph);
            // Centres the advance width, not the ink, in the cell. With cell width 12, advance
            // 500, scale 0.016 and left 1: (12 - 8) / 2 + 1 = 3. An advance wider than the cell
            // gives a negative start.
            const std::int64_t column =
                nearest((static_cast<float>(o.cell_width) - advance * job.scale) / 2.0f) + r.left;
            // With a baseline of 14.8 and top -12 the raster starts in row 15 - 12 = 3.
            const std::int64_t row = nearest(job.baseline) + r.top;
            // A flat box on a whole pixel has a side of 0 and leaves the cell blank.
            if (w > 0 && h > 0) threshold_into(raster, column, row, o, bitmap);
        }

        if (!core::insert_font_glyph(job.font, character.code_point, character.code_point, std::move(bitmap))) {
            return fail_job(job, Error::InvalidFont);
        }
        // A fixed share per glyph, its commands and a quarter of the pixels touched. 20 commands,
        // a 14 x 16 raster and an 8 x 16 cell give 150 + 20 + (224 + 128) / 4 = 258.
        work += 150 + commands + (raster_pixels + cell_pixels) / 4;
        ++job.next_glyph;
    }
    if (job.next_glyph < job.found.size()) return FontImportProgress{work, std::nullopt};
    // Reached in the same step as the last glyph. The font leaves through the result and the job
    // keeps an empty handle, so a further call gets Error::Finished.
    job.stage = ImportStage::Finished;
    job.found.clear();
    job.face.reset();
    core::FontHandle font = std::move(job.font);
    job.font = core::FontHandle{};
    return FontImportProgress{work, std::move(font)};
}

// Reads a big-endian value. The caller must have checked that pos + 1 lies inside the data.
std::uint32_t u16_of(SfntBytes b, std::size_t pos) { return (static_cast<std::uint32_t>(b[pos]) << 8) | b[pos + 1]; }

}  // namespace

text::ErrorMessage to_error_message(FontImportError error) {
    using text::ErrorMessage;
    using K = text::ErrorMessageKind;
    switch (error) {
        // The numbers in these messages repeat the limits enforced elsewhere: cell side and pixel
        // height in check_font_import_options, megabytes from IMPORT_MAX_FILE_BYTES and the count
        // from IMPORT_MAX_CHARACTERS. They have to change together.
        case Error::InvalidOptions: return ErrorMessage::import_invalid_options(64, 256.0f);
        case Error::FileTooLarge: return ErrorMessage::import_file_too_large(16);
        case Error::InvalidFont: return ErrorMessage(K::ImportInvalidFont);
        case Error::NoCharacters: return ErrorMessage(K::ImportNoCharacters);
        case Error::TooManyGlyphs: return ErrorMessage::import_too_many_glyphs(65536);
        case Error::ResourceLimit: return ErrorMessage(K::ImportResourceLimit);
        case Error::Finished: return ErrorMessage(K::ImportFinished);
    }
    // Reached only by a value outside the enumerators, since each case returns.
    text::fail();
}

std::string font_import_error_text(FontImportError error) {
    std::string out;
    text::fmt_error(out, to_error_message(error));
    return out;
}

std::expected<FontImportJob, FontImportError> check_font_import_options(FontFileBytes bytes,
                                                                         const FontImportOptions& options) {
    const auto bad_cell = [](std::uint32_t side) { return side < 1 || side > 64; };
    if (bad_cell(options.cell_width) || bad_cell(options.cell_height)) return std::unexpected(Error::InvalidOptions);
    const float ph = options.pixel_height;
    if (!std::isfinite(ph) || !(ph > 0.0f) || ph > 256.0f) return std::unexpected(Error::InvalidOptions);
    // With a threshold of 0 every pixel would pass the comparison in threshold_into, ink or not.
    if (options.threshold == 0) return std::unexpected(Error::InvalidOptions);
    if (!bytes) return std::unexpected(Error::InvalidFont);
    // Tested before read_face, so an oversized file is not parsed at all.
    if (bytes->size() > IMPORT_MAX_FILE_BYTES) return std::unexpected(Error::FileTooLarge);
    auto face = read_face(*bytes);
    if (!face || !has_outlines(*face)) return std::unexpected(Error::InvalidFont);
    FontImportJob job;
    // Moving the shared pointer leaves the vector where it is, so the face's view of the bytes
    // stays valid.
    job.bytes = std::move(bytes);
    job.face = std::move(face);
    job.options = options;
    return job;
}

FontImportStep import_outline_font(FontImportJob& job) {
    // Holds after success as well as after an error: the font is handed out once.
    if (job.stage == ImportStage::Finished) return std::unexpected(Error::Finished);
    // Counts the step before it runs, so a failing step is included.
    ++job.steps_done;
    // The bytes never change, so the face opened once serves every step.
    if (!job.face && job.bytes) job.face = read_face(*job.bytes);
    if (!job.face || !has_outlines(*job.face)) return fail_job(job, Error::InvalidFont);
    if (job.stage == ImportStage::Scanning) return scan_step(job, *job.face);
    return render_step(job, *job.face);
}

void outline_move_to(OutlineRecorder& r, float x, float y) {
    // Tested before the push, so the list stops at the limit and keeps the commands recorded so
    // far. The same rule holds in the other outline functions.
    if (r.commands.size() >= IMPORT_MAX_GLYPH_COMMANDS) {
        r.overflow = true;
        return;
    }
    r.commands.push_back({OutlineKind::Move, {x, y, 0, 0, 0, 0}});
}

void outline_line_to(OutlineRecorder& r, float x, float y) {
    if (r.commands.size() >= IMPORT_MAX_GLYPH_COMMANDS) {
        r.overflow = true;
        return;
    }
    r.commands.push_back({OutlineKind::Line, {x, y, 0, 0, 0, 0}});
}

void outline_quad_to(OutlineRecorder& r, float x1, float y1, float x, float y) {
    if (r.commands.size() >= IMPORT_MAX_GLYPH_COMMANDS) {
        r.overflow = true;
        return;
    }
    // Control point first, then the end point; replay reads them by these positions.
    r.commands.push_back({OutlineKind::Quad, {x1, y1, x, y, 0, 0}});
}

void outline_curve_to(OutlineRecorder& r, float x1, float y1, float x2, float y2, float x, float y) {
    if (r.commands.size() >= IMPORT_MAX_GLYPH_COMMANDS) {
        r.overflow = true;
        return;
    }
    r.commands.push_back({OutlineKind::Curve, {x1, y1, x2, y2, x, y}});
}

void outline_close(OutlineRecorder& r) {
    if (r.commands.size() >= IMPORT_MAX_GLYPH_COMMANDS) {
        r.overflow = true;
        return;
    }
    r.commands.push_back({OutlineKind::Close, {}});
}

// Counts one for the glyph plus its points, or plus one and the count of each component. Bad data
// still counts as 1 and sets stop, which ends the walk in every caller up the chain. glyph_work
// uses only the count.
GlyphParts count_glyph_parts(const GlyfTables& tables, SfntBytes data, std::uint32_t depth, GlyphPartsMemory& memory) {
    // The depth limit also ends components that refer back to themselves.
    if (depth >= 32 || data.size() < 2) return {1, true};
    // Signed on purpose: a negative contour count marks a composite glyph.
    const auto contours = static_cast<std::int16_t>(u16_of(data, 0));
    if (contours == 0) return {1, false};
    if (contours > 0) {
        // A 10-byte header, then a two-byte end point index per contour. Three contours need 16
        // bytes, and the last index sits at byte 14. If it is 11, the glyph has 12 points and
        // counts as 13.
        const std::size_t needed = 10 + 2 * static_cast<std::size_t>(contours);
        if (data.size() < needed) return {1, true};
        const std::uint32_t last_point = u16_of(data, needed - 2);
        if (last_point == 65535) return {1, true};
        return {static_cast<std::uint64_t>(last_point) + 2, false};
    }
    // Together with the record check in the loop this keeps pos within the data, so data.size() -
    // pos cannot wrap.
    if (data.size() < 10) return {1, true};
    constexpr std::uint32_t ARG_1_AND_2_ARE_WORDS = 0x0001, WE_HAVE_A_SCALE = 0x0008, MORE_COMPONENTS = 0x0020,
                            WE_HAVE_AN_X_AND_Y_SCALE = 0x0040, WE_HAVE_A_TWO_BY_TWO = 0x0080;
    GlyphParts parts{1, false};
    std::size_t pos = 10;
    while (true) {
        if (data.size() - pos < 4) break;
        const std::uint32_t flags = u16_of(data, pos);
        const auto component = static_cast<std::uint16_t>(u16_of(data, pos + 2));
        // Both arguments are always there: offsets, or point numbers to match.
        std::size_t record = 4 + ((flags & ARG_1_AND_2_ARE_WORDS) ? 4 : 2);
        // Each transform value takes two bytes. Flags 0x0029 mean word arguments, one scale and
        // more components to come: 4 + 4 + 2 = 10 bytes.
        if (flags & WE_HAVE_A_TWO_BY_TWO) record += 8;
        else if (flags & WE_HAVE_AN_X_AND_Y_SCALE) record += 4;
        else if (flags & WE_HAVE_A_SCALE) record += 2;
        if (data.size() - pos < record) break;
        pos += record;
        parts.count += 1;
        // A component without data adds only the 1 counted above.
        if (const auto component_data = tables.glyph_data(component)) {
            // Depth belongs to the key because the same component may hit the depth limit in one
            // place and not in another. Without the memory, a glyph naming the same component
            // twice on each level would double the walks at every level.
            const std::pair key{component, depth + 1};
            auto known = memory.find(key);
            if (known == memory.end()) {
                const GlyphParts counted = count_glyph_parts(tables, *component_data, depth + 1, memory);
                known = memory.insert_or_assign(key, counted).first;
            }
            parts.count += known->second.count;
            if (known->second.stop) return {parts.count, true};
        }
        if (!(flags & MORE_COMPONENTS)) break;
        // The count is then incomplete but already over the limit, which is all glyph_work needs
        // to refuse the glyph.
        if (parts.count > IMPORT_MAX_GLYPH_PARTS) break;
    }
    return parts;
}

}  // namespace quillmere::io
