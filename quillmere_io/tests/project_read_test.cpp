/*
 * Feeds project texts to the reader and compares the outcome: the drawing's fields, or the line
 * and message of the refusal. Many texts are glued together from head, one_layer, one_cel and a
 * tail, and the expected line is head_lines plus an offset within that layout, so a line added to
 * a shared piece shifts the expected numbers. expect_refused sends its texts through both the
 * one-call and the stepwise opening. The row tests sweep tokens over byte positions, two of them
 * calling read_cel_rows directly with each decoder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "project_fixtures.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/project/cel_records.hpp"

namespace quillmere::io {
namespace {

using text::ErrorMessageKind;
using text::MirrorAxis;

// Lets a failed check print the error, or only the words "a drawing" when the text opened against
// expectation.
std::string describe(const std::expected<core::Document, FormatError>& result) {
    return result ? std::string("a drawing") : text::debug_form(result.error());
}

// A 2 x 1 drawing with two colours and one 1 x 1 glyph. The head takes
// 8 lines in version 1, 9 in version 2 and 10 from version 3 on.
std::string head(std::uint32_t version, const std::string& canvas = "canvas 2 1\n") {
    // canvas has to be exactly one line with its line feed, because head_lines counts it as one.
    // The 2 x 1 size and the two colours also matter to the cases below: a row needs two tokens,
    // and colour 2 is the first unknown one.
    std::string text = "quillmere " + std::to_string(version) + "\n" + canvas;
    if (version >= 2) text += "cells native\n";
    if (version >= 3) text += "mirror - -\n";
    return text + "palette 2\n  000000\n  ffffff\nfont 1 1 1\nglyph 0 U+0041\n  #\n";
}
std::uint64_t head_lines(std::uint32_t version) { return version >= 3 ? 10 : version == 2 ? 9 : 8; }

// Five lines, so after a head of h lines the layers line is h + 1, the frames line h + 3 and the
// cel line h + 6; its row is h + 7, and whatever follows the cels is h + 8.
const std::string one_layer = "layers 1\nlayer visible unlocked L\nframes 1\nframe 100\ntags 0\n";
// Glyph 0 in colour 1 with no background, then an empty cell.
const std::string one_cel = "cel 0 0\n  0:1:- .\n";

std::string project(std::uint32_t version, const std::string& layers = one_layer, const std::string& cels = one_cel,
                    const std::string& tail = "") {
    return head(version) + layers + cels + tail;
}

std::string read_file(const std::string& name) {
    std::ifstream in(std::string(QUILLMERE_TEST_DATA) + "/reference/" + name, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened yields an empty string here and no exception, so emptiness is
    // what reveals a missing picture.
    if (bytes.empty()) ADD_FAILURE() << "no test picture " << name;
    return bytes;
}

// A reference block holding the bytes.
std::string picture_block(const std::string& png) {
    // The png line announces the count of bytes before base64, not of characters after it. The
    // data goes on one indented line, so the block takes three lines, and a picture refused for
    // its content is expected at the second.
    std::string text = "reference 0 0 10 100 visible\npng " + std::to_string(png.size()) + "\n  ";
    append_base64(text, reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
    return text + "\n";
}

TEST(ProjectRead, AcceptsMoreThanTheWriterWrites) {
    // Each oddity has to be let through: a byte order mark, a word after the version, CR LF ends,
    // tabs, signs and leading zeros on numbers, mixed-case hex digits, missing layer and tag
    // names, a frame of 0 and blank lines at the end. Mirror 3 is the highest place on a canvas 2
    // wide, as the limit is twice the side less one.
    const std::string text =
        "\xEF\xBB\xBFquillmere 3 more\r\n canvas\t+2 01 \r\ncells square\r\nmirror +3 -\r\npalette 2\r\n  FF00aa \r\n"
        "\t000000\r\nfont 1 1 1\r\nglyph 0 -\r\n #\r\nlayers 1\r\nlayer hidden locked\r\nframes 1\r\nframe 0\r\n"
        "tags 1\r\ntag 0 0\r\ncel 0 0\r\n  0:1:-  -:-:-\r\n\r\n \t\r\n";
    auto d = open_project_bytes(text);
    ASSERT_TRUE(d.has_value()) << describe(d);
    EXPECT_EQ(d->palette[0], (core::Rgb{255, 0, 170}));
    EXPECT_EQ(d->mirror_x, 3u);
    EXPECT_EQ(d->cell_shape, core::cell_shape_square);
    EXPECT_EQ(d->layers[0].name, "");
    EXPECT_TRUE(d->layers[0].locked);
    EXPECT_FALSE(d->layers[0].visible);
    EXPECT_EQ(d->tags[0].name, "");
    // -:-:- names neither glyph nor background, so it counts as an empty cell and only 0:1:- is
    // filled.
    EXPECT_EQ(d->cels[0].filled(), 1u);

    // Version 1: native cells, no mirror axes; later sections read by version.
    auto v1 = open_project_bytes(project(1));
    ASSERT_TRUE(v1.has_value()) << describe(v1);
    EXPECT_FALSE(v1->mirror_x || v1->mirror_y);
    // Version 5: blank lines after the cels and no picture.
    auto v5 = open_project_bytes(project(5, one_layer, one_cel, "\n\n"));
    // Version 5 opens without a picture, while version 4 demands the reference line, as
    // RefusedPictures checks.
    ASSERT_TRUE(v5.has_value()) << describe(v5);
    EXPECT_FALSE(v5->reference);
}

// The hand-written files of the fuzz corpus, one per kind of content.
TEST(ProjectRead, HandWrittenFilesOpen) {
    const std::filesystem::path folder = std::filesystem::path(QUILLMERE_TEST_DATA) / "fuzz" / "project";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto d = open_project_bytes(text);
        EXPECT_TRUE(d.has_value()) << entry.path() << ": " << describe(d);
        if (d) {
            // Writing must give back the text byte for byte, so a file added to this folder has to
            // be in the writer's own form; looser spellings belong in
            // AcceptsMoreThanTheWriterWrites.
            EXPECT_EQ(write_project_text(*d), text) << entry.path();
        }
        ++files;
    }
    // Without this an empty folder would let the loop pass with nothing checked.
    EXPECT_GT(files, 0);
}

TEST(ProjectRead, LayerSectionDetails) {
    // A member stands before the group that holds it: depth 1 on the first layer points to the
    // group line of the second. The sign in +1 is accepted. The text is version 6, as a group line
    // in version 5 is refused.
    const std::string groups = "layers 2\nlayer visible unlocked member\ndepth +1\nlayer visible unlocked g\ngroup closed\n"
                               "frames 1\nframe 100\ntags 0\n";
    auto d = open_project_bytes(project(6, groups, one_cel + "cel 1 0\n  . .\n"));
    ASSERT_TRUE(d.has_value()) << describe(d);
    EXPECT_EQ(d->layers[0].depth, 1);
    EXPECT_EQ(d->layers[1].kind, core::LayerKind::ClosedGroup);

    const std::string effects = "layers 1\nlayer visible unlocked L\nvalue position 1 2\nkey position 0 3 4 ease-in\n"
                                "effect jitter on\nparam 3 key 0 5 linear\nparam 0 value 300\n"
                                "effect wave off\nparam 0 value 1\nparam 0 key 0 1 hold\nparam 1 value -999\n"
                                "frames 1\nframe 100\ntags 0\n";
    // Jitter's "writes" order is broken on purpose below; first the good part.
    const std::string good = "layers 1\nlayer visible unlocked L\nvalue position 1 2\nkey position 0 3 4 ease-in\n"
                             "effect jitter on\nparam 0 value 300\nparam 3 key 0 5 linear\n"
                             "effect wave off\nparam 0 value 1\nparam 0 key 0 1 hold\nparam 1 value -999\n"
                             "frames 1\nframe 100\ntags 0\n";
    auto e = open_project_bytes(project(7, good));
    ASSERT_TRUE(e.has_value()) << describe(e);
    const core::LayerSettings& s = e->layers[0].settings;
    // A static value and keys live side by side on one track; in the text the value line has to
    // come before the keys.
    EXPECT_EQ(s.position.static_value, (core::MotionPair{1, 2}));
    EXPECT_EQ(s.position.keys.at(0).controls, core::ease_in_controls);
    ASSERT_EQ(s.effects.size(), 2u);
    EXPECT_EQ(s.effects[0].tracks[3].keys.at(0).easing, core::easing_hold);  // the seed holds
    EXPECT_EQ(s.effects[1].kind, core::EffectKind::Wave);
    EXPECT_FALSE(s.effects[1].enabled);
    EXPECT_EQ(open_project_bytes(project(7, effects)).error(),
              (FormatError{head_lines(7) + 7, ErrorMessageKind::FileEffectOrder}));
}

// error is compared as a whole, line and message with its arguments, so a case also fixes which of
// several faults in a text is reported.
struct BadCase {
    const char* what;
    std::string text;
    FormatError error;
};

// The error of the background opening, step after step.
std::expected<core::Document, FormatError> open_in_steps(const std::string& text) {
    ProjectOpenJob job = new_project_open_job(std::make_shared<const std::string>(text));
    // A step brings an error, a finished document, or neither, which means there is more to do.
    // The loop has no count of its own and relies on the job coming to one of the first two.
    for (;;) {
        auto step = open_project_job(job);
        if (!step) return std::unexpected(step.error());
        if (step->document) return std::move(*step->document);
    }
}

void expect_refused(std::span<const BadCase> cases) {
    for (const BadCase& c : cases) {
        const auto result = open_project_bytes(c.text);
        // Comparing with std::unexpected fails both for a different error and for a text that
        // opened, so a case cannot pass by being accepted.
        EXPECT_EQ(result, std::unexpected(c.error)) << c.what << " gave " << describe(result);
        const auto stepped = open_in_steps(c.text);
        EXPECT_EQ(stepped, std::unexpected(c.error)) << c.what << " in steps gave " << describe(stepped);
    }
}

TEST(ProjectRead, RefusedHeadsAndPalettes) {
    const BadCase cases[] = {
        {"a newer version", "quillmere 9\ncanvas 2 1\n", {1, ErrorMessage::file_needs_newer(TextFileKind::Project, 9)}},
        {"a font file", "quillface 1\nfont 1 1 0\n", {1, ErrorMessage::file_not_of_kind(TextFileKind::Project)}},
        {"no canvas", "quillmere 1", {2, ErrorMessageKind::FileUnexpectedEnd}},
        {"canvas of 0", head(1, "canvas 0 1\n"), {2, ErrorMessage::bad_canvas_size(1024)}},
        {"canvas of 1025", head(1, "canvas 1 1025\n"), {2, ErrorMessage::bad_canvas_size(1024)}},
        {"canvas not a number", head(1, "canvas 2 -1\n"), {2, ErrorMessage::file_bad_number("-1")}},
        {"canvas in capitals", head(1, "Canvas 2 1\n"), {2, ErrorMessage::file_expected("canvas")}},
        {"canvas of three", head(1, "canvas 2 1 1\n"), {2, ErrorMessage::file_value_count("canvas", 2)}},
        {"a cells line in version 1", "quillmere 1\ncanvas 2 1\ncells native\n", {3, ErrorMessage::file_expected("palette")}},
        {"a cell shape", "quillmere 2\ncanvas 2 1\ncells round\n", {3, ErrorMessage::file_cell_shape("round")}},
        {"mirror outside", "quillmere 3\ncanvas 1 1\ncells native\nmirror 2 -\n",
         {4, ErrorMessage::file_mirror_outside(MirrorAxis::Vertical, 2, 1)}},
        {"mirror at 0", "quillmere 3\ncanvas 1 4\ncells native\nmirror - 0\n",
         {4, ErrorMessage::file_mirror_outside(MirrorAxis::Horizontal, 0, 7)}},
        {"mirror with a sign", "quillmere 3\ncanvas 1 1\ncells native\nmirror -1 -\n",
         {4, ErrorMessage::file_mirror_syntax(MirrorAxis::Vertical, "-1")}},
        {"mirror past 32 bits", "quillmere 3\ncanvas 1 1\ncells native\nmirror - 4294967296\n",
         {4, ErrorMessage::file_mirror_syntax(MirrorAxis::Horizontal, "4294967296")}},
        {"a number sign colour", "quillmere 1\ncanvas 2 1\npalette 1\n  #00ff00\n", {4, ErrorMessage::file_bad_color("#00ff00")}},
        {"one colour short", "quillmere 1\ncanvas 2 1\npalette 2\n  000000\n", {5, ErrorMessage::file_bad_color("")}},
        {"one colour short at the end", "quillmere 1\ncanvas 2 1\npalette 2\n  000000", {5, ErrorMessageKind::FileUnexpectedEnd}},
        {"a huge palette", "quillmere 1\ncanvas 2 1\npalette 18446744073709551615\n  000000\n",
         {5, ErrorMessage::file_bad_color("")}},
        {"a huge glyph count", "quillmere 1\ncanvas 2 1\npalette 0\nfont 1 1 4000000000\n", {4, ErrorMessage::too_many_glyphs(65536)}},
        {"a glyph row", head(1).substr(0, head(1).size() - 4) + "  x\n", {8, ErrorMessage::file_glyph_row(1)}},
    };
    expect_refused(cases);
}

// The first bytes of a file refuse it only where the whole file would be
// refused on line 1, and then with the same error.
TEST(ProjectRead, TheFirstBytesRefuseWhatIsNoProject) {
    // A word cut short may still grow into the right one, so "quill" is refused only when it is
    // known to be the whole file. A complete first line settles the version: 9 is refused and 8 is
    // let through, while "quillmere 1" without a line end stays open, since more digits could
    // follow.
    const FormatError not_project{1, ErrorMessage::file_not_of_kind(TextFileKind::Project)};
    const std::string zeros(65'536, '\0');
    struct Case {
        const char* what;
        std::string start;
        bool whole;
        std::optional<FormatError> refusal;
    };
    const Case cases[] = {
        {"line feeds, cut", "\n\n\n\n", false, not_project},
        {"a font file, cut", "quillface 1\nfont", false, not_project},
        {"a newer version", "quillmere 9\ncanvas 2 1\n", false, FormatError{1, ErrorMessage::file_needs_newer(TextFileKind::Project, 9)}},
        {"zero bytes without a line end", zeros, false, not_project},
        {"a first word that is not the word, cut", "quillmerex 1", false, not_project},
        {"a header", "quillmere 1\ncanv", false, std::nullopt},
        {"a header after a byte order mark", "\xEF\xBB\xBFquillmere 8\n", false, std::nullopt},
        {"a cut word", "quill", false, std::nullopt},
        {"the word, cut after it", "  quillmere", false, std::nullopt},
        {"the word and a cut version", "quillmere 1", false, std::nullopt},
        {"blanks only, cut", "   ", false, std::nullopt},
        {"a short whole file", "quill", true, not_project},
        {"an empty file", "", true, not_project},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(project_start_refusal(c.start, c.whole), c.refusal) << c.what;
        // An empty refusal promises nothing about the rest of the text, so only the refused starts
        // are opened, and opening has to give the very same error.
        if (c.refusal) {
            const auto read = open_project_bytes(c.start);
            EXPECT_EQ(read, std::unexpected(*c.refusal)) << c.what << " read whole gave " << describe(read);
        }
    }
}

TEST(ProjectRead, RefusedLayersFramesAndTags) {
    const std::uint64_t h = head_lines(1);
    const std::uint64_t h6 = head_lines(6);
    // Completes the text behind a faulty layer section, so that the layer is the only thing to
    // refuse. Cases about keys or tags past the frames write their own frames section, since they
    // depend on its count.
    const auto layers = [](const std::string& body) { return body + "frames 1\nframe 100\ntags 0\n"; };
    // Cells are layers x frames x width x height, checked as soon as a count is read: 48 x 1024 x
    // 1024 = 50,331,648 is past 50,000,000 on the layers line, while 47 layers pass there and fail
    // on the frames line with 98,566,144. A count of 2^64 - 1 on the 2 x 1 canvas would wrap when
    // doubled, and the expected total is held at UINT64_MAX. 50,000,000 layers of one cell meet
    // the limit exactly, so the refusal comes at the missing second layer line.
    const BadCase cases[] = {
        {"no layer", project(1, "layers 0\n"), {h + 1, ErrorMessageKind::NoLayer}},
        {"48 full layers", "quillmere 1\ncanvas 1024 1024\npalette 0\nfont 1 1 0\nlayers 48\n",
         {5, ErrorMessage::too_many_cells(50'331'648, 50'000'000, std::nullopt)}},
        {"47 full layers, 2 frames",
         "quillmere 1\ncanvas 1024 1024\npalette 0\nfont 1 1 0\nlayers 47\n" +
             [] {
                 std::string s;
                 for (int i = 0; i < 47; ++i) s += "layer visible unlocked x\n";
                 return s;
             }() + "frames 2\n",
         {53, ErrorMessage::too_many_cells(98'566'144, 50'000'000, std::nullopt)}},
        {"a huge layer count", project(1, "layers 18446744073709551615\n"),
         {h + 1, ErrorMessage::too_many_cells(UINT64_MAX, 50'000'000, std::nullopt)}},
        {"many layers announced", "quillmere 1\ncanvas 1 1\npalette 0\nfont 1 1 0\nlayers 50000000\nlayer visible unlocked\n",
         {7, ErrorMessageKind::FileExpectedLayer}},
        {"a huge frame count", project(1, "layers 1\nlayer visible unlocked L\nframes 18446744073709551615\n"),
         {h + 3, ErrorMessage::too_many_cells(UINT64_MAX, 50'000'000, std::nullopt)}},
        {"no frame", project(1, "layers 1\nlayer visible unlocked L\nframes 0\n"), {h + 3, ErrorMessageKind::NoFrame}},
        {"two blanks in a header", project(1, layers("layers 1\nlayer  visible unlocked L\n")), {h + 2, ErrorMessageKind::FileExpectedLayer}},
        {"a tab in a header", project(1, layers("layers 1\nlayer\tvisible unlocked L\n")), {h + 2, ErrorMessageKind::FileExpectedLayer}},
        {"a group line in version 5", project(5, layers("layers 1\nlayer visible unlocked L\ngroup open\n")),
         {head_lines(5) + 3, ErrorMessage::file_expected("frames")}},
        {"a depth of 9", project(6, layers("layers 1\nlayer visible unlocked L\ndepth 9\n")),
         {h6 + 3, ErrorMessage::bad_groups(8)}},
        {"a depth of 300", project(6, layers("layers 1\nlayer visible unlocked L\ndepth 300\n")),
         {h6 + 3, ErrorMessage::file_bad_number("300")}},
        {"a group state", project(6, layers("layers 1\nlayer visible unlocked L\ngroup shut\n")),
         {h6 + 3, ErrorMessage::file_group_state("shut")}},
        {"a plain layer above a member",
         project(6, layers("layers 2\nlayer visible unlocked a\ndepth 1\nlayer visible unlocked b\n")),
         {h6 + 4, ErrorMessage::bad_groups(8)}},
        {"a last layer in a group", project(6, layers("layers 1\nlayer visible unlocked a\ndepth 1\n")),
         {h6 + 3, ErrorMessage::bad_groups(8)}},
        {"two keys on one frame",
         project(5, layers("layers 1\nlayer visible unlocked L\nkey position 0 1 1 hold\nkey position 0 2 2 hold\n")),
         {head_lines(5) + 4, ErrorMessageKind::FileMotionOrder}},
        {"a value after a key", project(5, layers("layers 1\nlayer visible unlocked L\nkey scale 0 5 hold\nvalue scale 5\n")),
         {head_lines(5) + 4, ErrorMessageKind::FileMotionOrder}},
        {"anchor after scale", project(5, layers("layers 1\nlayer visible unlocked L\nvalue scale 5\nvalue anchor 1 1\n")),
         {head_lines(5) + 4, ErrorMessageKind::FileMotionOrder}},
        {"opacity in version 5", project(5, layers("layers 1\nlayer visible unlocked L\nvalue opacity 5\n")),
         {head_lines(5) + 3, ErrorMessage::file_motion_property("opacity")}},
        {"a value short", project(5, layers("layers 1\nlayer visible unlocked L\nvalue position 1\n")),
         {head_lines(5) + 3, ErrorMessage::file_value_count("value", 3)}},
        {"no property", project(5, layers("layers 1\nlayer visible unlocked L\nkey\n")),
         {head_lines(5) + 3, ErrorMessage::file_motion_property("")}},
        {"a curve", project(5, layers("layers 1\nlayer visible unlocked L\nkey rotation 0 1 bouncy\n")),
         {head_lines(5) + 3, ErrorMessage::file_motion_curve("bouncy")}},
        {"a scale of 1601", project(5, layers("layers 1\nlayer visible unlocked L\nvalue scale 1601\n")),
         {head_lines(5) + 3, ErrorMessage::file_motion_value("1601")}},
        {"a position of 5000", project(5, layers("layers 1\nlayer visible unlocked L\nkey position 0 1 5000 hold\n")),
         {head_lines(5) + 3, ErrorMessage::file_motion_value("1 5000")}},
        {"a key past the frames",
         project(5, "layers 1\nlayer visible unlocked L\nkey scale 10 5 hold\nframes 5\nframe 1\n"),
         {head_lines(5) + 3, ErrorMessage::file_motion_frame(10, 5)}},
        {"an unknown effect", project(7, layers("layers 1\nlayer visible unlocked L\neffect blur on\n")),
         {head_lines(7) + 3, ErrorMessage::file_needs_newer(TextFileKind::Project, 8)}},
        {"a ninth effect",
         project(7, layers("layers 1\nlayer visible unlocked L\n" + [] {
                               std::string s;
                               for (int i = 0; i < 9; ++i) s += "effect hue on\n";
                               return s;
                           }())),
         {head_lines(7) + 11, ErrorMessage::effect_limit(8)}},
        {"an effect state", project(7, layers("layers 1\nlayer visible unlocked L\neffect hue  yes\n")),
         {head_lines(7) + 3, ErrorMessage::file_effect_line("effect hue  yes")}},
        {"an effect line too long", project(7, layers("layers 1\nlayer visible unlocked L\neffect hue on x\n")),
         {head_lines(7) + 3, ErrorMessage::file_effect_line("effect hue on x")}},
        {"a param before any effect", project(7, layers("layers 1\nlayer visible unlocked L\nparam 0 value 1\n")),
         {head_lines(7) + 3, ErrorMessage::file_effect_param("param 0 value 1")}},
        {"a fifth hue param", project(7, layers("layers 1\nlayer visible unlocked L\neffect hue on\nparam 4 value 1\n")),
         {head_lines(7) + 4, ErrorMessage::file_effect_param("param 4 value 1")}},
        {"a param of the wrong type",
         project(7, layers("layers 1\nlayer visible unlocked L\neffect replace-glyph on\nparam 0 value x\n")),
         {head_lines(7) + 4, ErrorMessage::file_effect_param("param 0 value x")}},
        {"params out of order",
         project(7, layers("layers 1\nlayer visible unlocked L\neffect hue on\nparam 1 value 1\nparam 0 value 1\n")),
         {head_lines(7) + 5, ErrorMessageKind::FileEffectOrder}},
        {"two param keys on one frame",
         project(7, layers("layers 1\nlayer visible unlocked L\neffect hue on\nparam 0 key 0 1 hold\nparam 0 key 0 2 hold\n")),
         {head_lines(7) + 5, ErrorMessageKind::FileEffectOrder}},
        {"a param key past the frames",
         project(7, "layers 1\nlayer visible unlocked L\neffect hue on\nparam 0 key 3 1 hold\nframes 1\nframe 1\n"),
         {head_lines(7) + 4, ErrorMessage::file_motion_frame(3, 1)}},
        {"a tag past the frames", project(1, "layers 1\nlayer visible unlocked L\nframes 4\nframe 1\nframe 1\nframe 1\nframe 1\n"
                                             "tags 2\ntag 0 3 a\ntag 0 4 b\n"),
         {h + 10, ErrorMessage::bad_tag(1)}},
        {"a tag backwards", project(1, "layers 1\nlayer visible unlocked L\nframes 4\nframe 1\nframe 1\nframe 1\nframe 1\n"
                                       "tags 1\ntag 2 1\n"),
         {h + 9, ErrorMessage::bad_tag(0)}},
        {"not a tag", project(1, "layers 1\nlayer visible unlocked L\nframes 1\nframe 1\ntags 1\nTag 0 0\n"),
         {h + 6, ErrorMessageKind::FileExpectedTag}},
        {"a tag number", project(1, "layers 1\nlayer visible unlocked L\nframes 1\nframe 1\ntags 1\ntag 0\n"),
         {h + 6, ErrorMessage::file_bad_number("")}},
        {"a huge tag count", project(1, "layers 1\nlayer visible unlocked L\nframes 1\nframe 1\ntags 18446744073709551615\n"),
         {h + 6, ErrorMessageKind::FileExpectedTag}},
    };
    expect_refused(cases);
}

TEST(ProjectRead, RefusedCels) {
    const std::uint64_t h = head_lines(1);
    // Within a frame the cels come in layer order, so a text that begins with cel 1 0 is told that
    // cel 0 0 is expected.
    const std::string two_layers = "layers 2\nlayer visible unlocked a\nlayer visible unlocked b\nframes 1\nframe 1\ntags 0\n";
    // In version 4 "same" is refused even in frame 1, where an earlier frame exists; in version 5
    // frame 0 still refuses it, having nothing to repeat.
    const std::string two_frames = "layers 1\nlayer visible unlocked a\nframes 2\nframe 1\nframe 1\ntags 0\n";
    // Rows are read a word of eight bytes at a time where the text goes on
    // far enough: each row case at the end of the text and with blank lines after.
    std::string tail;
    // Takes tail by reference, so the texts change with each round of the loop and the cases have
    // to be built inside it.
    const auto row = [&](const std::string& tokens) { return project(1, one_layer, "cel 0 0\n  " + tokens + "\n" + tail); };
    for (const char* after : {"", "\n\n\n\n\n\n\n\n\n\n"}) {
    tail = after;
    // The shape of a token is judged before its meaning: 0:1 lacks a piece and is a bad cell,
    // x:1:- has three pieces but a bad number, and 5:9:-, whose glyph and colour are both unknown,
    // is refused for the glyph. A row of good tokens in the wrong number is refused for the count.
    const BadCase cases[] = {
        {"same in frame 0", project(5, one_layer, "same 0 0\n"), {head_lines(5) + 6, ErrorMessage::file_expected_cel(0, 0)}},
        {"same in version 4", project(4, two_frames, "cel 0 0\n  . .\nsame 0 1\n"),
         {head_lines(4) + 9, ErrorMessage::file_expected_cel(0, 1)}},
        {"layers out of order", project(1, two_layers, "cel 1 0\n  . .\ncel 0 0\n  . .\n"),
         {h + 7, ErrorMessage::file_expected_cel(0, 0)}},
        {"a cel line too long", project(1, one_layer, "cel 0 0 0\n  . .\n"), {h + 6, ErrorMessage::file_value_count("cel", 2)}},
        {"a cel number", project(1, one_layer, "cel a 0\n  . .\n"), {h + 6, ErrorMessage::file_bad_number("a")}},
        {"no cel", project(1, one_layer, ""), {h + 6, ErrorMessage::file_expected("cel")}},
        {"a row missing", project(1, one_layer, "cel 0 0"), {h + 7, ErrorMessageKind::FileUnexpectedEnd}},
        {"a row short", row("0:1:-"), {h + 7, ErrorMessage::file_cell_count(2, 1)}},
        {"a row long", row(". . ."), {h + 7, ErrorMessage::file_cell_count(2, 3)}},
        {"two pieces", row("0:1 ."), {h + 7, ErrorMessage::file_bad_cell("0:1")}},
        {"four pieces", row("0:1:-:- ."), {h + 7, ErrorMessage::file_bad_cell("0:1:-:-")}},
        {"a glyph without colour", row("0:-:- ."), {h + 7, ErrorMessage::file_bad_cell("0:-:-")}},
        {"a colour without glyph", row("-:1:- ."), {h + 7, ErrorMessage::file_bad_cell("-:1:-")}},
        {"an unknown glyph first", row("5:9:- ."), {h + 7, ErrorMessage::unknown_glyph(5)}},
        {"an unknown colour", row("0:2:- ."), {h + 7, ErrorMessage::unknown_color(2)}},
        {"an unknown background", row(". -:-:2"), {h + 7, ErrorMessage::unknown_color(2)}},
        {"a glyph not a number", row("x:1:- ."), {h + 7, ErrorMessage::file_bad_number("x")}},
        {"a background not a number", row(". -:-:+"), {h + 7, ErrorMessage::file_bad_number("+")}},
        {"text after the cels", project(1, one_layer, one_cel, "\nmore\n"), {h + 9, ErrorMessageKind::FileTrailing}},
        {"three colons", row("0:1:2: ."), {h + 7, ErrorMessage::file_bad_cell("0:1:2:")}},
        {"an empty background", row("0:1: ."), {h + 7, ErrorMessage::file_bad_number("")}},
    };
    expect_refused(cases);
    }
}

// Rows are read by where their blanks fall in blocks of 64 bytes and their
// tokens from 8-byte loads: every token form, short and long, good and bad,
// first, inside and last in its row, pushed across every byte of a block by
// extra blanks, with the text ending after the row or going on.
TEST(ProjectRead, RowTokensReadTheSameWhereverTheyFall) {
    // A palette of 1000 makes every three-digit colour valid and 1000 the first unknown one. The
    // glyph list leaves out 5, so 5:1:- is well formed and refused only for its id.
    std::string head_text = "quillmere 1\ncanvas 3 1\npalette 1000\n";
    for (int i = 0; i < 1000; ++i) head_text += "  000000\n";
    const core::GlyphId ids[] = {0, 1, 95, 999, 1234};
    head_text += "font 1 1 5\n";
    for (core::GlyphId id : ids) head_text += "glyph " + std::to_string(id) + " -\n  #\n";
    head_text += one_layer + "cel 0 0\n";
    // head_text ends right after the cel line, so its line feeds plus one give the line of the
    // row, counted from 1.
    const std::uint64_t row_line = static_cast<std::uint64_t>(std::count(head_text.begin(), head_text.end(), '\n')) + 1;
    using fixtures::back_cell;
    using fixtures::glyph_cell;
    const struct {
        const char* token;
        core::Cell cell;
    } good[] = {
        {".", {}},
        {"-:-:-", {}},
        {"0:1:-", glyph_cell(0, 1)},
        {"1:2:3", glyph_cell(1, 2, 3)},
        {"95:999:-", glyph_cell(95, 999)},
        {"95:99:99", glyph_cell(95, 99, 99)},
        {"999:999:999", glyph_cell(999, 999, 999)},
        {"-:-:7", back_cell(7)},
        {"-:-:999", back_cell(999)},
        {"0095:0:-", glyph_cell(95, 0)},
        {"1234:5:6", glyph_cell(1234, 5, 6)},
        {"+1:+2:+3", glyph_cell(1, 2, 3)},
        {"1:0000000002:-", glyph_cell(1, 2)},
    };
    // An unknown glyph wins over an unknown colour (5:1000:-), and 4294967296 is a bad number, not
    // an unknown colour, because it does not fit in 32 bits. When only a number is wrong, that
    // part is quoted alone; when the shape is wrong, the whole token is.
    const struct {
        const char* token;
        ErrorMessage message;
    } bad[] = {
        {"0:1", ErrorMessage::file_bad_cell("0:1")},
        {"..", ErrorMessage::file_bad_cell("..")},
        {"0:1:-:-", ErrorMessage::file_bad_cell("0:1:-:-")},
        {"1:2:3:", ErrorMessage::file_bad_cell("1:2:3:")},
        {"0:-:-", ErrorMessage::file_bad_cell("0:-:-")},
        {"-:1:-", ErrorMessage::file_bad_cell("-:1:-")},
        {"-:-:", ErrorMessage::file_bad_number("")},
        {"0:1:--", ErrorMessage::file_bad_number("--")},
        {"0:1:x", ErrorMessage::file_bad_number("x")},
        {"-:-:.", ErrorMessage::file_bad_number(".")},
        {"0-1:2", ErrorMessage::file_bad_cell("0-1:2")},
        {"12:3.4", ErrorMessage::file_bad_cell("12:3.4")},
        {"x:1:-", ErrorMessage::file_bad_number("x")},
        {"0:1:\xC3\xA9", ErrorMessage::file_bad_number("\xC3\xA9")},
        {"1:2:3\x01", ErrorMessage::file_bad_number("3\x01")},
        {"5:1:-", ErrorMessage::unknown_glyph(5)},
        {"5:1000:-", ErrorMessage::unknown_glyph(5)},
        {"1234:1000:-", ErrorMessage::unknown_color(1000)},
        {"0:1000:-", ErrorMessage::unknown_color(1000)},
        {"-:-:1000", ErrorMessage::unknown_color(1000)},
        {"1:1:4294967296", ErrorMessage::file_bad_number("4294967296")},
    };
    const std::string empty_row[] = {".", ".", "."};
    for (const char* tail : {"", "\n\n\n\n\n\n\n\n\n\n"}) {
        for (std::size_t place = 0; place < 3; ++place) {
            // The 71 counts exceed a 64-byte block, so the token starts at each offset within a
            // block, and a longer token is cut by the block's end at several places.
            for (std::size_t blanks = 0; blanks <= 70; ++blanks) {
                const auto text_with = [&](const std::string& token) {
                    std::string row = "  ";
                    for (std::size_t x = 0; x < 3; ++x) {
                        if (x > 0) row += ' ';
                        // The blanks belong to the chosen token: in the first place they add to
                        // the indent, and in the others they widen the gap before it. The two
                        // other tokens stay a dot.
                        if (x == place) row += std::string(blanks, ' ') + token;
                        else row += empty_row[x];
                    }
                    return head_text + row + "\n" + tail;
                };
                for (const auto& c : good) {
                    const auto d = open_project_bytes(text_with(c.token));
                    ASSERT_TRUE(d.has_value()) << c.token << " after " << blanks << " blanks: " << describe(d);
                    for (std::size_t x = 0; x < 3; ++x) {
                        // The dots beside the token must still read as empty, which catches a
                        // decoder that takes bytes from a neighbour or fills the wrong cell.
                        EXPECT_EQ(d->cels[0].cells()[x], x == place ? c.cell : core::Cell{})
                            << c.token << " at " << place << " after " << blanks << " blanks, cell " << x;
                    }
                }
                for (const auto& c : bad) {
                    const auto d = open_project_bytes(text_with(c.token));
                    EXPECT_EQ(d, std::unexpected(FormatError{row_line, c.message}))
                        << c.token << " at " << place << " after " << blanks << " blanks: " << describe(d);
                }
            }
        }
    }
}

// Every short token shape (numbers of one to three digits, or "-" for an
// absent part) in one row, the row pushed across every byte of a 64-byte
// block, ending with a line feed or with the text itself.
TEST(ProjectRead, EveryShortTokenShapeReadsWhereverTheRowFalls) {
    // 007 stands for 7, so color_values repeats it. Four backgrounds, each alone and after nine
    // glyph and colour pairs, and the single dot make 41 tokens, which is also the canvas width.
    const char* const ids[] = {"1", "95", "999"};
    const char* const colors[] = {"7", "42", "007"};
    const char* const backs[] = {"-", "3", "64", "999"};
    const core::GlyphId id_values[] = {1, 95, 999};
    const core::ColorId color_values[] = {7, 42, 7};
    const std::optional<core::ColorId> back_values[] = {std::nullopt, 3, 64, 999};
    std::vector<std::string> tokens;
    std::vector<core::Cell> cells;
    for (std::size_t b = 0; b < 4; ++b) {
        tokens.push_back(std::string("-:-:") + backs[b]);
        cells.push_back(core::Cell(std::nullopt, back_values[b]));
        for (std::size_t g = 0; g < 3; ++g) {
            for (std::size_t c = 0; c < 3; ++c) {
                tokens.push_back(std::string(ids[g]) + ":" + colors[c] + ":" + backs[b]);
                cells.push_back(fixtures::glyph_cell(id_values[g], color_values[c], back_values[b]));
            }
        }
    }
    tokens.push_back(".");
    cells.push_back(core::Cell{});
    std::string head_text = "quillmere 1\ncanvas " + std::to_string(tokens.size()) + " 1\npalette 1000\n";
    for (int i = 0; i < 1000; ++i) head_text += "  000000\n";
    head_text += "font 1 1 3\nglyph 1 -\n  #\nglyph 95 -\n  #\nglyph 999 -\n  #\n";
    head_text += one_layer + "cel 0 0\n";
    for (const char* end : {"\n", ""}) {
        for (std::size_t shift = 0; shift < 64; ++shift) {
            // The last token moves too, so each shape ends the row at some shift.
            std::rotate(tokens.begin(), tokens.begin() + 1, tokens.end());
            // Both lists turn together so that cells[x] stays the reading of tokens[x]. The 64
            // shifts outnumber the 41 tokens, so each token comes last at least once with either
            // end.
            std::rotate(cells.begin(), cells.begin() + 1, cells.end());
            std::string row = "  " + std::string(shift, ' ');
            for (std::size_t x = 0; x < tokens.size(); ++x) row += (x > 0 ? " " : "") + tokens[x];
            const auto d = open_project_bytes(head_text + row + end);
            ASSERT_TRUE(d.has_value()) << "shifted " << shift << ": " << describe(d);
            for (std::size_t x = 0; x < tokens.size(); ++x) {
                EXPECT_EQ(d->cels[0].cells()[x], cells[x]) << tokens[x] << " shifted " << shift;
            }
        }
    }
}

// One row of `width` tokens read with `decoder` into cells that start as
// a glyph and hold one more past the row, which must stay as it is. The
// text is a buffer of its own size, so that a read past its end is seen by
// the sanitizers; another row follows unless the row ends the text.
constexpr std::uint64_t lone_row_line = 40;
std::optional<FormatError> read_lone_row(const std::string& row, bool ends_text, std::size_t width,
                                         TokenDecoder decoder, const core::Font& font, std::uint64_t palette,
                                         std::vector<core::Cell>& cells) {
    const std::string text = row + (ends_text ? "" : "\n  . . .\n");
    // A std::string keeps a terminator and perhaps spare room behind its text, which could hide a
    // read past the end; this array stops at the last byte.
    const auto bytes = std::make_unique<char[]>(text.size());
    std::memcpy(bytes.get(), text.data(), text.size());
    // The fill is glyph 1, colour 1, background 1, which no good token of the callers spells, so a
    // cell the decoder leaves unwritten shows up, even where an empty cell is due. The extra cell
    // at the end is the guard the callers check.
    cells.assign(width + 1, fixtures::glyph_cell(1, 1, 1));
    const std::string_view rows[] = {{bytes.get(), row.size()}};
    // The second argument is the end of the readable text, which may lie past the row. The span is
    // one shorter than the vector, so the guard cell is outside what the decoder is given.
    return read_cel_rows(rows, bytes.get() + text.size(), lone_row_line, static_cast<std::uint32_t>(width),
                         {cells.data(), width}, font, palette, decoder);
}

// The vector decoder of a row against the plain one: every short token
// shape, longer tokens and bad ones, first, inside and last in the row, the
// row shifted across 16-, 32- and 64-byte blocks and ending the readable
// text or not. Same cells, same first error, nothing written past the row.
TEST(ProjectRead, TokenDecodersReadTheSameCells) {
    core::FontHandle font = *core::new_font(1, 1);
    for (core::GlyphId id : {0u, 1u, 95u, 999u, 1234u}) ASSERT_TRUE(core::insert_font_glyph(font, id, std::nullopt, {1}));
    // Colours 990 to 999 are unknown here though they have three digits like valid ones, so a
    // decoder cannot judge the range by length.
    constexpr std::uint64_t palette = 990;
    using fixtures::back_cell;
    using fixtures::glyph_cell;
    struct Good {
        std::string token;
        core::Cell cell;
    };
    std::vector<Good> good = {{".", {}},
                              {"-:-:-", {}},
                              {"1234:5:6", glyph_cell(1234, 5, 6)},
                              {"999:989:989", glyph_cell(999, 989, 989)},
                              {"0095:0:-", glyph_cell(95, 0)},
                              {"+1:+2:+3", glyph_cell(1, 2, 3)}};
    const char* const ids[] = {"0", "95", "999"};
    const core::GlyphId id_values[] = {0, 95, 999};
    const char* const colours[] = {"-", "7", "42", "989"};
    const std::optional<core::ColorId> colour_values[] = {std::nullopt, 7, 42, 989};
    for (std::size_t b = 0; b < 4; ++b) {
        good.push_back({std::string("-:-:") + colours[b], core::Cell(std::nullopt, colour_values[b])});
        for (std::size_t g = 0; g < 3; ++g) {
            // Starts at 1 to skip "-": a glyph without a colour is a bad cell, and
            // colour_values[0] holds nothing to dereference.
            for (std::size_t c = 1; c < 4; ++c) {
                good.push_back({std::string(ids[g]) + ":" + colours[c] + ":" + colours[b],
                                glyph_cell(id_values[g], *colour_values[c], colour_values[b])});
            }
        }
    }
    const struct {
        const char* token;
        ErrorMessage message;
    } bad[] = {
        {"5:1:-", ErrorMessage::unknown_glyph(5)},
        {"0:1000:-", ErrorMessage::unknown_color(1000)},
        {"0:990:-", ErrorMessage::unknown_color(990)},
        {"95:1:990", ErrorMessage::unknown_color(990)},
        {"-:-:999", ErrorMessage::unknown_color(999)},
        {"95:1:999a", ErrorMessage::file_bad_number("999a")},
        {"0:1", ErrorMessage::file_bad_cell("0:1")},
        {"0:-:-", ErrorMessage::file_bad_cell("0:-:-")},
        {"..", ErrorMessage::file_bad_cell("..")},
        {"1;2:3", ErrorMessage::file_bad_cell("1;2:3")},
        {"1:2:3\x01", ErrorMessage::file_bad_number("3\x01")},
    };
    const auto read = [&](const std::string& row, bool ends_text, std::size_t width, TokenDecoder decoder,
                          std::vector<core::Cell>& cells) {
        return read_lone_row(row, ends_text, width, decoder, *font, palette, cells);
    };
    const auto check = [&](const std::vector<std::string>& tokens, std::optional<FormatError> expected,
                           const std::vector<core::Cell>* expected_cells) {
        // The row is indented by two, so shifts 14, 30 and 62 put the first token exactly at
        // offsets 16, 32 and 64, and the shifts around them put a block's edge just before it or
        // inside it.
        for (const std::size_t shift : {0, 1, 7, 13, 14, 15, 16, 29, 30, 31, 32, 61, 62, 63, 64}) {
            std::string row = "  " + std::string(shift, ' ');
            for (std::size_t x = 0; x < tokens.size(); ++x) row += (x > 0 ? " " : "") + tokens[x];
            for (const bool ends_text : {false, true}) {
                std::vector<core::Cell> plain_cells;
                std::vector<core::Cell> vector_cells;
                const auto plain = read(row, ends_text, tokens.size(), TokenDecoder::Plain, plain_cells);
                const auto vector = read(row, ends_text, tokens.size(), TokenDecoder::Vector, vector_cells);
                EXPECT_EQ(plain, expected) << row;
                EXPECT_EQ(vector, expected) << row;
                EXPECT_EQ(vector_cells.back(), glyph_cell(1, 1, 1)) << row;
                // After a refusal the cells of the row are left unchecked; only the error and the
                // guard cell count.
                if (!expected_cells) continue;
                // The guard has to go before the comparison, as expected_cells holds only the row.
                plain_cells.pop_back();
                vector_cells.pop_back();
                EXPECT_EQ(plain_cells, *expected_cells) << row;
                EXPECT_EQ(vector_cells, *expected_cells) << row;
            }
        }
    };
    std::vector<std::string> tokens;
    std::vector<core::Cell> cells;
    for (const Good& g : good) {
        tokens.push_back(g.token);
        cells.push_back(g.cell);
    }
    // A full turn brings the lists back to their starting order, which the bad cases below build
    // on.
    for (std::size_t turn = 0; turn < tokens.size(); ++turn) {
        // Each token ends the row once.
        std::rotate(tokens.begin(), tokens.begin() + 1, tokens.end());
        std::rotate(cells.begin(), cells.begin() + 1, cells.end());
        check(tokens, std::nullopt, &cells);
    }
    for (const auto& b : bad) {
        // First, inside and last of the 46 tokens; the last one is followed by a line feed or by
        // the end of the readable text.
        for (const std::size_t place : {std::size_t{0}, std::size_t{5}, tokens.size() - 1}) {
            std::vector<std::string> with = tokens;
            with[place] = b.token;
            // A later bad token does not hide the first.
            if (place == 0) with[5] = "0:1";
            check(with, FormatError{lone_row_line, b.message}, nullptr);
        }
    }
}

// A "." alone is an empty cell wherever it stands in the text's 64-byte
// blocks, last in its block or in the row; a "." that another byte follows,
// across a block's end too, is no such token.
TEST(ProjectRead, TokenDecodersTellALoneDotAtEveryPlace) {
    core::FontHandle font = *core::new_font(1, 1);
    ASSERT_TRUE(core::insert_font_glyph(font, 95, std::nullopt, {1}));
    const core::Cell glyph = fixtures::glyph_cell(95, 7);
    // The 130 pads run the token through two 64-byte blocks and a little beyond, so a lone dot is
    // also met as the last byte of a block, and in ".." the second dot may open the next one.
    for (std::size_t pad = 0; pad < 130; ++pad) {
        for (const char* token : {".", "..", ".5", ".:-:-", ". ."}) {
            // ". ." is two empty cells, so with the glyph token the row has three; the other
            // strings are one token each, right or wrong.
            const std::size_t width = std::string_view(token) == ". ." ? 3 : 2;
            const bool lone = width == 3 || std::string_view(token) == ".";
            for (const bool dot_last : {false, true}) {
                const std::string row = dot_last ? "  " + std::string(pad, ' ') + "95:7:- " + token
                                                 : "  " + std::string(pad, ' ') + token + " 95:7:-";
                std::vector<core::Cell> expected(width, core::Cell{});
                // The glyph stands first when the dot ends the row and last otherwise; the other
                // cells are empty.
                expected[dot_last ? 0 : width - 1] = glyph;
                for (const bool ends_text : {false, true}) {
                    for (const TokenDecoder decoder : {TokenDecoder::Plain, TokenDecoder::Vector}) {
                        std::vector<core::Cell> cells;
                        const auto error = read_lone_row(row, ends_text, width, decoder, *font, 8, cells);
                        // Checked ahead of the branch on lone, because a refused row must leave
                        // the guard cell alone too.
                        EXPECT_EQ(cells.back(), fixtures::glyph_cell(1, 1, 1)) << row;
                        if (!lone) {
                            EXPECT_EQ(error, (FormatError{lone_row_line, ErrorMessage::file_bad_cell(token)})) << row;
                            continue;
                        }
                        EXPECT_EQ(error, std::nullopt) << row;
                        cells.pop_back();
                        EXPECT_EQ(cells, expected) << row;
                    }
                }
            }
        }
    }
}

// Tokens end at any white space, not only at blanks.
TEST(ProjectRead, RowTokensAreCutAtEveryKindOfWhiteSpace) {
    // The last three are the UTF-8 forms of U+00A0, U+3000 and U+2028, so white space of two and
    // three bytes cuts a row too. A carriage return in mid-row does so as well and does not end
    // the line.
    const std::string separators[] = {" ", "   ", "\t", "\v", "\f", "\r", " \t ", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8"};
    for (const std::string& between : separators) {
        const std::string row = "  0:1:-" + between + "-:-:1" + between + ".\n";
        const std::string text = head(1, "canvas 3 1\n") + one_layer + "cel 0 0\n" + row;
        const auto d = open_project_bytes(text);
        ASSERT_TRUE(d.has_value()) << describe(d);
        const std::vector<core::Cell> cells(d->cels[0].cells().begin(), d->cels[0].cells().end());
        EXPECT_EQ(cells, (std::vector<core::Cell>{fixtures::glyph_cell(0, 1), fixtures::back_cell(1), {}}));
    }
    // A byte that is not white space joins the tokens on either side of it.
    const std::string joined = head(1, "canvas 3 1\n") + one_layer + "cel 0 0\n  0:1:-\x01-:-:1 . .\n";
    EXPECT_EQ(open_project_bytes(joined),
              std::unexpected(FormatError{head_lines(1) + 7, ErrorMessage::file_bad_cell("0:1:-\x01-:-:1")}));
}

TEST(ProjectRead, RefusedPictures) {
    const std::uint64_t h = head_lines(5) + 8;  // the line after the cels
    const std::string good_png = [] {
        // The temporary pixel vector lives until the end of the full expression, so its data
        // pointer stays valid while the PNG is encoded.
        auto png = encode_rgba_png(std::vector<std::uint8_t>(8, 7).data(), 2, 1);
        return std::string(png->begin(), png->end());
    }();
    std::string damaged = good_png;
    // The closing IEND chunk takes 12 bytes, and 4 bytes of checksum end the chunk before it, so
    // 15 from the end flips a checksum bit and leaves all lengths as they were.
    damaged[damaged.size() - 15] ^= 0x40;  // inside the image data: its check fails
    const auto wide = [] {
        // The encoder has to accept a width of 8193, so that it is the reader that refuses it, on
        // the png line.
        auto png = encode_rgba_png(std::vector<std::uint8_t>(8193 * 4).data(), 8193, 1);
        return std::string(png->begin(), png->end());
    }();
    const auto with = [](const std::string& block) { return project(5, one_layer, one_cel, block); };
    // Base64 has to fit the announced count: 4 bytes need 8 characters with padding, so 8
    // characters without it carry 6 and are two too many. In AB== the low four bits of B belong to
    // no byte and must be zero, which they are not. A bad number is reported before a bad word
    // later on the line, so 0x1 is named and "shown" is not.
    const BadCase cases[] = {
        {"version 4 without a picture", project(4), {head_lines(4) + 8, ErrorMessage::file_expected("reference")}},
        {"version 4 ending without a line feed", project(4).substr(0, project(4).size() - 1),
         {head_lines(4) + 8, ErrorMessageKind::FileUnexpectedEnd}},
        {"a blank line before the picture", with("\n" + picture_block(good_png)), {h, ErrorMessage::file_expected("reference")}},
        {"a picture in version 3", project(3, one_layer, one_cel, picture_block(good_png)),
         {head_lines(3) + 8, ErrorMessageKind::FileTrailing}},
        {"opacity first", with("reference 0 0 0 101 visible\n"), {h, ErrorMessageKind::FileOpacity}},
        {"a width", with("reference 0 0 65537 100 visible\n"), {h, ErrorMessage::file_reference_width(65536)}},
        {"a position", with("reference 0 -1048577 1 100 visible\n"), {h, ErrorMessage::file_reference_position(1048576)}},
        {"a visibility", with("reference 0 0 1 100 shown\n"), {h, ErrorMessage::file_visibility("shown")}},
        {"a position not a number", with("reference 0 0x1 1 100 shown\n"), {h, ErrorMessage::file_bad_number("0x1")}},
        {"too many bytes", with("reference 0 0 1 1 hidden\npng 33554433\n"), {h + 1, ErrorMessage::reference_too_large(32)}},
        {"no bytes", with("reference 0 0 1 1 hidden\npng 0\n"), {h + 1, ErrorMessageKind::ReferenceNotRgba}},
        {"bytes missing", with("reference 0 0 1 1 hidden\npng 10\n  AAAA"), {h + 3, ErrorMessageKind::FileUnexpectedEnd}},
        {"bytes missing, with a line feed", with("reference 0 0 1 1 hidden\npng 10\n  AAAA\n"),
         {h + 3, ErrorMessageKind::FileExpectedBase64}},
        {"a group too long", with("reference 0 0 1 1 hidden\npng 3\n  AAAAAAAA\n"), {h + 2, ErrorMessageKind::FileImageTooLong}},
        {"two bytes too many", with("reference 0 0 1 1 hidden\npng 4\n  AAAAAAAA\n"), {h + 2, ErrorMessageKind::FileImageTooLong}},
        {"a short line", with("reference 0 0 1 1 hidden\npng 4\n  AA\n"), {h + 2, ErrorMessageKind::FileExpectedBase64}},
        {"not a multiple of four", with("reference 0 0 1 1 hidden\npng 4\n  AAAAA\n"), {h + 2, ErrorMessageKind::FileExpectedBase64}},
        {"three padding signs", with("reference 0 0 1 1 hidden\npng 4\n  A===\n"), {h + 2, ErrorMessageKind::FileExpectedBase64}},
        {"padding bits set", with("reference 0 0 1 1 hidden\npng 1\n  AB==\n"), {h + 2, ErrorMessageKind::FileExpectedBase64}},
        {"padding before the end", with("reference 0 0 1 1 hidden\npng 4\n  AA==\n  AAAA\n"),
         {h + 2, ErrorMessageKind::FileImagePadding}},
        {"16 bits a sample", with(picture_block(read_file("rgba16.png"))), {h + 1, ErrorMessageKind::ReferenceNotRgba}},
        {"a palette picture", with(picture_block(read_file("palette.png"))), {h + 1, ErrorMessageKind::ReferenceNotRgba}},
        {"an interlaced picture", with(picture_block(read_file("interlaced.png"))), {h + 1, ErrorMessageKind::ReferenceNotRgba}},
        {"image data cut short", with(picture_block(read_file("short.png"))), {h + 1, ErrorMessageKind::ReferenceEndsEarly}},
        {"a side of 8193", with(picture_block(wide)), {h + 1, ErrorMessage::reference_side(8192, 16777216)}},
    };
    expect_refused(cases);

    const auto broken = open_project_bytes(with(picture_block(damaged)));
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().line, h + 1);
    // Only the kind is compared here, where the cases above compare the whole message. The refusal
    // is charged to the png line and not to the line of data.
    EXPECT_EQ(broken.error().message.kind, ErrorMessageKind::ReferenceDamaged);
    auto good = open_project_bytes(with(picture_block(good_png)));
    ASSERT_TRUE(good.has_value()) << describe(good);
    EXPECT_EQ(good->reference->pixel_width, 2u);
}

TEST(ProjectRead, Base64SplitAnyWayReadsTheSame) {
    const core::Document d = fixtures::with_picture(fixtures::document_of(fixtures::parts_of(2, 1, 1, 1)),
                                                    fixtures::small_reference(40, 30));
    const std::string text = write_project_text(d);
    // Finds the start of the data, which is the line after the one that begins with png. The
    // picture is the last part of the text, so from there on only base64, blanks and line feeds
    // remain.
    const std::size_t png_line = text.find("\npng ");
    const std::size_t data = text.find('\n', png_line + 1) + 1;
    std::string joined;
    for (std::size_t i = data; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != ' ') joined += text[i];
    }
    std::string split = text.substr(0, data);
    // Twelve characters are three whole groups of four, which matters because a line whose length
    // is not a multiple of four is refused; the tab in front and the blank behind have to be
    // ignored.
    for (std::size_t i = 0; i < joined.size(); i += 12) split += "\t" + joined.substr(i, 12) + " \n";
    auto read = open_project_bytes(split);
    ASSERT_TRUE(read.has_value()) << describe(read);
    fixtures::expect_same_document(*read, d);
}

}  // namespace
}  // namespace quillmere::io
