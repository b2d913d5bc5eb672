/*
 * Writes drawings as project text and reads them back, expecting an equal drawing however the text
 * is read: whole or in steps, with or without a worker pool. Reading in steps goes through a job
 * that is called again and again until it hands over the document or an error. The writer tests
 * fix the version chosen, the exact text, and how values the reader would refuse are mended. The
 * opening tests put faults at known offsets and take the whole reading without a pool as the
 * yardstick, so the stepped and pooled readings must report an equal error. Fixtures build the
 * drawings as loose parts, which are then finished into a document.
 */
#include "quillmere_io/project/project.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>

#include "project_fixtures.hpp"

namespace quillmere::io {
namespace {

using core::Document;
using fixtures::document_of;
using fixtures::expect_same_document;
using fixtures::parts_of;

// Safe to call on either outcome: the error is looked at only when there is no drawing, so it can
// be streamed into an assertion without first testing the result.
std::string describe(const std::expected<Document, FormatError>& result) {
    return result ? std::string("a drawing") : text::debug_form(result.error());
}

// Reads the text in background steps, as a worker does.
std::expected<Document, FormatError> open_in_steps(const std::string& text, std::uint32_t* steps = nullptr,
                                                   core::WorkerPool* pool = nullptr) {
    // The job gets its own shared copy of the text, so it doesn't depend on the caller's string. A
    // null pool means the steps run without worker threads.
    ProjectOpenJob job = new_project_open_job(std::make_shared<const std::string>(text), pool);
    for (;;) {
        auto step = open_project_job(job);
        if (!step) return std::unexpected(step.error());
        // A step that reports no work fails the test but doesn't end the loop; only an error or a
        // finished document does.
        EXPECT_GE(step->work, 1u);
        if (step->document) {
            // The total is not known ahead. While reading goes on it stands one above the steps
            // done, so after 3 unfinished steps it reads 4, and on the last step the two meet.
            EXPECT_EQ(job.steps_in_all, job.steps_done);
            if (steps) *steps = job.steps_done;
            return std::move(*step->document);
        }
        EXPECT_EQ(job.steps_in_all, job.steps_done + 1);
    }
}

// Reads the text both whole and in steps and compares the two results, but leaves comparing with
// the source to the caller, since some tests expect a difference. If the whole reading fails, the
// source itself comes back, so the caller can go on; the failure is already recorded by then.
Document round_trip(const Document& d) {
    const std::string text = write_project_text(d);
    auto read = open_project_bytes(text);
    EXPECT_TRUE(read.has_value()) << describe(read) << "\n" << text.substr(0, 2000);
    if (!read) return d;
    auto stepped = open_in_steps(text);
    EXPECT_TRUE(stepped.has_value()) << describe(stepped);
    if (stepped) expect_same_document(*read, *stepped);
    return std::move(*read);
}

core::LayerSettings moved_by(std::int32_t x) {
    core::LayerSettings s;
    s.position.static_value = {x, 0};
    return s;
}

// The tracks start at the defaults of the kind, so a test sets just the parameters it is about.
// Tracks left at their defaults add no lines to the text.
core::EffectInstance effect(core::EffectKind kind, bool enabled) {
    core::EffectInstance e = core::default_effect_params(kind);
    e.enabled = enabled;
    return e;
}

// Replaces the layer's settings as a whole, so anything set on them earlier is lost. The index is
// not checked and must be below the number of layers.
Document with_settings(core::LoadedParts parts, std::size_t layer, core::LayerSettings settings) {
    parts.layers[layer].settings = std::move(settings);
    return document_of(std::move(parts));
}

// Every section and feature at once.
Document everything() {
    core::LoadedParts parts = parts_of(5, 3, 4, 3);
    parts.cell_shape = core::cell_shape_square;
    // An axis runs from 1 to twice the size less one. At 5 wide that makes 9 the highest value for
    // x, and 1 is the lowest for y, so both ends are covered.
    parts.mirror_x = 9;
    parts.mirror_y = 1;
    parts.palette.push_back({0xAB, 0xCD, 0xEF});
    // Blanks in front, doubled and at the end must all survive. The name follows one separating
    // blank, so the written line shows three blanks before "two".
    parts.layers[0].name = "  two  blanks ";
    // A group comes after the layers inside it: layer 0 at depth 1 belongs to layer 1, the closed
    // group at depth 0. Layer 2 is an open group with nothing in it.
    parts.layers[0].depth = 1;
    parts.layers[0].locked = true;
    parts.layers[1].name = "";
    parts.layers[1].kind = core::LayerKind::ClosedGroup;
    parts.layers[1].visible = false;
    parts.layers[2].kind = core::LayerKind::OpenGroup;
    core::LayerSettings& s = parts.layers[3].settings;
    // The keys stand in rising frame order with at most one to a frame, which the reader relies
    // on; the writer drops keys that break this.
    s.position.keys.push_back({0, {-4096, 4096}, core::easing_bezier, core::ease_in_controls});
    s.position.keys.push_back({2, {3, -3}, core::easing_hold, core::linear_controls});
    s.anchor.static_value = {1, 2};
    s.scale.keys.push_back({1, 1600, core::easing_bezier, core::ease_in_out_controls});
    s.rotation.static_value = -36000;
    s.opacity.keys.push_back({0, 0, core::easing_bezier, core::ease_out_controls});
    core::EffectInstance hue = effect(core::EffectKind::Hue, false);
    // A track's value carries its own type, and that type has to match the parameter: tracks 0 and
    // 1 of this effect take integers, track 3 a choice. A value of another type would be replaced
    // on writing and the drawings would no longer compare equal.
    hue.tracks[0].static_value = std::int32_t{-180};
    hue.tracks[1].keys.push_back({0, std::int32_t{50}, core::easing_bezier, core::ease_in_controls});
    hue.tracks[1].keys.push_back({2, std::int32_t{-50}, core::easing_hold, core::linear_controls});
    hue.tracks[3].static_value = core::ChoiceParam{1};
    core::EffectInstance glyphs = effect(core::EffectKind::ReplaceGlyph, true);
    glyphs.tracks[0].static_value = core::GlyphParam{7};
    // Parameters that can't be blended take keys that hold, whatever their type. The generated
    // drawings ask param_interpolated for the same choice.
    glyphs.tracks[1].keys.push_back({1, core::GlyphParam{}, core::easing_hold, core::linear_controls});
    core::EffectInstance colours = effect(core::EffectKind::ReplaceColor, true);
    colours.tracks[1].static_value = core::ColorParam{64};
    core::EffectInstance jitter = effect(core::EffectKind::Jitter, true);
    jitter.tracks[3].keys.push_back({0, std::int32_t{5}, core::easing_hold, core::linear_controls});
    s.effects = {hue, glyphs, colours, jitter};
    // Zero and the largest 32-bit unsigned value have to pass through the text unchanged.
    parts.frames = {0, 4294967295u, 40};
    // Layer 2 shows one cel through frames 0 to 2.
    fixtures::share_cel(parts, 2, 0, 1);
    // Chained on the call before: frame 1 already shows frame 0's cel, so passing it on to frame 2
    // leaves one cel for all three frames.
    fixtures::share_cel(parts, 2, 1, 2);
    // Both ends of a tag are included, so 2 to 2 covers a single frame and 0 to 2 all three. Tags
    // may overlap, and a name may be empty or hold doubled blanks.
    parts.tags = {{"intro", 0, 1}, {"", 2, 2}, {"a  b", 0, 2}};
    Document d = document_of(std::move(parts));
    // The picture goes on last because it is attached to a finished document, not to the loose
    // parts.
    core::Reference r = fixtures::small_reference(3, 2);
    r.x = -1048576;
    r.y = 1048576;
    r.shown_width = 65536;
    r.opacity = 0;
    r.visible = false;
    return fixtures::with_picture(std::move(d), std::move(r));
}

// One feature alone, the lowest version that can hold it, and a piece of text that proves it was
// written. The line breaks around the piece pin whole lines, so "same 0 1" can't be satisfied by
// "same 0 10".
struct VersionCase {
    const char* what;
    std::function<Document()> make;
    std::uint32_t version;
    const char* line;  // a line the text must hold, or empty
};

TEST(ProjectWriter, LowestVersionThatHoldsTheDrawing) {
    // The cases rise from version 1 to 8. Where a feature is new to a version, its neighbours are
    // left at their defaults, so the number can't come from something else in the drawing.
    const VersionCase cases[] = {
        {"a new 80 x 25 drawing", [] { return *core::new_document(80, 25, fixtures::small_font()); }, 1,
         "\ncel 0 0\n"},
        {"cells", [] { return document_of(parts_of(3, 2, 2, 2)); }, 1, "\n  0:0:- 7:2:3 .\n"},
        {"square cells",
         [] {
             auto p = parts_of(3, 2, 1, 1);
             p.cell_shape = core::cell_shape_square;
             return document_of(std::move(p));
         },
         2, "\ncells square\n"},
        {"a mirror axis",
         [] {
             // With a height of 2 the axis may be 1 to 3, so this is its upper end. The axis that
             // is not set still has its place in the line, as "-".
             auto p = parts_of(3, 2, 1, 1);
             p.mirror_y = 3;
             return document_of(std::move(p));
         },
         3, "\nmirror - 3\n"},
        {"a picture only", [] { return fixtures::with_picture(document_of(parts_of(3, 2, 1, 1)), fixtures::small_reference(2, 2)); },
         4, "\nreference 0 0 2 100 visible\n"},
        {"a repeated cel",
         [] {
             // Frame 1 of layer 0 shows the cel of frame 0. The line names the layer and then the
             // frame that repeats.
             auto p = parts_of(3, 2, 1, 2);
             fixtures::share_cel(p, 0, 0, 1);
             return document_of(std::move(p));
         },
         5, "\nsame 0 1\n"},
        {"a static move", [] { return with_settings(parts_of(3, 2, 1, 1), 0, moved_by(1)); }, 5,
         "\nvalue position 1 0\n"},
        {"a position key",
         [] {
             core::LayerSettings s;
             // In the expected line the first 1 is the frame and "1 0" the position. The easing's
             // name comes from the controls: a bezier key with linear controls is written as
             // "linear".
             s.position.keys.push_back({1, {1, 0}, core::easing_bezier, core::linear_controls});
             return with_settings(parts_of(3, 2, 1, 2), 0, s);
         },
         5, "\nkey position 1 1 0 linear\n"},
        {"a static opacity",
         [] {
             core::LayerSettings s;
             s.opacity.static_value = 50;
             return with_settings(parts_of(3, 2, 1, 1), 0, s);
         },
         6, "\nvalue opacity 50\n"},
        {"a group",
         [] {
             // The layer inside comes first and its group after it, so the depth goes on layer 0
             // and the kind on layer 1.
             auto p = parts_of(3, 2, 2, 1);
             p.layers[0].depth = 1;
             p.layers[1].kind = core::LayerKind::OpenGroup;
             return document_of(std::move(p));
         },
         6, "\ngroup open\n"},
        {"a disabled hue",
         [] {
             core::LayerSettings s;
             // The expected text runs straight from the effect line to "frames 1", which shows
             // that no parameter lines follow for an effect at its defaults, while the disabled
             // effect itself is kept.
             s.effects.push_back(effect(core::EffectKind::Hue, false));
             return with_settings(parts_of(3, 2, 1, 1), 0, s);
         },
         7, "\neffect hue off\nframes 1\n"},
        {"a disabled trails",
         [] {
             core::LayerSettings s;
             s.effects.push_back(effect(core::EffectKind::Trails, false));
             return with_settings(parts_of(3, 2, 1, 1), 0, s);
         },
         8, "\neffect trails off\n"},
        {"everything", everything, 8, "\nlayer visible locked   two  blanks \ndepth 1\n"},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Document d = c.make();
        EXPECT_EQ(choose_project_version(d), c.version);
        const std::string text = write_project_text(d);
        // The line break after the number matters: without it, a text of version 10 would pass for
        // version 1.
        EXPECT_TRUE(text.starts_with("quillmere " + std::to_string(c.version) + "\n")) << text.substr(0, 40);
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        expect_same_document(round_trip(d), d);
    }
}

TEST(ProjectWriter, NewDrawingTextInFull) {
    // The smallest font there is room for: one glyph of a single set pixel. In the expected text
    // the character appears as U+0023, and the "#" on the next line is the pixel.
    core::FontHandle font = *core::new_font(1, 1);
    ASSERT_TRUE(core::insert_font_glyph(font, 0, U'#', {1}));
    Document d = *core::new_document(2, 1, font);
    // Colours are written as two hex digits a channel, so 255, 128, 1 gives ff8001.
    d.palette = {{0, 0, 0}, {255, 128, 1}};
    // A cell is written as glyph, colour and background, with "-" for what it lacks: glyph 0 in
    // colour 1 gives 0:1:-, and a bare background of colour 0 gives -:-:0.
    core::set_grid_cell(d.cels[0], 0, 0, fixtures::glyph_cell(0, 1));
    core::set_grid_cell(d.cels[0], 1, 0, fixtures::back_cell(0));
    d.layers[0].name = "a\nb";
    // The whole text is compared, so this also fixes the order of the sections, the counts in
    // front of them and the two-blank indent. A change to any of these breaks files already
    // written, not just this test.
    EXPECT_EQ(write_project_text(d),
              "quillmere 1\ncanvas 2 1\npalette 2\n  000000\n  ff8001\nfont 1 1 1\nglyph 0 U+0023\n  #\n"
              "layers 1\nlayer visible unlocked a b\nframes 1\nframe 100\ntags 0\ncel 0 0\n  0:1:- -:-:0\n");
}

TEST(ProjectWriter, NamesWithLineBreaksComeBackWithBlanks) {
    auto p = parts_of(3, 2, 1, 1);
    // A name shares its line with the rest of the record, so a raw line break would cut the record
    // in two. Each break character becomes one blank: "\r\n" leaves two, a lone "\n" one.
    p.layers[0].name = "one\r\ntwo";
    p.tags = {{"x\ny", 0, 0}};
    const Document back = round_trip(document_of(std::move(p)));
    EXPECT_EQ(back.layers[0].name, "one  two");
    EXPECT_EQ(back.tags[0].name, "x y");
}

TEST(ProjectWriter, EasingsAndHeldParametersComeBackAsWritten) {
    core::LayerSettings s;
    // The text names an easing instead of listing its control numbers, so controls can change on
    // the way: these four come back as linear_controls.
    s.rotation.keys.push_back({0, 10, core::easing_bezier, {100, 0, 900, 1000}});
    s.effects.push_back(effect(core::EffectKind::Jitter, true));
    s.effects[0].tracks[3].keys.push_back({1, std::int32_t{3}, core::easing_hold, core::linear_controls});
    const Document back = round_trip(with_settings(parts_of(3, 2, 1, 2), 0, s));
    EXPECT_EQ(back.layers[0].settings.rotation.keys[0].controls, core::linear_controls);
    const std::string text = write_project_text(back);
    // Read as track 3, a key on frame 1, value 3. The easing has to be "hold" here, since the key
    // was made with easing_hold.
    EXPECT_NE(text.find("\nparam 3 key 1 3 hold\n"), std::string::npos) << text;
    // An effect at its defaults is the effect line alone.
    EXPECT_NE(text.find("\neffect jitter on\nparam 3 key"), std::string::npos) << text;
}

// Values the reader refuses never reach the file: a drawing built past the
// model's checks still writes a text that opens.
TEST(ProjectWriter, MendsValuesTheReaderWouldRefuse) {
    // The values are changed on the finished document, because putting them in the parts would
    // send them through the model's checks first.
    Document d = document_of(parts_of(3, 2, 1, 2));
    core::LayerSettings& s = d.layers[0].settings;
    // Out of range, so it is pulled in to the upper limit of 1600 and not dropped.
    s.scale.static_value = 5000;
    // Two keys on frame 1 and one on frame 7 of a two-frame drawing: one key is left. The test
    // doesn't say which of the two on frame 1 wins.
    s.position.keys.push_back({1, {0, 0}, core::easing_bezier, core::linear_controls});
    s.position.keys.push_back({1, {2, 2}, core::easing_bezier, core::linear_controls});
    s.position.keys.push_back({7, {3, 3}, core::easing_bezier, core::linear_controls});
    core::EffectInstance hue = effect(core::EffectKind::Hue, true);
    hue.tracks[0].static_value = core::GlyphParam{};  // of the wrong type
    hue.tracks[1].keys.push_back({0, core::ColorParam{3}, core::easing_bezier, core::linear_controls});
    // The last track is missing as well, so the writer can't count on an effect having all the
    // tracks its kind calls for.
    hue.tracks.pop_back();
    // Nine effects, where a layer keeps eight: the one too many is left out.
    s.effects.assign(9, hue);
    // A tag reaching past the last frame is dropped whole, not shortened, and the mirror axis
    // below, far above the limit of 5 for a width of 3, is dropped too.
    d.tags.push_back({"late", 1, 9});
    d.mirror_x = 99;
    d.reference = fixtures::small_reference(2, 1);
    d.reference->encoded = std::make_shared<const std::vector<std::uint8_t>>();  // no stored PNG

    // The drawing read back is meant to differ from the one written, so the checks below name each
    // mended value in place of a full comparison.
    const std::string text = write_project_text(d);
    auto read = open_project_bytes(text);
    ASSERT_TRUE(read.has_value()) << describe(read) << "\n" << text;
    const core::LayerSettings& back = read->layers[0].settings;
    EXPECT_EQ(back.scale.static_value, 1600);
    ASSERT_EQ(back.position.keys.size(), 1u);
    EXPECT_EQ(back.effects.size(), 8u);
    EXPECT_EQ(back.effects[0].tracks[0].static_value, core::ParamValue{std::int32_t{0}});
    EXPECT_TRUE(read->tags.empty());
    EXPECT_FALSE(read->mirror_x);
    ASSERT_TRUE(read->reference);
    // With no stored PNG to copy, the picture has to be encoded from its pixels, and those must
    // come back exactly.
    EXPECT_EQ(*read->reference->pixels, *d.reference->pixels);
}

// Generated drawings: any mix of sizes, layers, frames, cells, repeats,
// names, motion, effects, tags and mirror axes reads back equal.
TEST(ProjectWriter, GeneratedDrawingsReadBackEqual) {
    // The fixed seed gives the same sequence on each run, so the number of a failing round is
    // enough to find it again. All draws share this generator: adding or removing one changes
    // everything generated after it.
    std::mt19937 random(20261221);
    // Gives 0 to n - 1. Zero for n would divide by zero, which is why the calls below keep their
    // argument at 1 or more.
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::uint32_t w = 1 + below(9);
        const std::uint32_t h = 1 + below(5);
        const std::size_t layers = 1 + below(4);
        const std::size_t frames = 1 + below(4);
        core::LoadedParts p = parts_of(w, h, layers, frames);
        // From 1 to 70 colours, shrinking or growing what the fixture made. The fixture's cels may
        // use colours that are now gone, which is one more reason they are cleared below.
        p.palette.resize(1 + below(70), core::Rgb{static_cast<std::uint8_t>(below(256)), 7, 9});
        p.cell_shape = static_cast<std::uint8_t>(below(2));
        if (below(3) == 0) p.mirror_x = 1 + below(2 * w - 1);
        if (below(3) == 0) p.mirror_y = 1 + below(2 * h - 1);
        p.cels.clear();
        // One entry for each layer of each frame, frame by frame, holding an index into the cels.
        // Layer l of frame f is at f * layers + l.
        std::vector<std::uint32_t> slots;
        for (std::size_t f = 0; f < frames; ++f) {
            for (std::size_t l = 0; l < layers; ++l) {
                if (f > 0 && below(3) == 0) {
                    // Repeats the same layer's entry from the frame before. With 3 layers, frame 2
                    // and layer 1 look up entry (2 - 1) * 3 + 1 = 4. This needs the frames in the
                    // outer loop, so that the earlier frame is already filled in.
                    slots.push_back(slots[(f - 1) * layers + l]);
                    continue;
                }
                core::Grid g = core::new_grid(w, h);
                // At most w * h writes, possibly none. Several may land on one cell, so grids come
                // out anywhere from blank to nearly full.
                for (std::uint32_t i = below(w * h + 1); i > 0; --i) {
                    const core::ColorId colour = below(static_cast<std::uint32_t>(p.palette.size()));
                    const core::GlyphId glyphs[] = {0, 1, 7, 9};
                    const std::optional<core::ColorId> back =
                        below(2) ? std::optional<core::ColorId>(below(static_cast<std::uint32_t>(p.palette.size())))
                                 : std::nullopt;
                    // About a third of the cells get no glyph, and half of those no background
                    // either, so a wholly empty cell is also set explicitly.
                    const core::Cell cell = below(3) ? fixtures::glyph_cell(glyphs[below(4)], colour, back)
                                                     : core::Cell(std::nullopt, back);
                    core::set_grid_cell(g, static_cast<std::int32_t>(below(w)), static_cast<std::int32_t>(below(h)), cell);
                }
                // Taken before the grid is added, while the size is still the index the new grid
                // will get.
                slots.push_back(static_cast<std::uint32_t>(p.cels.size()));
                p.cels.push_back(std::move(g));
            }
        }
        p.slots = slots;
        for (core::Layer& layer : p.layers) {
            layer.visible = below(2);
            layer.locked = below(2);
            // Half the names are empty and the rest start with up to two blanks, such as "  n42
            // x", so that a reader trimming its lines would be caught.
            layer.name = below(2) ? "" : std::string(below(3), ' ') + "n" + std::to_string(below(100)) + " x";
            core::LayerSettings& s = layer.settings;
            // Draws 0 to 8192 and shifts it, so x covers -4096 to 4096 with both ends possible.
            if (below(2)) s.position.static_value = {static_cast<std::int32_t>(below(8193)) - 4096, 5};
            if (below(3) == 0) s.opacity.static_value = static_cast<std::int32_t>(below(101));
            for (std::uint64_t f = 0; f < frames; ++f) {
                if (below(3) == 0) s.scale.keys.push_back({f, static_cast<std::int32_t>(1 + below(1600)),
                                                           below(2) ? core::easing_hold : core::easing_bezier,
                                                           core::ease_in_controls});
            }
            for (std::uint32_t e = below(3); e > 0; --e) {
                // The 8 stands for the kinds numbered 0 to 7. A kind added after them is not
                // generated until this number is raised.
                core::EffectInstance fx = effect(static_cast<core::EffectKind>(below(8)), below(2));
                const auto params = core::effect_params(fx.kind);
                const std::size_t i = below(static_cast<std::uint32_t>(params.size()));
                if (params[i].kind == core::ParamKind::Integer) {
                    // The + 1 lets the highest value come up too: a range of -50 to 50 draws from
                    // 101 values. Parameters that aren't integers are left at their defaults.
                    fx.tracks[i].static_value = params[i].min + static_cast<std::int32_t>(below(
                                                                    static_cast<std::uint32_t>(params[i].max - params[i].min + 1)));
                    fx.tracks[i].keys.push_back({frames - 1, params[i].max,
                                                 core::param_interpolated(params[i]) ? core::easing_bezier : core::easing_hold,
                                                 core::ease_out_controls});
                }
                s.effects.push_back(std::move(fx));
            }
        }
        for (std::uint32_t t = below(3); t > 0; --t) {
            const std::uint64_t first = below(static_cast<std::uint32_t>(frames));
            // The last frame can't pass the end of the drawing: with 4 frames and a first of 2,
            // below(2) gives 0 or 1, so the tag ends on 2 or 3.
            p.tags.push_back({"t" + std::to_string(t), first, first + below(static_cast<std::uint32_t>(frames - first))});
        }
        auto made = core::finish_loaded_document(p);
        if (!made) continue;  // a generated group structure the model refuses
        expect_same_document(round_trip(*made), *made);
        // Stops at the first round that fails, as later rounds would bury its message under their
        // own.
        if (HasFailure()) break;
    }
}

TEST(ProjectOpening, SteppedReadingStopsInBoundedSteps) {
    // About 3 MiB of cel rows: at least six steps of 512 KiB.
    Document d = document_of(parts_of(1024, 1024, 1, 1));
    for (std::int32_t y = 0; y < 1024; ++y) {
        for (std::int32_t x = 0; x < 1024; x += 3) core::set_grid_cell(d.cels[0], x, y, fixtures::glyph_cell(1, 2));
    }
    const std::string text = write_project_text(d);
    // 3 MiB is six times 512 KiB, so the step count expected below follows from this size. Should
    // the format grow tighter, this line fails first and tells why.
    ASSERT_GT(text.size(), 3u << 20);
    std::uint32_t steps = 0;
    auto stepped = open_in_steps(text, &steps);
    ASSERT_TRUE(stepped.has_value()) << describe(stepped);
    EXPECT_GE(steps, 6u);
    expect_same_document(*stepped, d);
}

// The pool writes the same text and reads the rows of many records at
// once: the same drawing as one thread, whole or in steps, and the same
// first fault.
TEST(ProjectOpening, ThePoolReadsAsOneThreadDoes) {
    core::LoadedParts parts = parts_of(700, 300, 3, 2);
    fixtures::share_cel(parts, 1, 0, 1);
    Document d = document_of(std::move(parts));
    for (std::size_t c = 0; c < d.cels.size(); ++c) {
        for (std::int32_t y = 0; y < 300; ++y) {
            // Start and stride change with the cel and the row, so rows differ in length and a row
            // put in the wrong place would show.
            for (std::int32_t x = static_cast<std::int32_t>(c); x < 700; x += 2 + y % 3) {
                core::set_grid_cell(d.cels[c], x, y, fixtures::glyph_cell(x % 2 == 0 ? 9 : 1, (x + y) % 16, y % 4));
            }
        }
    }
    const std::string text = write_project_text(d);
    ASSERT_GT(text.size(), 1u << 20);
    core::WorkerPool pool(4);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two texts of over a megabyte
    // each.
    EXPECT_TRUE(write_project_text(d, &pool) == text);
    auto whole = open_project_bytes(text, &pool);
    ASSERT_TRUE(whole.has_value()) << describe(whole);
    expect_same_document(*whole, d);
    ProjectOpenJob job = new_project_open_job(std::make_shared<const std::string>(text), &pool);
    for (;;) {
        auto step = open_project_job(job);
        ASSERT_TRUE(step.has_value()) << text::debug_form(step.error());
        if (step->document) {
            expect_same_document(*step->document, d);
            break;
        }
    }

    // Finds the first byte of a row's first token. The first line break passed ends the record
    // line, so row 40 takes 41 of them, and the + 2 skips the indent.
    const auto row_start = [&](const std::string& in, std::string_view record, std::size_t row) {
        std::size_t at = in.find(record);
        for (std::size_t i = 0; i <= row; ++i) at = in.find('\n', at) + 1;
        return at + 2;
    };
    std::string bad_row = text;
    bad_row.replace(row_start(bad_row, "cel 2 0\n", 40), 1, "5");
    std::string bad_record = text;
    // The new name is as long as the old one, so no offset moves. The record is now out of turn:
    // layer 0 stands where layer 2 of frame 1 is due.
    bad_record.replace(bad_record.find("cel 2 1\n"), 7, "cel 0 1");
    std::string both = bad_record;
    both.replace(row_start(both, "cel 2 0\n", 40), 1, "5");
    for (const std::string* faulty : {&bad_row, &bad_record, &both}) {
        const auto alone = open_project_bytes(*faulty);
        const auto shared = open_project_bytes(*faulty, &pool);
        ASSERT_FALSE(alone.has_value());
        ASSERT_FALSE(shared.has_value());
        EXPECT_EQ(shared.error(), alone.error());
    }
    // The bad row is in the record before the bad record line, so it must win even though worker
    // threads may reach it later than the reader reaches the record line.
    EXPECT_EQ(open_project_bytes(both, &pool).error(), open_project_bytes(bad_row).error());
    EXPECT_EQ(open_project_bytes(bad_record, &pool).error().message, ErrorMessage::file_expected_cel(2, 1));
}

// A drawing whose cells vary from row to row and cel to cel.
Document patterned(std::uint32_t w, std::uint32_t h, std::size_t layers, std::size_t frames) {
    Document d = document_of(parts_of(w, h, layers, frames));
    for (std::size_t c = 0; c < d.cels.size(); ++c) {
        for (std::uint32_t y = 0; y < h; ++y) {
            // Row 0 of cel 0 sets every x; row 1 starts at 1 and sets 1, 3, 5 and so on. Multiples
            // of 5 get a bare background, so tokens differ in length as well as in value.
            for (std::uint32_t x = static_cast<std::uint32_t>((c + y) % 3); x < w; x += 1 + (y + c) % 4) {
                const auto xi = static_cast<std::int32_t>(x);
                const auto yi = static_cast<std::int32_t>(y);
                core::set_grid_cell(d.cels[c], xi, yi, x % 5 == 0 ? fixtures::back_cell((x + y) % 16)
                                                                  : fixtures::glyph_cell(x % 2 == 0 ? 9 : 7, y % 16, c % 3));
            }
        }
    }
    return d;
}

// Steps gather rows into batches for the pool, which later steps check:
// the drawing read is the same whatever the rows' shape and however
// records, steps and batches fall across each other.
TEST(ProjectOpening, OverlappedStepsReadTinyAndHugeRows) {
    const struct {
        std::uint32_t w, h;
        std::size_t layers, frames;
    } cases[] = {
        {1, 1024, 40, 8},  // many records in each step
        {1024, 1024, 2, 1},  // records spread over many steps
        {1024, 3, 64, 4},
        {3, 2, 1, 1},  // a single step
    };
    core::WorkerPool pool(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.layers << "x" << c.frames);
        const Document d = patterned(c.w, c.h, c.layers, c.frames);
        const std::string text = write_project_text(d);
        auto stepped = open_in_steps(text, nullptr, &pool);
        ASSERT_TRUE(stepped.has_value()) << describe(stepped);
        expect_same_document(*stepped, d);
    }
}

// Faults put into a written text at a byte offset.
void bad_token(std::string& t, std::size_t at) { t[at] = 'x'; }
// Gives the row one cell too many. The text grows by two bytes, so offsets behind this point are
// no longer right.
void extra_token(std::string& t, std::size_t at) { t.insert(at, ". "); }
// Fits records whose layer and frame have one digit each, as all seven characters of "cel 1 0" are
// replaced.
void bad_record(std::string& t, std::size_t at) { t.replace(at, 7, "cel 0 0"); }
// The offset counts in the text before any fault is put in.
struct Fault {
    std::size_t at;
    void (*make)(std::string&, std::size_t);
};

// The rows of a step are checked only at a later one, in batches gathered
// over several steps, yet the fault reported is still the first in line
// order, the same as one thread reading the whole text reports.
TEST(ProjectOpening, OverlappedStepsReportTheFirstFault) {
    const Document d = patterned(1024, 1024, 4, 1);
    const std::string text = write_project_text(d);
    // Two batches of 8 MiB at least, the second past step 20.
    ASSERT_GT(text.size(), 26u * (512u << 10));
    // The first byte of a row's first token, rows counted from the record line.
    const auto row_at = [&](std::string_view record, std::size_t row) {
        std::size_t at = text.find(record);
        for (std::size_t i = 0; i <= row; ++i) at = text.find('\n', at) + 1;
        return at + 2;
    };
    // A row's first byte about `steps` steps of 512 KiB into the text: steps
    // drift from those marks by less than a row each.
    const auto row_in_step = [&](double steps) {
        // The + 3 steps over the line break and the two-blank indent to the row's first token.
        // Callers aim at the middle of a step, as 2.5, so that the drift can't push the row into a
        // neighbouring step.
        return text.find('\n', static_cast<std::size_t>(steps * (512 << 10))) + 3;
    };
    const std::size_t second_record = text.find("cel 1 0\n");
    // The pairs set a fault noticed early against one noticed late. A bad record line, for
    // instance, can be met while the row before it still waits to be checked, and the row must
    // still be the one reported.
    const struct {
        const char* name;
        std::vector<Fault> faults;  // put in from the end, so offsets hold
    } cases[] = {
        {"one bad token", {{row_at("cel 0 0\n", 300), bad_token}}},
        {"in a step and the next", {{row_in_step(3.5), extra_token}, {row_in_step(2.5), bad_token}}},
        {"in a step and the one after the next", {{row_in_step(4.5), bad_token}, {row_in_step(2.5), extra_token}}},
        {"in one step", {{row_at("cel 0 0\n", 310), bad_token}, {row_at("cel 0 0\n", 300), extra_token}}},
        {"a row before a bad record line", {{second_record, bad_record}, {row_at("cel 0 0\n", 1023), bad_token}}},
        {"a bad record line before rows", {{row_at("cel 1 0\n", 2), bad_token}, {second_record, bad_record}}},
        {"in the next batch alone", {{row_in_step(24.5), bad_token}}},
        {"in a batch and the next", {{row_in_step(20.5), bad_token}, {row_in_step(10.5), extra_token}}},
        {"in the last row", {{row_at("cel 3 0\n", 1023), extra_token}}},
    };
    core::WorkerPool pool(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string faulty = text;
        for (const Fault& f : c.faults) f.make(faulty, f.at);
        const auto alone = open_project_bytes(faulty);
        ASSERT_FALSE(alone.has_value());
        // The cast gives both entries one type, without which the list can't be deduced. The null
        // entry checks that the order of faults holds without worker threads too.
        for (core::WorkerPool* threads : {static_cast<core::WorkerPool*>(nullptr), &pool}) {
            const auto stepped = open_in_steps(faulty, nullptr, threads);
            ASSERT_FALSE(stepped.has_value());
            EXPECT_EQ(stepped.error(), alone.error());
        }
    }
}

// Read whole, the text goes to the pool in batches of several megabytes,
// each checked while the next is read: the fault reported is the first in
// line order, with and without a pool, wherever the batches fall.
TEST(ProjectOpening, TheWholeTextReportsTheFirstFaultAcrossItsBatches) {
    const Document d = patterned(1024, 1024, 8, 1);
    const std::string text = write_project_text(d);
    // The spacing of the marks the faults are placed by. The text must be longer than three of
    // them, as one case puts a fault just past the third.
    constexpr std::size_t mark = std::size_t{8} << 20;
    ASSERT_GT(text.size(), 3 * mark);
    // A row's first token near `batches` batches into the text.
    const auto row_near = [&](double batches) {
        // 1.999 lands a little over 8 KiB ahead of the second mark, a few rows from its end, while
        // 2.0 gives the first row after it.
        return text.find('\n', static_cast<std::size_t>(batches * static_cast<double>(mark))) + 3;
    };
    // The cases using this record line need it to lie between the 0.5 and 3.0 marks, as its faults
    // are meant to come after one and before the other.
    const std::size_t fifth_record = text.find("cel 4 0\n");
    const struct {
        const char* name;
        std::vector<Fault> faults;  // put in from the end, so offsets hold
        std::size_t first;          // where the reported one is
    } cases[] = {
        {"in the second batch alone", {{row_near(1.5), bad_token}}, row_near(1.5)},
        {"in a batch and the next", {{row_near(2.5), bad_token}, {row_near(1.5), extra_token}}, row_near(1.5)},
        {"at the end of a batch and the start of the next",
         {{row_near(2.0), bad_token}, {row_near(1.999), extra_token}},
         row_near(1.999)},
        {"a row before a bad record line in a later batch",
         {{fifth_record, bad_record}, {row_near(0.5), bad_token}},
         row_near(0.5)},
        {"a bad record line before rows of a later batch",
         {{row_near(3.0), bad_token}, {fifth_record, bad_record}},
         fifth_record},
    };
    core::WorkerPool pool(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string faulty = text;
        for (const Fault& f : c.faults) f.make(faulty, f.at);
        // Counts the line breaks ahead of the first fault, so a fault on the first line gives 0 +
        // 1 = 1. The offset still holds in the faulty text because the other fault lies behind it.
        // This checks the yardstick itself, not just that two readings agree.
        const auto line = static_cast<std::uint64_t>(std::count(faulty.begin(), faulty.begin() + c.first, '\n') + 1);
        const auto alone = open_project_bytes(faulty);
        ASSERT_FALSE(alone.has_value());
        EXPECT_EQ(alone.error().line, line);
        const auto shared = open_project_bytes(faulty, &pool);
        ASSERT_FALSE(shared.has_value());
        EXPECT_EQ(shared.error(), alone.error());
    }
}

// An opening dropped between steps, with rows still being read: the pool
// and the text may go with it, and the job may have moved to another
// thread's hands since it began.
TEST(ProjectOpening, AnOpeningDroppedMidwayEndsCleanly) {
    const std::string text = write_project_text(patterned(1024, 1024, 3, 1));
    // The last rows gathered, then past the first batch handed to the pool.
    ASSERT_GT(text.size(), std::size_t{21} * (512 << 10));
    // At most 20 steps here and one more after the move, 21 in all, which the size check above
    // keeps short of the end of the text.
    for (const int steps : {1, 2, 5, 20}) {
        auto pool = std::make_shared<core::WorkerPool>(4);
        std::optional<ProjectOpenJob> job =
            new_project_open_job(std::make_shared<const std::string>(text), pool.get());
        // The job was given the bare pointer first, as the shared one is empty after this move.
        // From here on the job alone keeps the pool alive.
        job->pool_owner = std::move(pool);
        for (int i = 0; i < steps; ++i) {
            auto step = open_project_job(*job);
            ASSERT_TRUE(step.has_value() && !step->document);
        }
        // The pool and the text must follow the job to its new place: the old one is destroyed
        // next, and the step after it still needs both. The moved job then ends with the loop's
        // round, unfinished.
        ProjectOpenJob moved = std::move(*job);
        job.reset();
        auto step = open_project_job(moved);
        ASSERT_TRUE(step.has_value() && !step->document);
    }
}

TEST(ProjectOpening, AStepAfterTheEndIsRefused) {
    ProjectOpenJob job = new_project_open_job(std::make_shared<const std::string>(
        write_project_text(*core::new_document(2, 2, fixtures::small_font()))));
    auto first = open_project_job(job);
    ASSERT_TRUE(first.has_value() && first->document);
    // The document was handed out by the step before, so a further call gets an error and not a
    // second or empty drawing.
    auto again = open_project_job(job);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().message, ErrorMessage::file_already_read(TextFileKind::Project));
}

TEST(ProjectOpening, APictureIsDecodedInBatchesOfRows) {
    const Document d = fixtures::with_picture(document_of(parts_of(2, 2, 1, 1)), fixtures::small_reference(3, 300));
    const std::string text = write_project_text(d);
    TextLines lines = make_text_lines(text);
    ProjectReadState state;
    std::vector<std::uint64_t> work;
    std::optional<Document> done;
    while (!done) {
        // Cleared before each call, so that the figure recorded belongs to that step alone.
        state.extra_work = 0;
        // Without a byte limit the text itself is no reason to stop, so the steps counted here
        // come from the picture.
        auto step = read_project_text(state, lines, no_byte_limit);
        ASSERT_TRUE(step.has_value()) << text::debug_form(step.error());
        // The work of a picture step is its pixels: 3 * 128 = 384 twice, then 3 * 44 = 132 for the
        // rows left of 300. The finishing step counts 3600 bytes in sixteens, rounded up, which is
        // 225.
        work.push_back(state.extra_work);
        if (*step) done = std::move(**step);
    }
    // The header step, 128 + 128 + 44 rows, then the finishing step.
    EXPECT_EQ(work, (std::vector<std::uint64_t>{0, 3 * 128, 3 * 128, 3 * 44, (3 * 300 * 4 + 15) / 16}));
    expect_same_document(*done, d);
}

}  // namespace
}  // namespace quillmere::io
