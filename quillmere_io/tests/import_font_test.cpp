/*
 * Exercises the import of outline fonts into bitmap cell fonts, from the option and file checks
 * through the scan of the code points to the rendering of the glyphs. Small fonts are built in
 * memory, passed through the check that creates a job, and stepped until the job yields a font or
 * an error. The job is handed back with the result, so that tests can also read its step counts
 * and remaining budgets. Other tests feed the outline recorder and the glyph part counter
 * directly. The last group reads installed Debian fonts and is skipped where they are absent.
 */
#include "quillmere_io/import_font/import_font.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>

#include "quillmere_io/import_font/sfnt.hpp"
#include "quillmere_text/language.hpp"
#include "sfnt_builder.hpp"

namespace quillmere::io {
namespace {

using namespace sfnt_test;
using Error = FontImportError;

// Takes the bytes by value and moves them into shared, constant storage, so a caller passing a
// named buffer keeps its own copy and can go on changing it.
FontFileBytes share(Bytes bytes) { return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)); }

// A font whose glyph 1 is a square; the groups map code points to glyphs.
FontLayout square_font(std::vector<CmapGroup> groups) {
    FontLayout layout;
    // Glyph 0 stays empty because it is the number an sfnt font reserves for missing characters;
    // the square therefore starts at index 1, which the groups of the callers name.
    layout.glyphs = {Bytes{}, rect_glyph({100, 0, 500, 600})};
    layout.groups = std::move(groups);
    layout.cmap_format = 13;  // each range to one glyph
    return layout;
}

// What one import left behind. A finished run sets either font or error; when the options or the
// file are refused, job stays default-constructed, so its counters mean something only once the
// check has passed.
struct Outcome {
    std::optional<core::FontHandle> font;
    std::optional<Error> error;
    FontImportJob job;
    std::uint64_t work = 0;
};

// Drives an import as a caller would: one check, then one step after another on the same job until
// a step reports a font or an error. The work of the failing step is not added, since an error
// carries no step result.
Outcome run(const Bytes& bytes, const FontImportOptions& options) {
    Outcome out;
    auto job = check_font_import_options(share(bytes), options);
    if (!job) {
        out.error = job.error();
        return out;
    }
    out.job = std::move(*job);
    // The bound turns an import that never ends into a test failure instead of a hang. It is far
    // above the 68 scanning steps plus the rendering steps, which take up to 64 characters each.
    for (int guard = 0; guard < 100000; ++guard) {
        const FontImportStep step = import_outline_font(out.job);
        if (!step) {
            out.error = step.error();
            return out;
        }
        out.work += step->work;
        if (step->font) {
            out.font = step->font;
            return out;
        }
    }
    ADD_FAILURE() << "the import does not end";
    return out;
}

// The default for tests that are not about size: 8 x 16 cells, 16 pixels an em, and ink from about
// half coverage, 128 of 255.
const FontImportOptions cells_8x16{8, 16, 16.0f, 128};

// Draws a glyph as text, one line per cell row and one character per pixel, so that a failed
// comparison shows both shapes. A missing glyph gives "none", which differs from the drawing of a
// blank one.
std::string picture(const core::Font& font, char32_t c) {
    const core::Glyph* glyph = core::find_glyph(font, c);
    if (!glyph) return "none";
    std::string out;
    for (std::uint32_t y = 0; y < font.cell_height; ++y) {
        // The bitmap holds one byte per pixel, row after row from the top: in an 8 pixel wide
        // cell, column 3 of row 2 is byte 2 * 8 + 3 = 19.
        for (std::uint32_t x = 0; x < font.cell_width; ++x) out += (*glyph->bitmap)[y * font.cell_width + x] ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Counts the set pixels. A missing glyph also gives 0, so a test that expects a blank glyph has to
// look the glyph up as well.
std::size_t ink(const core::Font& font, char32_t c) {
    const core::Glyph* g = core::find_glyph(font, c);
    return g ? static_cast<std::size_t>(std::count_if(g->bitmap->begin(), g->bitmap->end(), [](std::uint8_t v) { return v != 0; }))
             : 0;
}

// --- Options and refusals ----------------------------------------------------------

TEST(FontImport, OptionsAreCheckedFirst) {
    const Bytes font = build_font(square_font({{65, 65, 1}}));
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with everything, so a check written only as "at most 0 or above 256"
    // would let it through; it needs its own case beside infinity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each entry breaks a single field and leaves the others valid, so a refusal can come only
    // from that field. The sizes sit just outside their ranges: 0 and 65 for cells, 0 and 256.5
    // for the height.
    const FontImportOptions refused[] = {
        {0, 16, 16, 128},  {65, 16, 16, 128}, {8, 0, 16, 128},     {8, 65, 16, 128},   {8, 16, 0, 128},
        {8, 16, -1, 128},  {8, 16, inf, 128}, {8, 16, nan, 128},   {8, 16, 256.5f, 128}, {8, 16, 16, 0},
    };
    for (const FontImportOptions& o : refused) {
        SCOPED_TRACE(testing::Message() << o.cell_width << "x" << o.cell_height << " " << o.pixel_height << " "
                                        << int(o.threshold));
        const auto job = check_font_import_options(share(font), o);
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error(), Error::InvalidOptions);
    }
    // The ends of the ranges are themselves allowed. The smallest positive float is still finite
    // and above 0, so it passes as a height although nothing visible could be drawn at it.
    const FontImportOptions accepted[] = {
        {1, 1, 256.0f, 255}, {64, 64, 1.0f, 1}, {8, 16, std::numeric_limits<float>::denorm_min(), 128}};
    for (const FontImportOptions& o : accepted) EXPECT_TRUE(check_font_import_options(share(font), o));
    // Options come before the file: bad options on a bad file are still bad options.
    EXPECT_EQ(check_font_import_options(share(Bytes(10, 0)), {0, 16, 16, 128}).error(), Error::InvalidOptions);
}

TEST(FontImport, FileRefusals) {
    // One byte above the limit. The content is all zeros and no font either, so this also shows
    // that the size is judged before the content.
    EXPECT_EQ(check_font_import_options(share(Bytes((16u << 20) + 1, 0)), cells_8x16).error(), Error::FileTooLarge);
    // Exactly 16 MiB passes the size check and is then read (and refused as no font).
    EXPECT_EQ(check_font_import_options(share(Bytes(16u << 20, 0)), cells_8x16).error(), Error::InvalidFont);
    // The signature of a WOFF file followed by the TrueType version number: the wrapped form is
    // refused, even though the font inside claims to be TrueType.
    EXPECT_EQ(check_font_import_options(share(Bytes{'w', 'O', 'F', 'F', 0, 1, 0, 0}), cells_8x16).error(),
              Error::InvalidFont);
    FontLayout no_outlines = square_font({{65, 65, 1}});
    no_outlines.with_glyf = false;
    EXPECT_EQ(check_font_import_options(share(build_font(no_outlines)), cells_8x16).error(), Error::InvalidFont);
    // A "glyf" record that reaches past the end of the file names no table.
    Bytes past_the_end = build_font(square_font({{65, 65, 1}}));
    // The directory is read from the intact file to find the position of the record. Index i is
    // used as the record's place in the file, so the reader has to keep the records in file order.
    const auto directory = read_sfnt_directory(past_the_end);
    ASSERT_TRUE(directory);
    for (std::size_t i = 0; i < directory->tables.size(); ++i) {
        if (std::string_view(directory->tables[i].tag.data(), 4) != "glyf") continue;
        const std::uint32_t length = static_cast<std::uint32_t>(past_the_end.size());
        // The directory starts after a 12 byte header and has 16 bytes a record, the last four
        // being the length, high byte first. For record 3 these are bytes 12 + 48 + 12 = 72 to 75.
        // The length becomes that of the whole file, and since the table starts after the
        // directory, its end falls outside.
        for (int b = 0; b < 4; ++b) past_the_end[12 + 16 * i + 12 + b] = static_cast<std::uint8_t>(length >> (24 - 8 * b));
    }
    EXPECT_EQ(check_font_import_options(share(past_the_end), cells_8x16).error(), Error::InvalidFont);
}

// The parser ends each contour with its own segment back to the start: a
// contour costs its move and its segments, with no close on top.
TEST(FontImport, EachContourCostsItsMoveAndSegments) {
    struct Case {
        const char* what;
        std::vector<ContourPoint> points;
        std::uint64_t commands;
    };
    // The first point is the move and each later on-curve point a line, with one more segment back
    // to the start: 1 + 3 + 1 = 5 for the square. In the second case the last point is off the
    // curve and becomes the control point of the closing curve, giving 1 + 2 + 1 = 4. In the third
    // the path touches its start halfway, which must not be taken for the end of the contour: 1 +
    // 5 + 1 = 7.
    const Case cases[] = {
        {"a square: four lines", {{100, 0}, {100, 600}, {500, 600}, {500, 0}}, 5},
        {"ending on a curve: two lines and a curve", {{100, 0}, {100, 600}, {500, 600}, {500, 0, false}}, 4},
        {"two triangles meeting at its start: six lines",
         {{100, 300}, {100, 600}, {400, 600}, {100, 300}, {400, 0}, {100, 0}},
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FontLayout layout = square_font({{65, 65, 1}});
        layout.glyphs[1] = contour_glyph(c.points);
        const Outcome out = run(build_font(layout), cells_8x16);
        // The streamed text is evaluated only when the assertion fails, so the error is not
        // dereferenced after a successful import.
        ASSERT_TRUE(out.font) << font_import_error_text(*out.error);
        // The job counts its command budget down from the maximum, so the difference is what the
        // outlines used. Only one character is mapped, hence this is the cost of a single glyph.
        EXPECT_EQ(IMPORT_MAX_COMMANDS - out.job.outline_commands_left, c.commands);
        EXPECT_GT(ink(**out.font, U'A'), 8u);
    }
}

TEST(FontImport, StepsAndProgress) {
    // A, B: two characters; with 65 the rendering takes two steps.
    for (const auto& [groups, found, total] :
         {std::tuple{std::vector<CmapGroup>{{65, 66, 1}}, 2u, 69u}, std::tuple{std::vector<CmapGroup>{{0x4E00, 0x4E00 + 64, 1}}, 65u, 70u}}) {
        FontLayout layout = square_font(groups);
        auto job = check_font_import_options(share(build_font(layout)), cells_8x16);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->steps_done, 0u);
        // Before the scan the number of characters is unknown, so the total is 68 scanning steps
        // plus one rendering step. The 68 come from 0x110000 code points at 16,384 a step.
        EXPECT_EQ(job->steps_total, 69u);
        // Stops one step short of the end of the scan, so that the change of stage can be seen on
        // the 68th step alone.
        for (int i = 0; i < 67; ++i) {
            const FontImportStep step = import_outline_font(*job);
            ASSERT_TRUE(step);
            EXPECT_EQ(step->work, 7u * 16384u);
            EXPECT_FALSE(step->font);
        }
        EXPECT_EQ(job->stage, ImportStage::Scanning);
        ASSERT_TRUE(import_outline_font(*job));
        EXPECT_EQ(job->stage, ImportStage::Rendering);
        EXPECT_EQ(job->found.size(), found);
        EXPECT_EQ(job->steps_done, 68u);
        // The end of the scan corrects the total: 2 characters fit in one rendering step, 68 + 1 =
        // 69, while 65 need two, 68 + 2 = 70.
        EXPECT_EQ(job->steps_total, total);
        std::optional<core::FontHandle> font;
        while (!font) {
            const FontImportStep step = import_outline_font(*job);
            ASSERT_TRUE(step);
            font = step->font;
        }
        EXPECT_EQ(job->steps_done, job->steps_total);
        EXPECT_EQ((*font)->glyphs.size(), found);
        // A job that has delivered its font is used up: a further call reports Finished and does
        // not deliver the font again.
        EXPECT_EQ(import_outline_font(*job).error(), Error::Finished);
    }
}

TEST(FontImport, PlacementInTheCell) {
    // 2048 units per em, ascender 1901, descender -483 at 16 pixels: scale
    // 1/128, baseline 13.5390625. The square spans x 256..1024 (pixels 2..8)
    // and y 0..1466 (its top at raster row -12 + 0.546875).
    FontLayout layout;
    layout.units_per_em = 2048;
    layout.ascender = 1901;
    layout.descender = -483;
    layout.advance = 1229;
    layout.glyphs = {Bytes{}, rect_glyph({256, 0, 1024, 1466})};
    layout.groups = {{65, 65, 1}};
    const Bytes bytes = build_font(layout);
    Outcome out = run(bytes, {8, 16, 16, 100});
    ASSERT_TRUE(out.font) << font_import_error_text(*out.error);
    EXPECT_FLOAT_EQ(out.job.scale, 0.0078125f);
    // The height from descender to ascender, 2384 / 128 = 18.625 pixels, is centred in the 16
    // pixel cell: (16 - 18.625) / 2 + 1901 / 128 = -1.3125 + 14.8515625. The top edge thus starts
    // above the cell, at a negative offset.
    EXPECT_FLOAT_EQ(out.job.baseline, 13.5390625f);
    // Column N((8 - 9.6015625) / 2) + 2 = 1; first raster row on cell row 2,
    // 45 % covered: ink at threshold 100.
    const std::string expected_100 =
        "........\n"
        "........\n"
        ".######.\n.######.\n.######.\n.######.\n.######.\n.######.\n"
        ".######.\n.######.\n.######.\n.######.\n.######.\n.######.\n"
        "........\n"
        "........\n";
    EXPECT_EQ(picture(**out.font, U'A'), expected_100);
    // At threshold 128 the partly covered top row is blank.
    out = run(bytes, {8, 16, 16, 128});
    ASSERT_TRUE(out.font);
    std::string expected_128 = expected_100;
    // Each line of the picture has 8 pixels and a line break, so row 2 starts at character 2 * 9 =
    // 18. Its coverage of 0.453 is about 115 of 255, which is ink at threshold 100 but not at 128.
    expected_128.replace(18, 8, "........");
    EXPECT_EQ(picture(**out.font, U'A'), expected_128);
}

TEST(FontImport, GlyphsAndCharacters) {
    // Space maps to a glyph without outline; 31 and 127..159 are never asked
    // for even when mapped.
    FontLayout layout = square_font({{31, 32, 2}, {65, 65, 1}, {120, 170, 1}});
    layout.glyphs.push_back(Bytes{});  // glyph 2
    const Outcome out = run(build_font(layout), cells_8x16);
    ASSERT_TRUE(out.font);
    const core::Font& font = **out.font;
    EXPECT_EQ(font.cell_width, 8u);
    EXPECT_EQ(font.cell_height, 16u);
    // The lookup comes before the ink count because a glyph without an outline has to be imported
    // as a blank cell, not left out.
    ASSERT_TRUE(core::find_glyph(font, U' '));
    EXPECT_EQ(ink(font, U' '), 0u);
    // The square spans 1.6..8 by 0..9.6 pixels: six full columns (the first,
    // 40 % covered, stays blank) by ten rows (the top one 60 % covered).
    EXPECT_EQ(ink(font, U'A'), 6u * 10u);
    EXPECT_FALSE(core::find_glyph(font, 31));
    // Glyph identifiers are the code points, each with its character, in ascending order.
    std::vector<char32_t> codes;
    for (const core::Glyph& g : font.glyphs) {
        EXPECT_EQ(g.character, std::optional<char32_t>(g.id));
        codes.push_back(g.id);
    }
    std::vector<char32_t> expected{32, 65};
    for (char32_t c = 120; c <= 170; ++c)
        if (c < 127 || c > 159) expected.push_back(c);
    EXPECT_EQ(codes, expected);
}

TEST(FontImport, RefusalsWhileRendering) {
    // 16 units per em at 256 pixels: the square is 6,400 pixels wide.
    FontLayout wide = square_font({{65, 65, 1}});
    wide.units_per_em = 16;
    Outcome out = run(build_font(wide), {8, 16, 256, 128});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, Error::ResourceLimit);
    // The step that fails is counted too: 68 for the scan and one for the rendering step that met
    // the oversized glyph.
    EXPECT_EQ(out.job.steps_done, 69u);
    // The failed job is finished.
    EXPECT_EQ(import_outline_font(out.job).error(), Error::Finished);
}

// --- Error texts -----------------------------------------------------------------

TEST(FontImport, ErrorMessages) {
    // The override is shared state that decides the language of the texts. The checks below do not
    // end the test when they fail, so the reset on the last line is reached and later tests see
    // the setting cleared.
    text::language_override = text::Language::English;
    EXPECT_EQ(font_import_error_text(Error::InvalidOptions),
              "Use cells from 1 to 64 pixels, a finite pixel height above 0 and at most 256, and a threshold "
              "from 1 to 255.");
    EXPECT_EQ(font_import_error_text(Error::FileTooLarge), "Font file exceeds the 16 MiB import limit.");
    EXPECT_EQ(font_import_error_text(Error::TooManyGlyphs), "Font exceeds the 65536 character import limit.");
    EXPECT_EQ(to_error_message(Error::Finished), text::ErrorMessage(text::ErrorMessageKind::ImportFinished));
    EXPECT_EQ(to_error_message(Error::ResourceLimit), text::ErrorMessage(text::ErrorMessageKind::ImportResourceLimit));
    text::language_override.reset();
}

// --- Outline recorder and glyph parts ----------------------------------------------

TEST(OutlineRecorder, KeepsAtMost8192Commands) {
    OutlineRecorder r;
    outline_move_to(r, 1, 2);
    outline_line_to(r, 3, 4);
    outline_quad_to(r, 5, 6, 7, 8);
    outline_curve_to(r, 9, 10, 11, 12, 13, 14);
    outline_close(r);
    ASSERT_EQ(r.commands.size(), 5u);
    // The coordinates a command does not use are zero, which lets whole commands be compared; a
    // quad fills four of the six values.
    EXPECT_EQ(r.commands[2], (OutlineCommand{OutlineKind::Quad, {5, 6, 7, 8, 0, 0}}));
    EXPECT_EQ(r.commands[3], (OutlineCommand{OutlineKind::Curve, {9, 10, 11, 12, 13, 14}}));
    EXPECT_EQ(r.commands[4], (OutlineCommand{OutlineKind::Close, {}}));
    while (r.commands.size() < 8192) outline_line_to(r, 0, 0);
    // Exactly 8192 commands still fit. The next one is dropped and only sets the overflow flag, so
    // the flag is the sole sign that the outline is incomplete.
    EXPECT_FALSE(r.overflow);
    outline_close(r);
    EXPECT_TRUE(r.overflow);
    EXPECT_EQ(r.commands.size(), 8192u);
}

// glyf data for count_glyph_parts: glyph ids index `glyphs`.
struct Glyf {
    Bytes loca, glyf;
    GlyfTables tables() const { return GlyfTables{loca, glyf, true, static_cast<std::uint32_t>(loca.size() / 4)}; }
};

// Packs the glyphs one after another and writes the start of each as a 4 byte offset, with a final
// entry for the end. Glyph i lies between entries i and i + 1: lengths 30 and 10 give the offsets
// 0, 30 and 40, and an empty glyph gives two equal entries.
Glyf glyf_of(const std::vector<Bytes>& glyphs) {
    Glyf g;
    for (const Bytes& data : glyphs) {
        put(g.loca, static_cast<std::uint32_t>(g.glyf.size()), 4);
        g.glyf.insert(g.glyf.end(), data.begin(), data.end());
    }
    put(g.loca, static_cast<std::uint32_t>(g.glyf.size()), 4);
    return g;
}

// A composite glyph: (flags, component) records.
Bytes composite(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& components) {
    Bytes out;
    // A contour count of -1 marks a composite glyph; the eight bytes after it are the bounding
    // box, left at zero.
    put(out, 0xFFFF, 2);
    put(out, 0, 8);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto [flags, glyph] = components[i];
        // Flag 0x20 says that another record follows. It is set here for all but the last record,
        // so callers pass only the flags they want to test.
        put(out, flags | (i + 1 < components.size() ? 0x20 : 0), 2);
        put(out, glyph, 2);
        // Flag 1 makes the two arguments words instead of bytes. The flags also decide how much
        // scale data follows: four values for 0x80, two for 0x40, one for 0x08. A reader that
        // skips the wrong length takes the next record from the wrong place.
        put(out, 0, (flags & 1) ? 4 : 2);  // the two arguments
        if (flags & 0x80) put(out, 0, 8);
        else if (flags & 0x40) put(out, 0, 4);
        else if (flags & 0x08) put(out, 0, 2);
    }
    return out;
}

// Starts at depth 0 with an empty memory, so no count remembered from another call can affect the
// result. The glyph must exist in the data, as the lookup is dereferenced unchecked.
GlyphParts parts_of(const Glyf& g, std::uint16_t glyph) {
    GlyphPartsMemory memory;
    return count_glyph_parts(g.tables(), *g.tables().glyph_data(glyph), 0, memory);
}

TEST(GlyphParts, Counting) {
    const Bytes square = rect_glyph({0, 0, 10, 10});  // four points: 3 + 2
    Bytes empty_contours{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes broken_simple = square;
    // Leaves the 10 byte header and half of the first contour's end point, so the number of points
    // cannot be read.
    broken_simple.resize(11);
    Bytes last_65535 = square;
    // Bytes 10 and 11 hold the last point index of the only contour. Set to 65535 it claims 65,536
    // points.
    last_65535[10] = 0xFF, last_65535[11] = 0xFF;
    // The place in this list is the glyph id that the composites and the checks below use, so a
    // new entry belongs at the end.
    const Glyf g = glyf_of({
        square,                                                      // 0
        empty_contours,                                              // 1
        broken_simple,                                               // 2
        last_65535,                                                  // 3
        composite({{0x0003, 0}, {0x0001, 0}, {0x0002, 1}}),          // 4: words, xy, point numbers
        composite({{0x0002 | 0x0008, 4}, {0x0002 | 0x0040, 4}, {0x0002 | 0x0080, 0}}),  // 5: scales
        composite({{0x0002, 6}}),                                    // 6: itself
        composite({{0x0002, 2}, {0x0002, 0}}),                       // 7: a broken component stops
        Bytes{0xFF},                                                 // 8: too short
    });
    EXPECT_EQ(parts_of(g, 0).count, 5u);
    EXPECT_EQ(parts_of(g, 1).count, 1u);
    EXPECT_TRUE(parts_of(g, 2).stop);
    EXPECT_TRUE(parts_of(g, 3).stop);
    // 1, then each component 1 plus its own count.
    EXPECT_EQ(parts_of(g, 4).count, 1u + (1 + 5) + (1 + 5) + (1 + 1));
    EXPECT_FALSE(parts_of(g, 4).stop);
    EXPECT_EQ(parts_of(g, 5).count, 1u + (1 + 15) + (1 + 15) + (1 + 5));
    // A glyph that holds itself is followed 32 levels deep, then stops.
    const GlyphParts self = parts_of(g, 6);
    EXPECT_TRUE(self.stop);
    // Each level adds one for the component and one for the glyph it leads to, on top of the
    // outermost glyph: 1 + 32 * 2 = 65. Without the depth limit the walk would not end.
    EXPECT_EQ(self.count, 1u + 32u * 2u);
    const GlyphParts broken = parts_of(g, 7);
    EXPECT_TRUE(broken.stop);
    // One for the glyph, one for its first component and one for the broken glyph behind it. The
    // second component would add 1 + 5, but the walk has stopped before it.
    EXPECT_EQ(broken.count, 1u + 1u + 1u);
    GlyphPartsMemory memory;
    const GlyphParts short_data = count_glyph_parts(g.tables(), Bytes{0xFF}, 0, memory);
    EXPECT_EQ(short_data.count, 1u);
    EXPECT_TRUE(short_data.stop);
}

TEST(GlyphParts, SharedComponentsAreCountedOnce) {
    // Glyph i + 1 holds glyph i twice, 24 levels: 2^24 parts if walked
    // naively, each level counted once with the memory.
    std::vector<Bytes> glyphs{rect_glyph({0, 0, 1, 1})};
    // A level holding the one below twice counts 1 + 2 * (1 + n): 5, 13, 29 and so on, or 8 * 2^24
    // - 3 = 134,217,725 for the top glyph. The 24 levels stay below the 32 at which the walk
    // stops, so the count alone makes the glyph too large.
    for (std::uint16_t i = 0; i < 24; ++i) glyphs.push_back(composite({{0x0002, i}, {0x0002, i}}));
    const Glyf g = glyf_of(glyphs);
    const GlyphParts parts = parts_of(g, 24);
    EXPECT_FALSE(parts.stop);
    EXPECT_GT(parts.count, IMPORT_MAX_GLYPH_PARTS);  // the caller refuses it
}

// --- Fonts from Debian packages ----------------------------------------------------------

std::optional<Bytes> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Stream buffer iterators hand over each byte as it is; formatted reading would skip bytes
    // that look like white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ImportedFont {
    const char* what;
    const char* path;
    bool cff;
};

const ImportedFont DEBIAN_FONTS[] = {
    {"DejaVu Sans Mono (TrueType)", "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", false},
    {"Nimbus Mono PS (CFF)", "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf", true},
};


// The rows that hold ink: first and last.
std::pair<int, int> ink_rows(const core::Font& font, char32_t c) {
    const core::Glyph* g = core::find_glyph(font, c);
    int first = -1, last = -1;
    for (std::uint32_t y = 0; g && y < font.cell_height; ++y)
        for (std::uint32_t x = 0; x < font.cell_width; ++x)
            if ((*g->bitmap)[y * font.cell_width + x]) {
                if (first < 0) first = static_cast<int>(y);
                last = static_cast<int>(y);
            }
    return {first, last};
}

class DebianFontImport : public testing::TestWithParam<ImportedFont> {};

TEST_P(DebianFontImport, CellSizesGivePlausibleGlyphs) {
    const ImportedFont& f = GetParam();
    const auto bytes = read_file(f.path);
    if (!bytes) GTEST_SKIP() << f.path << " is not installed (Debian packages fonts-dejavu-core, fonts-urw-base35)";
    const auto directory = read_sfnt_directory(*bytes);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->has("CFF "), f.cff);
    EXPECT_EQ(directory->has("glyf"), !f.cff);
    for (const FontImportOptions& o : {FontImportOptions{8, 16, 14, 128}, FontImportOptions{12, 24, 20, 128}}) {
        SCOPED_TRACE(testing::Message() << f.what << " " << o.cell_width << "x" << o.cell_height);
        const Outcome out = run(*bytes, o);
        ASSERT_TRUE(out.font) << font_import_error_text(*out.error);
        const core::Font& font = **out.font;
        EXPECT_GT(font.glyphs.size(), 200u);
        // The ink bounds are wide on purpose, since they must hold for two typefaces. An 8 x 16
        // cell has 128 pixels, so between 11 and 63 of them must be set; blank and nearly full
        // glyphs fail.
        const std::size_t cell = o.cell_width * o.cell_height;
        for (const char32_t c : {U'A', U'B', U'g', U'#'}) {
            SCOPED_TRACE(static_cast<char>(c));
            EXPECT_GT(ink(font, c), cell / 12);
            EXPECT_LT(ink(font, c), cell / 2);
        }
        EXPECT_NE(picture(font, U'A'), picture(font, U'B'));
        EXPECT_EQ(ink(font, U' '), 0u);
        // Capitals stand on the baseline, a descender reaches below it, a
        // full stop sits at the bottom of the capitals.
        const auto [a_top, a_bottom] = ink_rows(font, U'A');
        const auto [g_top, g_bottom] = ink_rows(font, U'g');
        const auto [dot_top, dot_bottom] = ink_rows(font, U'.');
        // Requires a free row above the capital and also fails on -1, so the comparisons that
        // follow start from a glyph that has ink.
        EXPECT_GE(a_top, 1);
        EXPECT_GT(a_bottom - a_top, static_cast<int>(o.cell_height) / 3);
        EXPECT_GT(g_bottom, a_bottom);
        EXPECT_GT(g_top, a_top);
        // One row of difference is allowed, as the lower edges of the two glyphs may round to
        // neighbouring rows.
        EXPECT_LE(std::abs(dot_bottom - a_bottom), 1);
        EXPECT_GT(dot_top, a_top + (a_bottom - a_top) / 2);
    }
}

TEST_P(DebianFontImport, OversizeGlyphsAreRefused) {
    const ImportedFont& f = GetParam();
    auto bytes = read_file(f.path);
    if (!bytes) GTEST_SKIP() << f.path << " is not installed (Debian packages fonts-dejavu-core, fonts-urw-base35)";
    // The same font claiming 16 units per em: at 256 pixels its glyphs are
    // thousands of pixels wide, past the raster's 1024 a side.
    const auto directory = read_sfnt_directory(*bytes);
    ASSERT_TRUE(directory);
    // The units per em are the two bytes at offset 18 of the head table, high byte first, so 0 and
    // 16 are written there. Outlines and checksums stay as they were: the import must get through
    // its checks and the scan, and fail only on the size of the glyphs.
    const auto head = std::find_if(directory->tables.begin(), directory->tables.end(),
                                   [](const SfntTableRecord& r) { return std::string_view(r.tag.data(), 4) == "head"; });
    ASSERT_NE(head, directory->tables.end());
    (*bytes)[head->offset + 18] = 0;
    (*bytes)[head->offset + 19] = 16;
    const Outcome out = run(*bytes, {8, 16, 256, 128});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, Error::ResourceLimit);
    EXPECT_EQ(out.job.steps_done, 69u);  // at the first glyphs
}

TEST(DebianFontImportLimits, AllGlyphsAtTheLargestSizePassTheRasterBudget) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const auto bytes = read_file(path);
    if (!bytes) GTEST_SKIP() << path << " is not installed (Debian package fonts-dejavu-core)";
    // 3,000-odd glyphs of some 30,000 raster pixels each at 256 pixels per em.
    const Outcome out = run(*bytes, {64, 64, 256, 128});
    ASSERT_TRUE(out.error);
    EXPECT_EQ(*out.error, Error::ResourceLimit);
    // Passing the budget means exceeding it: 3,000 glyphs of 30,000 pixels make about 90 million.
    // The step at which it runs out depends on the font, so the test asks only that the scan was
    // over.
    EXPECT_GT(out.job.steps_done, 68u);  // while rendering
}

TEST(DebianFontImportLimits, EveryContourCostsItsMoveAndSegments) {
    const char* path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const auto bytes = read_file(path);
    if (!bytes) GTEST_SKIP() << path << " is not installed (Debian package fonts-dejavu-core)";
    const Outcome out = run(*bytes, cells_8x16);
    ASSERT_TRUE(out.font) << font_import_error_text(*out.error);
    // An exact figure for the installed font file; other outlines or a different set of mapped
    // characters would change it as surely as a change in the way commands are counted.
    EXPECT_EQ(IMPORT_MAX_COMMANDS - out.job.outline_commands_left, 82352u);
}

// The glyph's rows in unifont.hex: 32 hex digits, one byte a row of 8 pixels.
std::optional<std::string> hex_picture(std::string_view digits) {
    if (digits.size() != 32) return std::nullopt;
    std::string out;
    for (std::size_t row = 0; row < 16; ++row) {
        const unsigned bits = std::stoul(std::string(digits.substr(2 * row, 2)), nullptr, 16);
        // The highest bit is the leftmost pixel, so bits are read from 7 down to 0: the digits 18
        // become "...##...".
        for (int x = 7; x >= 0; --x) out += (bits >> x) & 1 ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Unifont's outline font is drawn from the same pixels as its bitmap source:
// at 16 pixels an em in 8 x 16 cells, every narrow glyph comes back pixel for
// pixel. Marks without an advance are centred in the cell and so differ.
TEST(DebianFontImportLimits, UnifontComesBackPixelForPixel) {
    const char* otf = "/usr/share/fonts/opentype/unifont/unifont.otf";
    const char* hex = "/usr/share/unifont/unifont.hex";
    const auto bytes = read_file(otf);
    std::ifstream lines(hex);
    if (!bytes || !lines) GTEST_SKIP() << otf << " or " << hex << " is not installed (Debian packages fonts-unifont and unifont)";
    const Outcome out = run(*bytes, cells_8x16);
    ASSERT_TRUE(out.font) << font_import_error_text(*out.error);
    EXPECT_EQ(IMPORT_MAX_COMMANDS - out.job.outline_commands_left, 4165423u);  // under the limit
    const core::Font& font = **out.font;
    const auto directory = read_sfnt_directory(*bytes);
    ASSERT_TRUE(directory);
    const auto cmap_bytes = directory->table(*bytes, "cmap");
    ASSERT_TRUE(cmap_bytes);
    const auto cmap = read_character_map(*cmap_bytes);
    ASSERT_TRUE(cmap);
    // Asks the Unicode subtables in their order and takes the first that knows the character. The
    // glyph number is needed only to look up the advance.
    const auto glyph_of = [&](char32_t c) -> std::optional<std::uint32_t> {
        for (const CmapSubtable& subtable : cmap->unicode)
            if (const auto glyph = cmap_lookup(subtable, c)) return glyph;
        return std::nullopt;
    };
    std::size_t compared = 0, zero_advance = 0, zero_advance_differing = 0;
    std::vector<std::string> differing;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        ASSERT_NE(colon, std::string::npos) << line;
        const auto c = static_cast<char32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        const auto expected = hex_picture(std::string_view(line).substr(colon + 1));
        // Lines the import cannot answer are passed over: glyphs that are not 8 pixels wide, and
        // the control characters it does not ask for.
        if (!expected || c < 32 || (c >= 127 && c <= 159)) continue;  // wide glyphs, controls
        const auto glyph = glyph_of(c);
        if (!glyph || *glyph == 0) continue;
        const std::string imported = picture(font, c);
        // With an advance of 0 the centring moves the glyph by (8 - 0) / 2 = 4 columns, so these
        // marks are counted apart and only reported at the end.
        if (advance_width(*bytes, *directory, static_cast<std::uint16_t>(*glyph)) == 0) {
            ++zero_advance;
            if (imported != *expected) ++zero_advance_differing;
            continue;
        }
        ++compared;
        // Keeps the first five differing lines, enough to find the cause without flooding the
        // failure message.
        if (imported != *expected && differing.size() < 5) differing.push_back(line);
    }
    // Guards against an empty success: if the lookups failed and every line were skipped, the list
    // of differences would be empty as well.
    EXPECT_GT(compared, 6000u);  // of some 7,200 narrow glyphs
    EXPECT_TRUE(differing.empty()) << testing::PrintToString(differing);
    std::cout << compared << " narrow glyphs match; " << zero_advance_differing << " of " << zero_advance
              << " marks without an advance differ\n";
}

INSTANTIATE_TEST_SUITE_P(Fonts, DebianFontImport, testing::ValuesIn(DEBIAN_FONTS),
                         [](const testing::TestParamInfo<ImportedFont>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // readable font name with its spaces and brackets cannot serve. The
                             // name depends on cff alone, and a second font of the same kind would
                             // repeat it, which the framework does not accept.
                             return info.param.cff ? std::string("Cff") : std::string("TrueType");
                         });

}  // namespace
}  // namespace quillmere::io
