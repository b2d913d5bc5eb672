/*
 * Checks the shell's dealings with the system around it: the shape of file dialogs, files watched
 * and read on disk, folders and locale taken from environment variables, and the frame's input and
 * texture bookkeeping. The dialog tests look at a plain description, so no window is opened. The
 * UI language and the environment are shared by the whole process, so tests that change them put
 * them back. The file tests work on a small real file in the temporary folder.
 */
#include "quillmere_app/shell/platform.hpp"
#include "quillmere_app/shell/language.hpp"
#include "quillmere_app/shell/preferences/preferences.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

TEST(FileDialogs, OneFilterPerKindAndTheSuggestedName) {
    // `save` is also the expected answer to whether a file name is suggested. Extensions are
    // compared as a list, so their order counts too.
    struct Case {
        FileKind kind;
        bool save;
        std::string filter;
        std::vector<std::string_view> extensions;
    };
    const std::vector<Case> cases = {
        {FileKind::OpenProject, false, "Quillmere project", {"quillmere"}},
        {FileKind::SaveProject, true, "Quillmere project", {"quillmere"}},
        {FileKind::SavePng, true, "PNG image", {"png"}},
        {FileKind::SaveGif, true, "GIF animation", {"gif"}},
        {FileKind::SaveText, true, "Plain text", {"txt"}},
        {FileKind::OpenFont, false, "Font", {"quillface", "ttf", "otf"}},
        {FileKind::SaveFont, true, "Quillmere font", {"quillface"}},
        {FileKind::OpenPicture, false, "Images", {"png", "jpg", "jpeg", "gif"}},
    };
    for (const Case& c : cases) {
        const FileDialogShape shape = build_file_dialog(c.kind, std::string("Untitled"), std::nullopt);
        EXPECT_EQ(shape.save, c.save);
        EXPECT_EQ(shape.filter_name, c.filter);
        EXPECT_EQ(shape.extensions, c.extensions);
        // A name is passed for every kind, but the open dialogs drop it.
        EXPECT_EQ(shape.file_name.has_value(), c.save);
        EXPECT_FALSE(shape.folder);
    }
    // The suggested name gains the kind's extension.
    EXPECT_EQ(build_file_dialog(FileKind::SaveProject, std::string("Untitled"), std::nullopt).file_name,
              std::optional<std::string>("Untitled.quillmere"));
    // Texts follow the language set when the dialog is built. English must come back afterwards,
    // since other tests compare English words.
    text::set_ui_language(text::Language::French);
    EXPECT_EQ(build_file_dialog(FileKind::SaveProject, std::nullopt, std::nullopt).filter_name, "Projet Quillmere");
    text::set_ui_language(text::Language::English);
}

TEST(FileDialogs, TitledForWhatTheyDoWithAnAcceptButtonNamedForIt) {
    struct Case {
        FileKind kind;
        std::string_view title, accept, title_fr, accept_fr;
    };
    const Case cases[] = {
        {FileKind::OpenProject, "Open", "Open", "Ouvrir", "Ouvrir"},
        {FileKind::SaveProject, "Save as", "Save", "Enregistrer sous", "Enregistrer"},
        {FileKind::SavePng, "Export PNG", "Export", "Exporter en PNG", "Exporter"},
        {FileKind::SaveGif, "Export GIF", "Export", "Exporter en GIF", "Exporter"},
        {FileKind::SaveText, "Export text", "Export", "Exporter en texte", "Exporter"},
        {FileKind::OpenFont, "Import", "Open", "Importer", "Ouvrir"},
        {FileKind::SaveFont, "Export .quillface", "Export", "Exporter en .quillface", "Exporter"},
        {FileKind::OpenPicture, "Import image", "Open", "Importer une image", "Ouvrir"},
    };
    for (const Case& c : cases) {
        const FileDialogShape en = build_file_dialog(c.kind, std::string("Untitled"), std::nullopt);
        EXPECT_EQ(en.title, c.title);
        EXPECT_EQ(en.accept_label, c.accept);
        text::set_ui_language(text::Language::French);
        const FileDialogShape fr = build_file_dialog(c.kind, std::string("Untitled"), std::nullopt);
        text::set_ui_language(text::Language::English);
        EXPECT_EQ(fr.title, c.title_fr);
        EXPECT_EQ(fr.accept_label, c.accept_fr);
    }
}

TEST(FileDialogs, StartInTheStoredFolderUnlessItIsEmpty) {
    // An empty stored folder counts as none, not as an empty path.
    EXPECT_FALSE(build_file_dialog(FileKind::OpenProject, std::nullopt, std::string()).folder);
    EXPECT_EQ(build_file_dialog(FileKind::OpenProject, std::nullopt, std::string("/tmp/x")).folder,
              std::optional<std::filesystem::path>("/tmp/x"));
}

// Gives each test a fresh file holding "abc". The process id in its name keeps test processes
// running at the same time off each other's file.
class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        path = std::filesystem::temp_directory_path() / ("quillmere-watch-" + std::to_string(::getpid()));
        write("abc");
    }
    void TearDown() override { std::filesystem::remove(path); }
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a test reads them. Opening it cuts off the old content.
    void write(std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    // The caller must pass the bytes now on disk: they are not read here, only the file's time is.
    FileWatch watch_now(std::string_view bytes) {
        return watch_of(bytes, std::filesystem::last_write_time(path));
    }
    std::filesystem::path path;
};

TEST_F(FileFixture, ChangedOnDiskOnlyWhenTheBytesDiffer) {
    FileWatch watch = watch_now("abc");
    EXPECT_FALSE(file_changed_on_disk(watch, path));
    watch.modified.reset();  // touched: the bytes are read and compared
    EXPECT_FALSE(file_changed_on_disk(watch, path));
    // Same length as "abc", so only the content tells them apart. The watch still has no time, so
    // the result does not hang on how finely the file system keeps time.
    write("abd");
    EXPECT_TRUE(file_changed_on_disk(watch, path));
    // A missing file does not count as changed.
    EXPECT_FALSE(file_changed_on_disk(watch, path.string() + "-gone"));
}

TEST_F(FileFixture, ReadsWithinTheLimit) {
    // The limit is inclusive: three bytes pass with a limit of 3 and fail with 2.
    auto whole = read_file_limited(path, 3);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*whole, "abc");
    auto over = read_file_limited(path, 2);
    ASSERT_FALSE(over);
    EXPECT_TRUE(over.error().too_big);
    // A folder cannot be read as a file, and `too_big` tells that failure from an oversized file.
    auto folder = read_file_limited(path.parent_path(), 100);
    ASSERT_FALSE(folder);
    EXPECT_FALSE(folder.error().too_big);
}

// Sets environment variables for one test and puts them back after.
class Environment : public ::testing::Test {
protected:
    void set(const char* name, const char* value) {
        // Only the first call for a name saves its value. APPDATA is set to "/a" and then to "" in
        // one test; saving again would put "/a" back instead of the real value.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            // Copied into a string because setenv may invalidate the pointer from getenv. No value
            // means the variable was unset, which differs from empty.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    void TearDown() override {
        for (auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        text::set_ui_language(text::Language::English);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(Environment, UserFolderPrefersAppdataThenXdgThenHome) {
    set("APPDATA", "/a");
    set("XDG_CONFIG_HOME", "/x");
    set("HOME", "/h");
    // With all three set APPDATA wins. Below, an empty variable is passed over just like an unset
    // one.
    EXPECT_EQ(user_folder(), std::optional<std::filesystem::path>("/a/Quillmere"));
    set("APPDATA", "");
    EXPECT_EQ(user_folder(), std::optional<std::filesystem::path>("/x/Quillmere"));
    set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(user_folder(), std::optional<std::filesystem::path>("/h/.config/Quillmere"));
    EXPECT_EQ(recovery_folder(), std::optional<std::filesystem::path>("/h/.config/Quillmere/recovery"));
    set("HOME", nullptr);
    // APPDATA is still empty and the other two are unset, so there is no folder to give.
    EXPECT_EQ(user_folder(), std::nullopt);
}

TEST_F(Environment, LocaleFromLcAllThenLcMessagesThenLang) {
    set("LC_ALL", "fr_FR.UTF-8");
    set("LC_MESSAGES", "en_GB.UTF-8");
    set("LANG", "en_US.UTF-8");
    EXPECT_EQ(user_locale(), std::optional<std::string>("fr_FR.UTF-8"));
    set("LC_ALL", nullptr);
    EXPECT_EQ(user_locale(), std::optional<std::string>("en_GB.UTF-8"));
    set("LC_MESSAGES", "");
    set("LANG", "fr_CA");
    // The empty LC_MESSAGES is skipped, so LANG decides.
    EXPECT_EQ(user_locale(), std::optional<std::string>("fr_CA"));
    // LANG still says French here, so English can only come from the preference.
    Preferences english;
    english.language = "en";
    EXPECT_EQ(choose_language(english), text::Language::English);  // the preferences come first
    EXPECT_EQ(text::current_language(), text::Language::English);
}

TEST(UiFrame, ConsumedKeysAreSeenOnce) {
    ui::Tick frame;
    // The fourth value marks a repeat: Escape is a first press, Enter a held key repeating.
    frame.input.events = {ui::KeyEvent{ui::Key::Escape, ui::Key::Escape, true, false, {}},
                          ui::TextEvent{"a"},
                          ui::KeyEvent{ui::Key::Enter, ui::Key::Enter, true, true, {}}};
    EXPECT_TRUE(frame.has_key_press(ui::Key::Enter));
    EXPECT_FALSE(frame.has_key_press(ui::Key::Enter, false));  // only a repeat
    // Shift does not match the plain press, so the event stays for the next call to take.
    EXPECT_FALSE(frame.consume_key(ui::Key::Escape, ui::Modifiers{.shift = true}));
    EXPECT_TRUE(frame.consume_key(ui::Key::Escape));
    EXPECT_FALSE(frame.consume_key(ui::Key::Escape));
    EXPECT_TRUE(frame.is_consumed(0));
    // The shortest wait wins whatever the order: 0.04 replaces 1.0, and the later 0.5 does not
    // lengthen it.
    frame.repaint_after(1.0);
    frame.repaint_after(0.04);
    frame.repaint_after(0.5);
    EXPECT_EQ(frame.output.repaint_after, 0.04);
}

TEST(UiTextures, TheCountingFakeCountsPartialUpdates) {
    ui::CountingTextures textures;
    std::vector<std::uint8_t> pixels(8 * 8 * 4);
    const ui::TextureId id = textures.create(8, 8, pixels);
    // The 4 x 3 rectangle takes 12 pixels of 4 bytes, 48 in all. The 64 pixels given at creation
    // are not counted as updated.
    textures.update(id, 2, 2, 4, 3, std::span(pixels).first(4 * 3 * 4));
    textures.destroy(id);
    EXPECT_EQ(textures.created, 1u);
    EXPECT_EQ(textures.updates, 1u);
    EXPECT_EQ(textures.pixels_updated, 12u);
    EXPECT_EQ(textures.destroyed, 1u);
}

}  // namespace
}  // namespace quillmere::app
