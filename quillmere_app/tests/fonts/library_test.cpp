/*
 * Exercises the font library from the outside in: the rules for font names, the folder the fonts
 * are stored in, the window's list of entries, and the import of font texts and outline fonts.
 * Folder tests run on a real temporary directory, while list tests build a window and a session in
 * memory and pass them to free functions. Imports either finish inside the call or leave a job in
 * the window, which the test then polls itself until it ends. Messages depend on a process-wide
 * interface language, so the tests that switch it to French set English again at their end.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/fonts/import.hpp"
#include "quillmere_app/fonts/library.hpp"
#include "quillmere_app/fonts/operations.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/fontblock.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own. The path joins the process id and the test's name, so
// test processes running side by side don't touch each other's files.
class FontFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("quillmere-fonts-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left. A path that doesn't
        // exist is no error for remove_all.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the next line of a test looks at it. Binary mode keeps the bytes exact, which
    // the index checks on bad UTF-8 rely on.
    void write(std::string_view name, std::string_view text) { std::ofstream(folder / name, std::ios::binary) << text; }
    std::string read(std::string_view name) {
        std::ifstream in(folder / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path folder;
};

// The variant decides what the entry stands for: a handle is a loaded font, a string is the reason
// why loading failed. The stamp keeps its default value.
LibraryEntry make_entry(std::string name, std::variant<core::FontHandle, std::string> font,
                        std::optional<fs::path> file = std::nullopt) {
    LibraryEntry entry;
    entry.name = std::move(name);
    entry.font = std::move(font);
    entry.file = std::move(file);
    return entry;
}

std::string font_text_of(const core::Font& font) { return io::write_font_text(font); }
const core::Font& default_font() {
    // The static handle owns the font for the rest of the run, so the returned reference stays
    // valid after the call.
    static const core::FontHandle font = io::default_builtin_font();
    return *font;
}

TEST(FontNames, TypedNamesAreTrimmedAndCheckedByTheRules) {
    text::set_ui_language(text::Language::English);
    const std::string use_short = "Use a short font name with letters, numbers, spaces, dashes or underscores.";
    const std::string reserved = "This name is reserved by Windows: choose another.";
    struct Case {
        std::string typed;
        // An empty string means that the typed text must come back unchanged, which saves the row
        // of fifty "é" from being built twice.
        std::string result;  // the name, or the refusal
    };
    // The length rows sit on both sides of the limit: 100 letters pass and 101 don't, and fifty
    // "é" make exactly 100 bytes of UTF-8. Reserved names match in any case but only as a whole,
    // so "com1" is refused and "com10" is kept. "con.x" gets the general refusal because of its
    // dot, not the reserved one.
    const Case cases[] = {
        {"  Pixel Sans  ", "Pixel Sans"},
        {std::string(100, 'a'), std::string(100, 'a')},
        {std::string(101, 'a'), use_short},
        {[] { std::string s; for (int i = 0; i < 50; ++i) s += "é"; return s; }(), ""},
        {"", use_short},
        {"   ", use_short},
        {"my.font", use_short},
        {"tab\tinside", use_short},
        {"über_font-1", "über_font-1"},
        {"Schrift 12", "Schrift 12"},
        {"con", reserved}, {"CON", reserved}, {"Nul", reserved}, {"com1", reserved}, {"LPT9", reserved},
        {"com²", reserved},
        {"com10", "com10"}, {"console", "console"}, {"lpt", "lpt"},
        {"con.x", use_short},
    };
    for (const Case& c : cases) {
        const auto got = valid_font_name(c.typed);
        const std::string shown = got ? *got : got.error();
        const std::string want = c.result.empty() ? c.typed : c.result;
        EXPECT_EQ(shown, want) << c.typed;
    }
}

TEST(FontNames, NamesMadeOfFileNames) {
    text::set_ui_language(text::Language::English);
    // A run of characters that names can't hold becomes a single space, and spaces at the ends go:
    // " (" gives one space and the final ")" leaves nothing.
    EXPECT_EQ(font_name_from_file("my.font (version 2)"), "my font version 2");
    // Nothing usable is left of the dots, so a fallback in the interface language takes over; the
    // French half below expects its own wording.
    EXPECT_EQ(font_name_from_file("..."), "My font");
    EXPECT_EQ(font_name_from_file("aux"), "aux font");
    EXPECT_EQ(font_name_from_file("über_font-1"), "über_font-1");
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one.
    EXPECT_EQ(font_name_from_file("a\xff" "b"), "a b");
    // Cutting at 100 bytes leaves 99 letters and the space; the space is trimmed after the cut, so
    // the result is 99 long.
    EXPECT_EQ(font_name_from_file(std::string(99, 'x') + " yyy"), std::string(99, 'x'));
    EXPECT_EQ(file_stem_text("/some/where/Deja Vu.ttf"), "Deja Vu");
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(font_name_from_file("--"), "--");
    EXPECT_EQ(font_name_from_file("!!"), "Ma police");
    EXPECT_EQ(font_name_from_file("CON"), "CON police");
    text::set_ui_language(text::Language::English);
}

TEST(FontNames, LibraryOrderIsByteOrderAndStable) {
    std::vector<LibraryEntry> entries;
    for (const char* name : {"b", "B", "a", "ab", "a"}) entries.push_back(make_entry(name, std::string(name)));
    // Upper case sorts before lower case because bytes are compared: "B" is 0x42 and "a" is 0x61.
    // "a" comes before "ab" as its prefix.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LibraryEntry& a, const LibraryEntry& b) { return font_name_less(a.name, b.name); });
    std::vector<std::string> names, tags;
    for (const auto& e : entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "a", "ab", "b"}));
    // The two "a" keep their order: the first came from index 2.
    EXPECT_EQ(std::get<std::string>(entries[1].font), "a");
    EXPECT_TRUE(font_name_less("Z", "a"));
    // Bytes must compare as unsigned. 0xc3 held in a signed char would be negative and would put
    // "é" before "a".
    EXPECT_TRUE(font_name_less("a", "\xc3\xa9"));
}

TEST(FontNames, OutlineFontFilesAreKnownByTheirExtension) {
    // The last extension counts, in any mix of cases.
    for (const char* yes : {"Font.TTF", "a.b.otf", "/x/y/z.ttf", "f.oTf"}) EXPECT_TRUE(is_outline_font_file(yes)) << yes;
    // ".ttf" is a file name without an extension under the std::filesystem rules, and in
    // "dir.ttf/x" the extension belongs to the directory, not to the file.
    for (const char* no : {".ttf", "ttf", "a.ttf.quillface", "font.woff", "dir.ttf/x", "..", ""})
        EXPECT_FALSE(is_outline_font_file(no)) << no;
}

TEST(FontNames, Utf8ErrorsNameTheirPlace) {
    text::set_ui_language(text::Language::English);
    EXPECT_FALSE(utf8_error_text("plain é ✓"));
    // 0xe2 opens a sequence of three bytes and the text ends after two. Input that merely stops
    // early is reported as incomplete, with the index where the sequence starts.
    EXPECT_EQ(utf8_error_text("ab\xe2\x9c"), "incomplete utf-8 byte sequence from index 2");
    EXPECT_EQ(utf8_error_text("a\xff" "b"), "invalid utf-8 sequence of 1 bytes from index 1");
    // Here the same two bytes are followed by "b", so the sequence can never be completed: it is
    // invalid, and its length counts the two bytes that fitted.
    EXPECT_EQ(utf8_error_text("a\xe2\x9c" "b"), "invalid utf-8 sequence of 2 bytes from index 1");
    // 0xed followed by 0xa0 would encode a surrogate, which UTF-8 forbids. The second byte is
    // already wrong, so only one byte is counted.
    EXPECT_EQ(utf8_error_text("\xed\xa0\x80"), "invalid utf-8 sequence of 1 bytes from index 0");
    text::set_ui_language(text::Language::French);
    EXPECT_FALSE(utf8_error_text("plain é ✓"));
    EXPECT_EQ(utf8_error_text("ab\xe2\x9c"), "séquence d'octets UTF-8 incomplète à partir de la position 2");
    EXPECT_EQ(utf8_error_text("a\xff" "b"), "séquence UTF-8 invalide de 1 octet à partir de la position 1");
    // Two bytes need the plural "octets", unlike the single byte in the check above.
    EXPECT_EQ(utf8_error_text("a\xe2\x9c" "b"), "séquence UTF-8 invalide de 2 octets à partir de la position 1");
    text::set_ui_language(text::Language::English);
}

TEST_F(FontFolder, WritingTakesTheFirstFreeNameAndNeverReplacesAFile) {
    write("Foo.quillface", "someone else's");
    const auto written = write_font_file(folder, "  Foo ", default_font());
    ASSERT_TRUE(written) << written.error();
    // The typed name is trimmed to "Foo", that file exists, and numbering goes on from 2. The
    // caller must use the returned name and path, as they can differ from what was typed.
    EXPECT_EQ(written->name, "Foo 2");
    EXPECT_EQ(written->file, folder / "Foo 2.quillface");
    EXPECT_EQ(read("Foo.quillface"), "someone else's");
    EXPECT_TRUE(read("Foo 2.quillface").starts_with("quillface 1\n"));
    EXPECT_EQ(written->stamp, file_stamp(written->file));

    const std::string long_name(100, 'n');
    write(long_name + ".quillface", "taken");
    const auto cut = write_font_file(folder, long_name, default_font());
    ASSERT_TRUE(cut);
    // The number has to fit in the 100 bytes too: " 2" takes two, so the name is cut to 98 before
    // it is added.
    EXPECT_EQ(cut->name, std::string(98, 'n') + " 2");

    EXPECT_EQ(write_font_file(folder, "bad/name", default_font()).error(),
              "Use a short font name with letters, numbers, spaces, dashes or underscores.");
}

TEST_F(FontFolder, TenThousandTakenNamesAskForAnotherName) {
    write("Full.quillface", "");
    // Together with the plain name this takes 10000 names. The search then ends with a refusal
    // instead of trying 10001.
    for (int k = 2; k <= 10000; ++k) write("Full " + std::to_string(k) + ".quillface", "");
    const auto written = write_font_file(folder, "Full", default_font());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "Choose a different name for this font.");
}

TEST_F(FontFolder, WritingCreatesTheFolderAndSweepsOnlyItsOwnStaleFiles) {
    const fs::path inner = folder / "a" / "fonts";
    fs::create_directories(inner);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    // Both files are equally old, so only the name decides which one is swept. The user's own .tmp
    // file must survive.
    for (const char* name : {"notes.tmp", ".quillmere-0000abcd-1.tmp"}) {
        std::ofstream(inner / name) << "x";
        fs::last_write_time(inner / name, old);
    }
    // The sweep is a side effect of a successful write into the same folder.
    ASSERT_TRUE(write_font_file(inner, "Mine", default_font()));
    EXPECT_TRUE(fs::exists(inner / "notes.tmp"));
    EXPECT_FALSE(fs::exists(inner / ".quillmere-0000abcd-1.tmp"));
    ASSERT_TRUE(write_font_file(folder / "new" / "deeper", "Mine", default_font()));
    EXPECT_TRUE(fs::exists(folder / "new" / "deeper" / "Mine.quillface"));
    // The folders the library makes and the fonts it writes are private.
    const auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(folder / "new"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "new" / "deeper"), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "new" / "deeper" / "Mine.quillface"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FontFolder, RenamingNeverReplacesAFileCreatedMeanwhile) {
    write("old.quillface", "mine");
    // Created after any check a caller might have made.
    write("new.quillface", "theirs");
    // The refusal has to come from the rename itself. A check for a free name followed by a plain
    // rename would overwrite a file created between the two steps.
    const auto moved = rename_without_replacing(folder / "old.quillface", folder / "new.quillface");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), "Choose a different name for this font.");
    EXPECT_EQ(read("new.quillface"), "theirs");
    EXPECT_EQ(read("old.quillface"), "mine");
    ASSERT_TRUE(rename_without_replacing(folder / "old.quillface", folder / "free.quillface"));
    EXPECT_EQ(read("free.quillface"), "mine");
    EXPECT_FALSE(fs::exists(folder / "old.quillface"));
}

TEST_F(FontFolder, TheLibraryReadsRegularQuillfaceFilesInNameOrder) {
    const std::string font = font_text_of(default_font());
    // The extension is recognised in any case, and the entry's name leaves it out.
    write("b.QuillFace", font);
    write("a.quillface", font);
    write("Z.quillface", "quillface 1\nnonsense\n");
    write("bad.quillface", "quillface 1\n\xff\n");
    write("c.quillface.txt", font);
    write(".quillface", font);
    write("quillface", font);
    fs::create_directories(folder / "d.quillface");
    // A pipe with the right extension must be skipped by its type before it is opened, as opening
    // it for reading would block until a writer appears.
    ASSERT_EQ(::mkfifo((folder / "pipe.quillface").c_str(), 0600), 0);
    // Sparse: over the limit without its bytes.
    { std::ofstream(folder / "huge.quillface"); }
    // One byte over 64 MiB.
    fs::resize_file(folder / "huge.quillface", (64ull << 20) + 1);

    const LibraryRead read = read_font_library(folder);
    EXPECT_FALSE(read.message);
    std::vector<std::string> names;
    for (const auto& e : read.entries) names.push_back(e.name);
    // Files that can't be loaded stay in the list, so the user sees them along with the reason.
    // The directory, the pipe, the .txt file and the two files with no name before the extension
    // are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Z", "a", "b", "bad", "huge"}));
    EXPECT_TRUE(std::get<std::string>(read.entries[0].font).starts_with("line 2")) << std::get<std::string>(read.entries[0].font);
    EXPECT_TRUE(read.entries[1].loaded());
    EXPECT_EQ(read.entries[1].file, folder / "a.quillface");
    EXPECT_TRUE(read.entries[1].stamp);
    // The header line takes 12 bytes with its line break, so the bad byte on the second line has
    // index 12.
    EXPECT_EQ(std::get<std::string>(read.entries[3].font), "invalid utf-8 sequence of 1 bytes from index 12");
    EXPECT_EQ(std::get<std::string>(read.entries[4].font), "Font file exceeds the 64 MiB limit.");

    // A folder that doesn't exist yet counts as an empty library, not as a failure.
    EXPECT_TRUE(read_font_library(folder / "missing").entries.empty());
    EXPECT_FALSE(read_font_library(folder / "missing").message);
}

// ---- The window's library operations ----------------------------------------

struct Library {
    FontsWindow window;
    core::Session session = core::new_session(*core::new_document(4, 3, io::default_builtin_font()));
    explicit Library(std::initializer_list<const char*> names) {
        // The window holds a pointer to the list of built-in fonts, not a copy.
        window.builtins = &io::builtin_fonts();
        for (const char* name : names) window.entries.push_back(make_entry(name, io::default_builtin_font()));
    }
};

TEST(FontLibraryList, UniqueNamesCountOnFromTwo) {
    Library lib{"Foo", "Foo 2"};
    EXPECT_EQ(unique_font_name(lib.window.entries, "Foo"), "Foo 3");
    EXPECT_EQ(unique_font_name(lib.window.entries, "Bar"), "Bar");
}

TEST(FontLibraryList, SortingKeepsEveryHeldIndexOnItsFont) {
    Library lib{"d", "c", "b", "a"};
    FontsWindow& w = lib.window;
    // The names start in reverse order, so sorting moves every entry: 0 to 3, 1 to 2, 2 to 1 and 3
    // to 0. An index left unadjusted would point at another font, and for the pending delete that
    // would be the wrong one to remove.
    w.selected = {FontSourceKind::Library, 0};  // d
    w.rename = RenameState{"x", 1, false};      // c
    w.delete_confirm = 2;                       // b
    w.last_outline = OutlineSource{"p", std::nullopt, nullptr, 3, {}, {}};  // a
    sort_font_library(w);
    EXPECT_EQ(w.entries[w.selected.index].name, "d");
    EXPECT_EQ(w.entries[w.rename->entry].name, "c");
    EXPECT_EQ(w.entries[*w.delete_confirm].name, "b");
    EXPECT_EQ(w.entries[w.last_outline->entry].name, "a");
}

TEST(FontLibraryList, RemovingAnEntryKeepsOrDropsTheChoice) {
    Library lib{"a", "b", "c"};
    FontsWindow& w = lib.window;
    select_font(w, {FontSourceKind::Library, 2}, lib.session);
    // Removing an entry before the selected one shifts the selection from 2 to 1, so it still
    // means "c".
    remove_library_font(w, 0, lib.session);
    EXPECT_EQ(w.selected, (FontSource{FontSourceKind::Library, 1}));
    EXPECT_EQ(w.entries[1].name, "c");
    // Now the selected entry itself goes. The choice falls back to the document, and the window's
    // font must be the one the session draws with.
    remove_library_font(w, 1, lib.session);
    EXPECT_EQ(w.selected.kind, FontSourceKind::Document);
    EXPECT_TRUE(w.font->shares_with(core::drawing_font(lib.session)));
}

TEST(FontLibraryList, SelectingAFailedEntryOnlyTellsWhy) {
    Library lib{"good"};
    FontsWindow& w = lib.window;
    w.entries.push_back(make_entry("broken", std::string("line 3: nope"), fs::path("/f/broken.quillface")));
    select_font(w, {FontSourceKind::BuiltIn, 2}, lib.session);
    // An entry that holds an error text can't be selected. The previous choice stays and the
    // message joins the file's path with the stored reason.
    select_font(w, {FontSourceKind::Library, 1}, lib.session);
    EXPECT_EQ(w.selected, (FontSource{FontSourceKind::BuiltIn, 2}));
    EXPECT_EQ(w.message, "/f/broken.quillface: line 3: nope");
    // The same row again: nothing is redone, the pending edit survives.
    w.pending_settings = PendingSettings{};
    select_font(w, {FontSourceKind::BuiltIn, 2}, lib.session);
    EXPECT_TRUE(w.pending_settings);
    // No import is under way, so there is nothing to select under this kind and the call changes
    // nothing.
    select_font(w, {FontSourceKind::Importing, 0}, lib.session);
    EXPECT_EQ(w.selected.kind, FontSourceKind::BuiltIn);
}

// ---- Import -------------------------------------------------------------------

template <class Job>
auto wait_for(Job& job) {
    // Sleeping a millisecond between at most 20000 polls gives a job about 20 seconds or more, so
    // a stuck worker fails the test instead of hanging it.
    for (int i = 0; i < 20000; ++i) {
        auto poll = job.work.poll(nullptr);
        if (poll.state != decltype(poll)::State::Running) return poll;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // ASSERT and FAIL return without a value and can't be used in a function that returns one, so
    // the failure is recorded and a last poll supplies the result.
    ADD_FAILURE() << "the job never finished";
    return job.work.poll(nullptr);
}

TEST_F(FontFolder, ASmallFontTextEntersTheLibraryAtOnce) {
    Library lib{};
    lib.window.folder = folder;
    // The result is an optional error text, so false means success. The path needn't exist: the
    // bytes are passed in and the path supplies the entry's name.
    EXPECT_FALSE(import_font_bytes(lib.window, "/home/u/Tiny Font.quillface", font_text_of(default_font())));
    EXPECT_FALSE(lib.window.load_job);
    EXPECT_FALSE(lib.window.import);
    ASSERT_EQ(lib.window.entries.size(), 1u);
    EXPECT_EQ(lib.window.entries[0].name, "Tiny Font");
    EXPECT_TRUE(fs::exists(folder / "Tiny Font.quillface"));
    EXPECT_EQ(lib.window.selected, (FontSource{FontSourceKind::Library, 0}));
    EXPECT_TRUE(lib.window.scroll_to_selected);
}

TEST(FontImport, BadTextsStartNoImport) {
    Library lib{};
    const auto empty = import_font_bytes(lib.window, "e.quillface", "");
    // Errors in a font text come back to the caller, and no import or entry is left behind.
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->starts_with("line 1: ")) << *empty;
    EXPECT_FALSE(lib.window.import);
    EXPECT_EQ(import_font_bytes(lib.window, "u.quillface", "quillface 1\n\xe2\x9c"),
              "incomplete utf-8 byte sequence from index 12");
    EXPECT_FALSE(lib.window.import);
    EXPECT_TRUE(lib.window.entries.empty());
}

TEST(FontImport, ALargeFontTextIsReadOnAWorker) {
    Library lib{};
    lib.window.memory_only = true;
    // Many glyphs of 64 x 64 pixels: well past one step of 512 KiB.
    core::FontHandle big = *core::new_font(64, 64);
    // 300 glyphs of 4096 pixels make 1,228,800 pixels. Odd ids are filled with ones and even ids
    // with zeros.
    for (core::GlyphId id = 1; id <= 300; ++id)
        ASSERT_TRUE(core::insert_font_glyph(big, id, std::nullopt, core::Bitmap(64 * 64, id % 2)));
    const std::string text = font_text_of(*big);
    // Two steps of 512 KiB are 1,048,576 bytes, so a text above this bound needs a third.
    ASSERT_GT(text.size(), 1'100'000u);
    EXPECT_FALSE(import_font_bytes(lib.window, "big.quillface", text));
    ASSERT_TRUE(lib.window.load_job);
    EXPECT_EQ(lib.window.selected.kind, FontSourceKind::Importing);
    auto poll = wait_for(*lib.window.load_job);
    ASSERT_TRUE(poll.message);
    // The pointer refers into poll.message, so poll must outlive its use. A null pointer means
    // that the job reported something other than a font.
    const auto* font = std::get_if<core::FontHandle>(&*poll.message);
    ASSERT_TRUE(font);
    EXPECT_EQ((*font)->glyphs.size(), 300u);
}

TEST(FontImport, AnOutlineFontIsConvertedWithTheDefaults) {
    Library lib{};
    // Values left over from an earlier edit must not reach a new import; the job is expected to
    // carry default settings instead.
    lib.window.edit_settings = ImportSettings{5, 5, 5.0f, 5};
    import_font_from_path(lib.window, QUILLMERE_MONO_FONT);
    EXPECT_FALSE(lib.window.message) << *lib.window.message;
    ASSERT_TRUE(lib.window.convert_job);
    EXPECT_EQ(lib.window.convert_job->settings, ImportSettings{});
    ASSERT_TRUE(lib.window.import);
    EXPECT_EQ(lib.window.import->name, "DejaVuSansMono");
    EXPECT_TRUE(lib.window.import->bytes);
    auto poll = wait_for(*lib.window.convert_job);
    ASSERT_TRUE(poll.message);
    const auto* font = std::get_if<core::FontHandle>(&*poll.message);
    ASSERT_TRUE(font);
    EXPECT_EQ((*font)->cell_width, 8u);
    EXPECT_EQ((*font)->cell_height, 16u);
    EXPECT_TRUE(core::glyph_of_character(**font, U'A'));
}

TEST_F(FontFolder, OutlineFontsOverTheirLimitAreRefusedUnread) {
    Library lib{};
    { std::ofstream(folder / "huge.TTF"); }
    // One byte over 16 MiB. Outline fonts have a lower limit than the 64 MiB for font texts.
    fs::resize_file(folder / "huge.TTF", (16ull << 20) + 1);
    import_font_from_path(lib.window, folder / "huge.TTF");
    EXPECT_EQ(lib.window.message, (folder / "huge.TTF").string() + ": Font file exceeds the 16 MiB limit.");
    EXPECT_FALSE(lib.window.import);
    // The same bytes by another way are refused by the conversion's check.
    EXPECT_FALSE(import_font_bytes(lib.window, "huge.ttf", std::string((16u << 20) + 1, '\0')));
    // Unlike a bad font text, a refused outline font returns no error: the reason goes to the
    // window's message, here without a path in front.
    EXPECT_EQ(lib.window.message, "Font file exceeds the 16 MiB import limit.");
    EXPECT_FALSE(lib.window.import);
}

TEST(FontImport, ASecondImportStopsTheFirstConversion) {
    Library lib{};
    import_font_from_path(lib.window, QUILLMERE_MONO_FONT);
    ASSERT_TRUE(lib.window.convert_job);
    EXPECT_FALSE(import_font_bytes(lib.window, "small.quillface", font_text_of(default_font())));
    // Starting the second import drops the first one's job without waiting for it, so its result
    // can't arrive later and add a second entry.
    EXPECT_FALSE(lib.window.convert_job);
    ASSERT_EQ(lib.window.entries.size(), 1u);
    EXPECT_EQ(lib.window.entries[0].name, "small");
}

}  // namespace
}  // namespace quillmere::app
