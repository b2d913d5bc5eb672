/*
 * Exercises the text form of the preferences from both ends: records are written and read back,
 * single lines are fed to the reader, and the saver, the language choice and the file store are
 * driven directly. The reading tests mostly put a valid header before a few lines and look at one
 * field, so a field still at its default shows that the line was refused. The saver tests share a
 * fixture whose temporary folder is removed before and after each test. They pass the clock in as
 * a number of seconds, so no test has to wait for real time.
 */
#include "quillmere_app/shell/preferences/preferences.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "quillmere_app/shell/language.hpp"
#include "quillmere_app/shell/preferences/convert.hpp"
#include "quillmere_app/shell/preferences/saver.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_app/shell/preferences/store.hpp"
#include "quillmere_core/tests/test_folder.hpp"

namespace quillmere::app {
namespace {

// A text whose first line is not an accepted header reads as the defaults, so without this line a
// test of a key would see the default whatever the key held.
std::string with_header(std::string_view lines) { return std::string(preferences_header) + "\n" + std::string(lines); }

// The joined string is a temporary that lives until read_preferences has returned, which is long
// enough for the view the reader gets.
Preferences read_lines(std::string_view lines) { return read_preferences(with_header(lines)); }

// A record with every field away from its default.
Preferences full_record() {
    Preferences p;
    p.window = SavedWindow{1500.5f, 900, std::make_pair(-20.25f, 40.0f), true};
    p.grid = p.transparency = p.onion = true;
    p.onion_before = 3;
    p.onion_after = 0;
    p.looping = false;
    p.timeline_height = 112.5f;
    // 0.1 has no exact binary form, so this field comes back equal only if the writer prints
    // enough digits to find the same float again. 1500.5, -20.25 and 112.5 are exact and would not
    // show such a loss.
    p.layers_height = 0.1f;
    p.right_tool = 6;
    p.pencil_brush = {1, 7};
    p.eraser_brush = {3, 20};
    p.rect_shape = 1;
    p.box_style = 4;
    p.shape_thickness = 9;
    p.gradient_shape = 1;
    p.gradient_dither = 0;
    // Characters go to the file as hexadecimal codes with one blank between them, so this list is
    // written as 61 62 2588.
    p.gradient_chars = U"ab\u2588";
    p.text_shape = 2;
    p.big_font = "pebble";
    p.pixel_ink = U'\u2588';
    p.last_dir = "/home/u/drawings";
    p.export_format = 2;
    // Like the brightness of -100 and the gamma of 2 below, 64 is the last value the reader takes
    // on its side, so a range that shrinks by one breaks the round trip.
    p.export_scale = 64;
    p.export_loop = false;
    p.duration_unit = 1;
    p.convert.banned = {U'x', U'\u00e9'};
    p.convert.favourite = {U'#'};
    p.convert.ramp = std::vector<char32_t>{U' ', U'.'};
    // Above 2147483647, the largest signed 32-bit number, so reading the seed through a signed int
    // would lose it.
    p.convert.seed = 4'000'000'000u;
    p.convert.brightness = -100;
    p.convert.contrast = 100;
    p.convert.gamma = 2;
    p.convert.method = 3;
    // The default follows the image, so emptying this field is what makes the record cover the
    // other choice, a count of 8 that must not come back as an image count.
    p.convert.image_colours.reset();
    p.convert.count = 8;
    p.convert.lock_dither = true;
    // An empty glyph is written as - and the one holding A as its code 41, which gives the line
    // "filter-replace-glyph - 41".
    p.filters.push_back(FilterSetting{core::EffectKind::ReplaceGlyph, {FilterGlyph{}, FilterGlyph{U'A'}}});
    p.language = "de";
    // Binding{} is a slot with no key and is written as -, so this entry becomes "shortcut pencil
    // b|-".
    p.shortcuts.push_back(ShortcutOverride{Action::Pencil, Binding::key_binding(KeyCode::B), Binding{}});
    p.shortcuts.push_back(ShortcutOverride{Action::CustomizeShortcuts, Binding::key_binding(KeyCode::K, true, true),
                                           Binding::key_binding(KeyCode::F5)});
    return p;
}

TEST(PreferencesFile, EveryFieldReadsBackEqual) {
    const Preferences p = full_record();
    EXPECT_EQ(read_preferences(write_preferences(p)), p);
    EXPECT_EQ(read_preferences(write_preferences(default_preferences())), default_preferences());
    // The round trips show only that writer and reader agree with each other. The literal texts
    // from here on pin the spelling, so renaming a key on both sides at once still fails.
    const std::string text = write_preferences(default_preferences());
    // The grid line right after the header shows that a field at its default is written too, not
    // left out.
    EXPECT_TRUE(text.starts_with("quillmere-preferences 1\ngrid 0\n"));
    // The newline in front ties the key to the start of a line, and whole numbers are printed
    // without a decimal point: 210, not 210.0.
    EXPECT_NE(text.find("\ntimeline-height 210\nlayers-height 112\n"), std::string::npos);
    EXPECT_NE(text.find("\ngradient-chars 20 2e 3a 2d 3d 2b 2a 23 25 40\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    const std::string full = write_preferences(p);
    EXPECT_NE(full.find("\nwindow-size 1500.5 900\nwindow-position -20.25 40\nwindow-maximized 1\n"), std::string::npos);
    // Finding these as one piece also fixes their order in the file: filters, then the language,
    // then the shortcuts.
    EXPECT_NE(full.find("\nfilter-replace-glyph - 41\nlanguage de\nshortcut pencil b|-\n"), std::string::npos);
}

TEST(PreferencesFile, HeadersOtherThanTheFormatWordAndVersionOneGiveTheDefaults) {
    const std::string body = "\ngrid 1\n";
    for (std::string text : {std::string(""), std::string("quillmere-preferences 1"),
                             std::string("quillmere-preferences 1 \r") + body,
                             std::string("\xEF\xBB\xBFquillmere-preferences 1") + body}) {
        // The two texts without a body hold no grid line, so plain defaults are expected of them.
        // The two with a body must give grid 1, which proves that their header was accepted
        // despite the blank and carriage return or the byte order mark.
        Preferences expected;
        expected.grid = text.find("grid") != std::string::npos;
        EXPECT_EQ(read_preferences(text), expected) << text;
    }
    // One byte order mark is skipped, but not two, and not a blank before the format word. Another
    // version or another word has the same effect: the grid 1 that follows is not taken.
    for (std::string text : {std::string(" quillmere-preferences 1") + body,
                             std::string("\xEF\xBB\xBF\xEF\xBB\xBFquillmere-preferences 1") + body,
                             std::string("quillmere-preferences 2") + body, std::string("settings 1") + body})
        EXPECT_EQ(read_preferences(text), default_preferences()) << text;
}

// A refused line leaves its field as it was; the few exceptions reset it.
TEST(PreferencesFile, LinesAreTakenOrSkippedOneByOne) {
    // For a flag, a second blank before the value is enough to refuse the line, while the language
    // line at the end of this test tolerates extra blanks.
    EXPECT_FALSE(read_lines("grid  1\n").grid);
    EXPECT_FALSE(read_lines("grid true\n").grid);
    EXPECT_TRUE(read_lines("grid 0\ngrid 1\n").grid);
    EXPECT_TRUE(read_lines("grid 1\ngrid yes\n").grid);  // a later refused line keeps the earlier value
    // The default is 1, so 1 means refused here; a clamp would have given the largest count
    // instead. A leading plus is accepted, as +3 shows, but -0 is not taken as 0.
    EXPECT_EQ(read_lines("onion-before 6\n").onion_before, 1);
    EXPECT_EQ(read_lines("onion-before +3\n").onion_before, 3);
    EXPECT_EQ(read_lines("onion-before -0\n").onion_before, 1);
    EXPECT_EQ(read_lines("shape-thickness 0\n").shape_thickness, 1);
    // Thickness is clamped where the onion count is checked, so 99 becomes 20. The twenty nines
    // two lines down do not fit even in 64 bits, so that line is refused and leaves 1, not 20.
    EXPECT_EQ(read_lines("shape-thickness 99\n").shape_thickness, 20);
    EXPECT_EQ(read_lines("shape-thickness  -5\n").shape_thickness, 1);
    EXPECT_EQ(read_lines("shape-thickness 99999999999999999999\n").shape_thickness, 1);
    EXPECT_EQ(read_lines("gradient-dither 250\n").gradient_dither, 100);
    // A size that is too small is raised to 1, but a missing size or an unknown tip name refuses
    // the whole line and leaves the default brush.
    EXPECT_EQ(read_lines("pencil-brush square 0\n").pencil_brush, (core::BrushTip{1, 1}));
    EXPECT_EQ(read_lines("pencil-brush square\n").pencil_brush, core::BrushTip{});
    EXPECT_EQ(read_lines("pencil-brush star 3\n").pencil_brush, core::BrushTip{});
    // Three refused lines in a row leave the default 210. inf and nan are valid spellings of
    // floats, and nan < 0 is false, so a test for negative numbers alone would let nan through.
    EXPECT_EQ(read_lines("timeline-height -1\ntimeline-height inf\ntimeline-height nan\n").timeline_height, 210);
    EXPECT_EQ(read_lines("timeline-height 1e3\n").timeline_height, 1000);
    EXPECT_EQ(read_lines("big-font Standard\n").big_font, "standard");
    EXPECT_EQ(read_lines("big-font pebble\n").big_font, "pebble");
    EXPECT_EQ(read_lines("right-tool select\n").right_tool, 1);  // not a right-click tool
    // One above the largest scale taken, since the 64 in full_record reads back. The line is
    // refused and the default 4 stays.
    EXPECT_EQ(read_lines("export-scale 65\n").export_scale, 4u);
    EXPECT_EQ(read_lines("no-such-key 1\n"), default_preferences());
    // The exceptions: a refused ink is none, a refused maximised flag false.
    EXPECT_EQ(read_lines("pixel-ink 2588\n").pixel_ink, std::optional<char32_t>(U'\u2588'));
    // Code 20 is the blank, which is no ink. Unlike the flags above, the earlier good value does
    // not survive the refused line.
    EXPECT_EQ(read_lines("pixel-ink 2588\npixel-ink 20\n").pixel_ink, std::nullopt);
    EXPECT_EQ(read_lines("pixel-ink 41 42\n").pixel_ink, std::nullopt);
    // Blanks on both sides of the name are dropped, and a name made of nothing but blanks counts
    // as no language.
    EXPECT_EQ(read_lines("language  fr  \n").language, std::optional<std::string>("fr"));
    EXPECT_EQ(read_lines("language \n").language, std::nullopt);
}

TEST(PreferencesFile, GradientCharactersKeepTheirFirstSixtyFourAndRefuseABadList) {
    std::string many;
    // The numbers 41 to 49 are printed in decimal but read as hexadecimal, so the list repeats the
    // letters A to I. The remainder by 9 keeps the codes in that range, and 70 of them are cut to
    // 64.
    for (int i = 0; i < 70; ++i) many += (i ? " " : "") + std::to_string(41 + i % 9);
    EXPECT_EQ(read_lines("gradient-chars " + many + "\n").gradient_chars.size(), 64u);
    // One bad place refuses the list as a whole: the valid 41 before the doubled blank is not
    // kept. d800 on the next line is a surrogate, which is not a character.
    EXPECT_EQ(read_lines("gradient-chars 41  42\n").gradient_chars, default_gradient_chars);
    EXPECT_EQ(read_lines("gradient-chars d800\n").gradient_chars, default_gradient_chars);
    EXPECT_EQ(read_lines("gradient-chars +41 2588\n").gradient_chars, U"A\u2588");
}

TEST(PreferencesFile, TheWindowLinesCombineAtTheEnd) {
    const auto window = [](std::string_view lines) { return read_lines(lines).window; };
    // A size below the minimum is raised, not refused: 100 by 100 becomes 880 by 560.
    EXPECT_EQ(window("window-size 100 100\n"), (SavedWindow{880, 560, std::nullopt, false}));
    EXPECT_EQ(window("window-size 1000\n"), std::nullopt);
    // A position or a maximised flag describes nothing without a size, so the size line decides
    // whether there is a window at all.
    EXPECT_EQ(window("window-position 5 5\n"), std::nullopt);
    // The lines stand in the reverse of the order the writer uses, so the reader has to gather the
    // parts over the whole text and join them after the last line.
    EXPECT_EQ(window("window-maximized 1\nwindow-position 1 2\nwindow-size 1000 700\n"),
              (SavedWindow{1000, 700, std::make_pair(1.0f, 2.0f), true}));
    EXPECT_EQ(window("window-size 1000 700\nwindow-maximized yes\n")->maximised, false);
    // A bad size wipes out the good one before it, where a bad grid line would have kept the
    // earlier value. With no size left there is no window.
    EXPECT_EQ(window("window-size 1000 700\nwindow-size 1000 inf\n"), std::nullopt);  // the last one counts
}

TEST(PreferencesFile, ShortcutLinesKeepTheirOrderAndSkipWhatTheyCannotRead) {
    // The list is returned by value, since the record it is taken from is gone when the lambda
    // returns.
    const auto shortcuts = [](std::string_view lines) { return read_lines(lines).shortcuts; };
    EXPECT_EQ(shortcuts("shortcut pencil b|-\n"),
              (std::vector<ShortcutOverride>{{Action::Pencil, Binding::key_binding(KeyCode::B), Binding{}}}));
    // Each text breaks one rule: a capital key, no bar, an unknown action, no bindings, a
    // character without char:, a blank inside a binding, ctrl on a digit, char: with nothing after
    // it, shift written before ctrl, an empty slot. One unreadable slot drops the line, even where
    // the other slot is good.
    for (std::string_view refused : {"shortcut pencil B|-\n", "shortcut pencil b\n", "shortcut pensil b|-\n",
                                     "shortcut pencil\n", "shortcut pencil \u00e9|-\n", "shortcut pencil ctrl +b|-\n",
                                     "shortcut pencil ctrl+digit:1|-\n", "shortcut pencil -|char:\n",
                                     "shortcut pencil -|shift+ctrl+s\n", "shortcut pencil |-\n"})
        EXPECT_TRUE(shortcuts(refused).empty()) << refused;
    // A bare 5 names the key Num5, apart from the digit: form. The bar character is spelled out as
    // bar because a raw | divides the two slots.
    EXPECT_EQ(shortcuts("shortcut pencil 5|char:bar\n"),
              (std::vector<ShortcutOverride>{
                  {Action::Pencil, Binding::key_binding(KeyCode::Num5), Binding::char_binding(U'|')}}));
    // Two lines for one action are neither merged nor replaced by the reader. Both stay, in file
    // order.
    const auto two = shortcuts("shortcut undo ctrl+z|-\nshortcut undo -|f2\n");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].b, Binding::key_binding(KeyCode::F2));
}

// An empty slot at the very end of the file: refused, and nothing past the
// file's last byte is read (the sanitizers' build sees the buffer's end).
TEST(PreferencesFile, AnEmptySlotAtTheEndOfTheFileIsRefused) {
    const std::string_view text = "quillmere-preferences 1\nshortcut undo ctrl+z|";
    // The copy fills a heap block of exactly this size with no zero after it. In the literal
    // itself a closing zero follows the last byte, so a read one byte too far would go unnoticed
    // there.
    const auto exact = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), exact.get());
    EXPECT_TRUE(read_preferences(std::string_view(exact.get(), text.size())).shortcuts.empty());
}

// Every key the shortcut editor can bind, with every modifier, in either slot
// and so at the end of its line, plus characters whose text is white space to
// Unicode but not to the file's own separators.
TEST(PreferencesFile, EveryBindingReadsBackInEitherSlot) {
    std::vector<Binding> bindings;
    for (std::size_t code = 0; code < key_code_count; ++code)
        for (const bool ctrl : {false, true})
            for (const bool shift : {false, true})
                bindings.push_back(Binding::key_binding(static_cast<KeyCode>(code), ctrl, shift));
    // A digit binding has no ctrl, so ten digits with and without shift add 20 entries.
    for (std::uint8_t d = 0; d <= 9; ++d)
        for (const bool shift : {false, true}) bindings.push_back(Binding::digit_binding(d, shift));
    // The bar, plus, minus and blank also have a meaning of their own in a shortcut line, so each
    // must be written in a form that cannot be taken for a separator or an empty slot. U+1F600
    // takes four bytes in UTF-8, the longest form there is.
    for (const char32_t c : std::u32string_view(U":,\\/|?![]{}`-.+=;' <>\u00e9\u00df\u20ac\u2588\u00a0\u2007\u202f"
                                               U"\u3000\u1680\u2028\u0085\U0001F600"))
        bindings.push_back(Binding::char_binding(c));
    for (const Binding& b : bindings) {
        for (const bool in_b : {false, true}) {
            // A new record for each binding and slot, so a line the reader drops shows as an empty
            // list and the printed text holds just the one at fault.
            Preferences p;
            p.shortcuts.push_back(in_b ? ShortcutOverride{Action::Pencil, Binding{}, b}
                                       : ShortcutOverride{Action::Pencil, b, Binding{}});
            const std::string text = write_preferences(p);
            EXPECT_EQ(read_preferences(text).shortcuts, p.shortcuts) << text;
        }
    }
}

TEST(PreferencesFile, AFolderEndingInANoBreakSpaceKeepsIt) {
    Preferences p;
    // U+00A0 is the two bytes C2 A0 in UTF-8. Trimming it as white space, or cutting one of its
    // bytes, would leave the name of a different folder.
    p.last_dir = "/home/u/dessins\u00a0";
    EXPECT_EQ(read_preferences(write_preferences(p)).last_dir, p.last_dir);
    // Blanks and a carriage return after it are the file's own and go.
    EXPECT_EQ(read_lines("last-dir /home/u/d\u00a0 \r\n").last_dir, "/home/u/d\u00a0");
}

TEST(ConversionLines, RangesAreCheckedNotClamped) {
    const auto convert = [](std::string_view lines) { return read_lines(lines).convert; };
    // The ends 2 and 50 are taken, while 1 and 51 leave the default 10. Clamping would have turned
    // them into 2 and 50.
    EXPECT_EQ(convert("convert-gamma 1\n").gamma, 10);
    EXPECT_EQ(convert("convert-gamma 51\n").gamma, 10);
    EXPECT_EQ(convert("convert-gamma 2\n").gamma, 2);
    EXPECT_EQ(convert("convert-gamma 50\n").gamma, 50);
    EXPECT_EQ(convert("convert-brightness -100\n").brightness, -100);
    EXPECT_EQ(convert("convert-brightness -101\n").brightness, 0);
    EXPECT_EQ(convert("convert-count 65\n").count, 16);
    EXPECT_FALSE(convert("convert-lock-dither yes\n").lock_dither);
    EXPECT_EQ(convert("convert-banned 41  42\n").banned, std::vector<char32_t>{});
    // The count follows the image only while the image is chosen.
    auto c = convert("convert-count 8\n");
    EXPECT_EQ(c.count, 8);
    EXPECT_EQ(c.image_colours, std::optional<std::uint8_t>(8));
    // Choosing the drawing empties image_colours, so the count line after it changes count alone.
    c = convert("convert-colours drawing\nconvert-count 8\n");
    EXPECT_EQ(c.image_colours, std::nullopt);
    // Going back to the image picks up the count read in between: 8, not the default 16.
    c = convert("convert-colours drawing\nconvert-count 8\nconvert-colours image\n");
    EXPECT_EQ(c.image_colours, std::optional<std::uint8_t>(8));
    std::string out;
    // A default record has no ramp, and the writer then leaves the key out instead of writing it
    // with an empty value.
    write_convert_settings(ConvertPreferences{}, out);
    EXPECT_EQ(out.find("convert-ramp"), std::string::npos);
}

TEST(FilterLines, EveryKnownKindGivesAWholeValueList) {
    const auto filters = [](std::string_view lines) { return read_lines(lines).filters; };
    // One number for a kind with several parameters: the first is cut to its maximum and the
    // others are filled in from their defaults, so code that uses a filter can count on a full
    // list.
    const auto hue = filters("filter-hue 500\n");
    ASSERT_EQ(hue.size(), 1u);
    // Limits and defaults are taken from the effect's own table, so the test holds when they
    // change, as long as the maximum does not pass 500.
    const auto params = core::effect_params(core::EffectKind::Hue);
    ASSERT_EQ(hue[0].values.size(), params.size());
    EXPECT_EQ(hue[0].values[0], FilterValue(params[0].max));
    EXPECT_EQ(hue[0].values[1], FilterValue(params[1].default_value));
    EXPECT_EQ(hue[0].values[3], FilterValue(FilterChoice{params[3].default_option}));
    const auto glyphs = filters("filter-replace-glyph - 41\n");
    EXPECT_EQ(glyphs[0].values, (std::vector<FilterValue>{FilterGlyph{}, FilterGlyph{U'A'}}));
    const auto levels = core::effect_params(core::EffectKind::Levels);
    // Options are numbered from 0, so their count is the first number out of range. A choice out
    // of range falls back to the default option and is not clamped as a number is.
    const auto bad_choice = filters("filter-levels 0 0 0 " + std::to_string(levels[3].options.size()) + "\n");
    EXPECT_EQ(bad_choice[0].values[3], FilterValue(FilterChoice{levels[3].default_option}));
    EXPECT_TRUE(filters("filter-glow 1 2\n").empty());
    // The second line of a kind replaces the first: a single setting remains, and its first value
    // is 1, not 0.
    const auto waves = filters("filter-wave 0 1 2 3\nfilter-wave 1\n");
    ASSERT_EQ(waves.size(), 1u);
    EXPECT_EQ(waves[0].values[0], FilterValue(FilterChoice{1}));
    std::vector<FilterSetting> twice{FilterSetting{core::EffectKind::Trails, {std::int32_t{1}, FilterChoice{0}}},
                                     FilterSetting{core::EffectKind::Trails, {std::int32_t{2}, FilterChoice{0}}}};
    std::string out;
    // The writer does the opposite of the reader with a repeated kind: the first setting is
    // written and the second is left out.
    write_filter_settings(twice, out);
    EXPECT_EQ(out, "filter-trails 1 0\n");
}

TEST(FilterLines, GlyphsOfCharactersLeaveOutWhatTheFontLacks) {
    const core::FontHandle handle = io::default_builtin_font();
    const core::Font& font = *handle;
    // Three characters give two ids in the order asked for, with no gap for the missing one, so
    // positions in the result need not match positions in the input.
    const auto ids = glyph_ids_of_chars(font, {U'A', U'\U0001F600', U'B'});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], font.characters.at(U'A'));
    EXPECT_EQ(ids[1], font.characters.at(U'B'));
}

// A temporary preferences file, the saver over it.
class Saver : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep apart test runs that go on at the same time, so
        // one does not delete the folder of another.
        folder = std::filesystem::temp_directory_path() /
                 ("quillmere-prefs-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        // The path is set but its folder is not created, so a first write has to make the folder
        // too.
        saver.store = PreferencesStore{folder / "Quillmere" / "preferences.txt"};
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    bool written() { return std::filesystem::exists(saver.store->path); }
    // Read in binary so that line ends are compared byte for byte. A file that does not exist
    // reads as an empty string.
    std::string stored() {
        std::ifstream in(saver.store->path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void store(std::string_view text) {
        // An output stream does not create folders, so without this it would fail silently. The
        // stream on the next line is a temporary and closes at the end of its statement, so the
        // text is complete when the test goes on.
        std::filesystem::create_directories(saver.store->path.parent_path());
        std::ofstream(saver.store->path, std::ios::binary) << text;
    }

    std::filesystem::path folder;
    PreferencesSaver saver;
};

TEST_F(Saver, WritesOneSecondAfterTheLastChange) {
    Preferences p;
    // The result tells whether a change is still waiting to be written, so false means either
    // nothing to do or already done.
    EXPECT_FALSE(save_preferences_if_changed(saver, 0.0, p, false));  // nothing changed
    p.grid = true;
    EXPECT_TRUE(save_preferences_if_changed(saver, 1.0, p, false));
    p.onion = true;
    EXPECT_TRUE(save_preferences_if_changed(saver, 1.5, p, false));
    // 1.4 seconds after the first change but 0.9 after the second, so it is still too early.
    EXPECT_TRUE(save_preferences_if_changed(saver, 2.4, p, false));  // the second change restarted the wait
    EXPECT_FALSE(written());
    // 1.5 plus 1 is 2.5, and reaching the full second is enough. The file is written in this call
    // and nothing waits any more.
    EXPECT_FALSE(save_preferences_if_changed(saver, 2.5, p, false));
    EXPECT_EQ(load_preferences(saver.store->path), p);
    p.grid = false;
    // This call is the first to see the change, so without the closing flag it would start a new
    // wait.
    EXPECT_FALSE(save_preferences_if_changed(saver, 2.6, p, true));  // a close writes at once
    EXPECT_EQ(load_preferences(saver.store->path), p);
}

// The per-user folder and the preferences in it are the user's alone.
TEST_F(Saver, WritesAPrivateFileInAPrivateFolder) {
    // With this mask a plainly created folder would get 0755 and a file 0644, so the modes below
    // must be asked for by the saver. A stricter mask set on the machine would hide their absence.
    const mode_t old_umask = ::umask(022);
    Preferences p;
    p.grid = !p.grid;
    // The mask belongs to the whole process, so it is put back right after this call, before a
    // failed ASSERT can leave the test.
    save_preferences_if_changed(saver, 0.0, p, true);
    ::umask(old_umask);
    ASSERT_TRUE(written());
    struct stat info {};
    ASSERT_EQ(::stat(saver.store->path.parent_path().c_str(), &info), 0);
    // st_mode also carries the file type, which the 0777 strips off.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(saver.store->path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Saver, NeverWritesOverANewerFormat) {
    for (std::string_view header : {"quillmere-preferences 2", "quillmere-preferences +17"}) {
        store(std::string(header) + "\ngrid 1\n");
        Preferences p;
        // The opposite of what was last saved, so there is a change to write. Without one, an
        // untouched file would prove nothing about the header.
        p.onion = !saver.saved.onion;
        EXPECT_FALSE(save_preferences_if_changed(saver, 0.0, p, true));
        EXPECT_EQ(stored(), std::string(header) + "\ngrid 1\n");
    }
    // None of these counts as newer: 1 is the current version, 0 lies below it, a lone plus has no
    // number, "3 beta" has text after its number and "foreign" is another word. The file is
    // replaced in each case.
    for (std::string_view header : {"quillmere-preferences 1", "quillmere-preferences 0",
                                    "quillmere-preferences +", "quillmere-preferences 3 beta", "foreign"}) {
        store(std::string(header) + "\n");
        Preferences p;
        p.onion = !saver.saved.onion;
        save_preferences_if_changed(saver, 0.0, p, true);
        EXPECT_TRUE(stored().starts_with("quillmere-preferences 1\n")) << header;
    }
}

TEST(LanguageFile, OnlyEnOrFrAfterByteOrderMarks) {
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // the f of fr is one.
    EXPECT_EQ(parse_language_file("\xEF\xBB\xBF" "fr\n"), text::Language::French);
    // Two marks are skipped here, where the preferences header allows one. Blanks and line ends
    // around the word go as well, but capitals or a stray byte after it refuse the file.
    EXPECT_EQ(parse_language_file("\xEF\xBB\xBF\xEF\xBB\xBF  en \r\n"), text::Language::English);
    EXPECT_EQ(parse_language_file("FR"), std::nullopt);
    EXPECT_EQ(parse_language_file("fr\xFF"), std::nullopt);
    EXPECT_EQ(parse_language_file(""), std::nullopt);
}

TEST(LanguageChoice, PreferencesThenFileThenLocale) {
    using text::Language;
    const std::optional<std::string> none;
    // A language set in the preferences decides alone. "de" is neither of the two and gives
    // English; it does not fall through to the French of the file and the locale.
    EXPECT_EQ(pick_language(std::string("de"), Language::French, std::string("fr_FR")), Language::English);
    EXPECT_EQ(pick_language(std::string("fr"), std::nullopt, none), Language::French);
    EXPECT_EQ(pick_language(none, Language::French, std::string("en_US")), Language::French);
    EXPECT_EQ(pick_language(none, std::nullopt, std::string("fr-CA")), Language::French);
    EXPECT_EQ(pick_language(none, std::nullopt, std::string("en-US")), Language::English);
    // English is also the answer when none of the three sources says anything.
    EXPECT_EQ(pick_language(none, std::nullopt, none), Language::English);
}

TEST(PreferencesStore, ValueTokens) {
    auto read = [](std::string_view value) {
        // The loop ends both at the end of the list and at a bad code, so failed has to be asked
        // afterwards to tell the two apart.
        PrefTokens tokens(value);
        std::u32string out;
        while (auto c = tokens.next()) out += *c;
        return std::make_pair(out, tokens.failed());
    };
    EXPECT_EQ(read("41 42"), std::make_pair(std::u32string(U"AB"), false));
    EXPECT_TRUE(read("41  42").second);
    EXPECT_TRUE(read("D800").second);
    // An empty value is a failure, not an empty list, and a blank at the end fails as well because
    // it announces one more code.
    EXPECT_TRUE(read("").second);
    EXPECT_TRUE(read("41 ").second);
    EXPECT_TRUE(read("+").second);
    // This number needs 33 bits. Stored in 32 without a check it would wrap round to another
    // value.
    EXPECT_TRUE(read("1FFFFFFFF").second);
    EXPECT_EQ(read("+1F600"), std::make_pair(std::u32string(U"\U0001F600"), false));
}

TEST(PreferencesStore, RoundTripLossyAndMissing) {
    const auto folder = core::fixtures::test_folder();
    std::filesystem::remove_all(folder);
    const auto path = folder / "deep" / "preferences.txt";
    // The folder named deep does not exist yet, so the save has to create it. The byte FF cannot
    // occur in UTF-8, and the lossy read turns it into U+FFFD but keeps the rest of the text.
    ASSERT_TRUE(save_prefs_text(path, "quillmere-preferences 1\n\xFF\n"));
    EXPECT_EQ(prefs_text_lossy(path), std::optional<std::string>("quillmere-preferences 1\n\uFFFD\n"));
    // A missing file gives no text at all, which a caller can tell from an empty file.
    EXPECT_EQ(prefs_text_lossy(folder / "none"), std::nullopt);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillmere::app
