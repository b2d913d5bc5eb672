/*
 * Builds the App, hosts it for the GUI and carries out the commands its dialogs and jobs give
 * back. create_app wraps the result of start_app in a HostedShell, whose update drives each frame,
 * while run_command passes a DialogCommand to the matching CommandRunner overload. Once the App
 * runs, new, opened and recovered drawings go through start_new_session, which swaps app.editor
 * whole. A FollowUp carries what the user wanted through the unsaved-changes question and a save,
 * until run_follow_up performs it. A finished save comes back as FileWritten and is matched to its
 * drawing by the editor number.
 */
#include "quillmere_app/shell/app.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <format>
#include <thread>
#include <utility>

#include "quillmere_app/workshop/workshop.hpp"
#include "quillmere_app/canvas/screen_pick/screen_pick.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_app/shell/actions.hpp"
#include "quillmere_app/shell/app_report.hpp"
#include "quillmere_app/shell/files.hpp"
#include "quillmere_app/shell/update.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_core/large_pages.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_core/session/fonts.hpp"
#include "quillmere_core/session/history.hpp"
#include "quillmere_core/session/interaction.hpp"
#include "quillmere_core/session/reference.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/text_id.hpp"
#include "quillmere_text/utf8.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/export/export.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/safe_write.hpp"
#include "quillmere_text/failure.hpp"
#include "quillmere_text/shell_text.hpp"
#include "quillmere_text/status_text.hpp"

namespace quillmere::app {
namespace {

using text::ShellText;
using text::ShellTextKind;

// The first number handed out is 1, so 0, the default of EditorState::number, never stands for a
// numbered drawing.
std::atomic<std::uint64_t> g_editor_numbers{0};  // one counter for the process

class HostedShell final : public HostedApp {
public:
    explicit HostedShell(App app) : app_(std::move(app)) {}
    // Declaring these also leaves out the implicit moves, so the destructor releases the instance
    // name once per shell.
    HostedShell(const HostedShell&) = delete;
    HostedShell& operator=(const HostedShell&) = delete;
    ~HostedShell() override {
        if (app_.autosave) release_instance_name(*app_.autosave);
    }
    // The links go last: frame.output is read once the two calls before it are done with the
    // frame.
    void update(ui::Tick& frame) override {
        update_frame(app_, frame);
        report_app_state(app_, frame);
        for (const std::string& link : frame.output.open_links) open_link(link);
    }
    void frame_rendered() override {
        if (app_.textures) app_.textures->frame_rendered();
    }
    std::array<float, 4> clear_colour() const override {
        return {8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 180 / 255.0f};
    }

private:
    App app_;
};



}  // namespace

// True means the child was started, not that a page came up: its exit status is collected but
// ignored.
bool open_link(std::string_view address) {
    if (address != program_web_page) return false;
    std::string program = "xdg-open";
    // Copied because the spawn call needs a writable, null-terminated string, and a string_view
    // promises neither.
    std::string argument(address);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    // waitpid blocks until the child ends, so it gets a thread of its own; the pid is captured by
    // value since this function returns first.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();  // no zombie left behind
    return true;
}


std::uint64_t take_editor_number() { return g_editor_numbers.fetch_add(1) + 1; }

// The mark is taken from the session just built, so is_saved holds until the drawing changes or a
// paste floats. No path is set; the caller adds one for an opened file.
EditorState editor_over(core::Document document) {
    EditorState editor{core::new_session(std::move(document)), std::nullopt, std::nullopt, std::nullopt, {},
                       take_editor_number()};
    editor.saved = core::drawing_state(editor.session);
    return editor;
}

EditorState initial_editor_state() {
    core::FontHandle font = io::default_builtin_font();
    auto document = core::new_document(80, 25, font);
    if (!document) text::fail("the default size is valid");
    return editor_over(std::move(*document));
}

App new_app() {
    App app;
    app.editor = initial_editor_state();
    return app;
}

App with_preferences(App app, Preferences preferences, std::optional<std::filesystem::path> path) {
    app.saved_window = preferences.window;
    std::optional<PreferencesStore> store;
    if (path) store = PreferencesStore{std::move(*path)};
    return apply_preferences(std::move(app), preferences, std::move(store));
}

// The services and the pool are put in before the start file is opened, so that work finds them.
// The started flag is raised last, once the App is complete.
App start_app(std::unique_ptr<PlatformServices> services, StartOptions start) {
    App app = new_app();
    app.services = std::move(services);
    app.pool = std::make_shared<core::WorkerPool>();
    app = with_preferences(std::move(app), std::move(start.preferences), std::move(start.preferences_path));
    // A code already set by then wins: the start language fills in only when with_preferences left
    // none.
    if (!app.language_code) app.language_code = start.language == text::Language::French ? "fr" : "en";
    // Opened on a worker like any other: the window shows the progress at once.
    if (start.start_file) open_project_path(app, *start.start_file);
    if (auto folder = recovery_folder()) start_recovery(app, io::RecoveryStore{*folder});
    app.fonts.folder = fonts_folder();
    if (start.started) start.started->exchange(true);
    return app;
}

std::unique_ptr<HostedApp> create_app(const CreationContext& context, StartOptions start) {
    if (context.imgui) install_style(context.imgui);
    App app = start_app(std::make_unique<DesktopServices>(context.x_window), std::move(start));
    // Without a window, textures stays null, which frame_rendered checks for.
    if (context.window) app.textures = std::make_unique<ui::DeferredTextures<ui::GlTextures>>();
    // The real eyedropper; tests keep the colour column's stand-in.
    app.colour_column.pick_start = start_screen_pick;
    return std::make_unique<HostedShell>(std::move(app));
}

// A floating paste counts as unsaved even when the drawing state equals the mark, so
// ask_unsaved_then asks before it is lost. A drawing without a mark, such as a recovered one, is
// unsaved too.
bool is_saved(const App& app) {
    const auto& session = app.editor.session;
    return app.editor.saved && *app.editor.saved == core::drawing_state(session) && !session.floating;
}

// An error does not replace the dialog on screen: with two in a row and nothing shown before, the
// first is shown and the second goes to put_waiting.
void show_error(App& app, std::string text) {
    if (!app.shown_dialog)
        app.shown_dialog = dialog::Error{std::move(text)};
    else
        put_waiting(app, dialog::Error{std::move(text)});
}

std::string document_display_name(const App& app) { return document_display_name(app.editor); }

// A path of /art/cat.v2.txt gives cat.v2, as stem drops just the last extension. No path, or an
// empty stem, gives the Untitled text.
std::string document_display_name(const EditorState& editor) {
    if (editor.path) {
        // Text from here on (the window title, the file dialog): stray bytes become U+FFFD.
        const std::string stem = text::lossy_utf8(editor.path->stem().string());
        if (!stem.empty()) return stem;
    }
    return text::current_text(text::StatusTextKind::Untitled);
}

// Unlike is_saved, this leaves a floating paste out: a saved drawing with only a paste floating
// gets no star, though ask_unsaved_then would still ask.
std::string window_title(const App& app) {
    std::string name = document_display_name(app);
    const bool differs = !app.editor.saved || *app.editor.saved != core::drawing_state(app.editor.session);
    if (differs) name = std::format("{} *", name);
    return name;
}

std::string file_error_text(const std::filesystem::path& path, std::string_view reason) {
    return std::format("{}: {}", path.string(), reason);
}

std::string file_too_big_text(ShellTextKind file, std::uint64_t limit_mib) {
    return text::current_text(ShellText::file_exceeds_limit(file, limit_mib));
}

// Replaces the drawing but keeps the user's tools. The steps are ordered around the old session:
// the tool options are read through a reference to it and the workshop closes on it before it is
// moved away, and only then does the new editor take its place. Unsaved changes are not checked
// here, so that must be settled before the call.
void start_new_session(App& app, EditorState editor) {
    core::ToolSettings tools;
    const auto& old = app.editor.session;
    tools.right_click_tool = static_cast<std::uint8_t>(old.right_click_tool);
    tools.write_glyph = old.write_glyph;
    tools.write_colour = old.write_colour;
    tools.write_background = old.write_background;
    tools.shape_filled = old.shape_filled;
    tools.fill_everywhere = old.fill_everywhere;
    tools.fill_all_frames = old.fill_all_frames;
    tools.pencil_tip = old.pencil_tip;
    tools.eraser_tip = old.eraser_tip;
    tools.thickness = old.thickness;
    tools.box_style = static_cast<std::uint8_t>(old.box_style);
    tools.box_shape = old.box_shape;
    tools.gradient_shape = old.gradient_shape;
    tools.dither = old.dither;
    tools.gradient_ramp = old.gradient_ramp;
    tools.text_mode = static_cast<std::uint8_t>(old.text_mode);
    tools.big_pixel_glyph = old.big_pixel_glyph;
    core::set_tool_options(editor.session, std::move(tools));
    // The workshop closes on the old view: the new drawing keeps its fit.
    // Its settings are kept for the next opening.
    close_workshop(app);
    // The old drawing's cells (hundreds of megabytes for a large one) are let
    // go on a worker thread, with the glyph count that may still hold them.
    struct Leaving {
        core::Session session;
        GlyphEditorState glyph_editor;
    };
    // std::exchange leaves the App a default glyph editor for the new drawing; the moved-from
    // session is overwritten right after.
    core::free_on_worker_and_give_back(app.pool.get(),
                                       Leaving{std::move(app.editor.session), std::exchange(app.glyph_editor, {})});
    app.editor = std::move(editor);
    // The per-drawing view state starts afresh; the library and its folder stay.
    reset_timeline_state(app.timeline);
    app.fonts = fonts_window_for_new_session(std::move(app.fonts));
    // No write of the old drawing may land for the new one.
    if (app.autosave) {
        invalidate_autosave(*app.autosave);
        app.autosave->written.reset();
    }
}

// ---- The close flow, follow-ups and commands --------------------------------

void run_follow_up(App& app, const FollowUp& follow_up) {
    // Runs the step without asking about unsaved work; ask_unsaved_then, a discard or a finished
    // save has settled that. Quit only raises a flag here and does not end the program itself.
    switch (follow_up.kind) {
    case FollowUpKind::New: app.shown_dialog = dialog::NewDocument{80, 25}; break;
    case FollowUpKind::Open: request_file_dialog(app, make_request(FileKind::OpenProject)); break;
    case FollowUpKind::OpenPath: open_project_path(app, follow_up.path); break;
    case FollowUpKind::Quit:
        app.quit_requested = true;
        if (app.autosave) leave_drawing(*app.autosave);
        break;
    }
}

// A saved drawing goes straight on. Otherwise the follow-up is kept in the dialog and comes back
// with SaveThenContinue or DiscardThenContinue; a plain Closed does nothing with it.
void ask_unsaved_then(App& app, FollowUp follow_up) {
    if (is_saved(app)) {
        run_follow_up(app, follow_up);
        return;
    }
    app.shown_dialog = dialog::UnsavedChanges{document_display_name(app), std::move(follow_up)};
}

namespace {

// The document is made first, so a size that new_document refuses gives an error and leaves the
// current drawing in place.
void new_drawing(App& app, std::uint32_t columns, std::uint32_t rows) {
    auto font = io::parse_font_text(io::builtin_font_text());
    if (!font) text::fail("the built-in font is valid");
    auto document = core::new_document(columns, rows, *font);
    if (!document) {
        show_error(app, text::current_text(io::document_error_message(document.error())));
        return;
    }
    start_new_session(app, editor_over(std::move(*document)));
}

// std::visit picks the overload by the command's type, so a new DialogCommand alternative needs
// one here to compile. Commands come by non-const reference so that their texts, pixels and
// documents can be moved out; a command is spent once it has run.
struct CommandRunner {
    App& app;
    void operator()(command::Closed&) {}
    // Code 1 is French and any other value English. Settings is put back in the dialog slot after
    // the change, here and in DurationUnit, so the user stays in it.
    void operator()(command::Language& c) {
        const text::Language language = c.language == 1 ? text::Language::French : text::Language::English;
        text::set_ui_language(language);
        app.language_code = language == text::Language::French ? "fr" : "en";
        app.shown_dialog = dialog::Settings{duration_unit_byte(app.timeline)};
    }
    void operator()(command::OpenShortcutSheet&) { app.shown_dialog = dialog::Shortcuts{}; }
    void operator()(command::OpenShortcutEditor&) { app.shown_dialog = dialog::CustomizeShortcuts{}; }
    void operator()(command::DurationUnit& c) {
        app.timeline.fps_durations = c.unit == 1;
        app.shown_dialog = dialog::Settings{duration_unit_byte(app.timeline)};
    }
    void operator()(command::RunAction& c) {
        // The cast needs a known code: 111, CustomizeShortcuts, runs, while 112 and above are
        // ignored.
        if (c.action < action_count) run_action(app, static_cast<Action>(c.action));
    }
    void operator()(command::NewDrawing& c) { new_drawing(app, c.columns, c.rows); }
    // No file is written yet: the scale travels in the FileRequest until FileDialogAnswer hands
    // the request to save_dialog_result. The GIF and text exports carry their bytes the same way.
    void operator()(command::ExportPng& c) {
        FileRequest request = make_request(FileKind::SavePng);
        request.scale = c.scale;
        request_file_dialog(app, std::move(request));
    }
    void operator()(command::ExportGif& c) {
        FileRequest request = make_request(FileKind::SaveGif);
        request.bytes = c.bytes;
        request_file_dialog(app, std::move(request));
    }
    void operator()(command::ExportText& c) {
        FileRequest request = make_request(FileKind::SaveText);
        request.bytes = c.text;
        request_file_dialog(app, std::move(request));
    }
    // The follow-up is not run here but goes along with the save, for FileWritten to run after the
    // write; JobFailed only shows its error.
    void operator()(command::SaveThenContinue& c) {
        save_current(app, false, c.follow_up);
    }
    void operator()(command::SaveInBrowser&) {}  // no page host on the desktop
    // Only the floating paste goes at once. With a New follow-up, the drawing itself stays until
    // NewDrawing replaces it.
    void operator()(command::DiscardThenContinue& c) {
        core::drop_floating_paste(app.editor.session);
        run_follow_up(app, c.follow_up);
    }
    void operator()(command::RecoverBackup& c) {
        if (!app.autosave) return;
        auto session = open_backup(*app.autosave, c.path);
        // A backup that cannot be opened leaves the current drawing in place.
        if (!session) {
            show_error(app, std::move(session.error()));
            return;
        }
        // A recovered drawing has never been saved: it starts with unsaved changes.
        EditorState editor{std::move(*session), std::nullopt, std::nullopt, std::nullopt, {},
                           take_editor_number()};
        start_new_session(app, std::move(editor));
    }
    void operator()(command::AskDiscardBackups& c) { app.shown_dialog = dialog::DiscardBackups{c.backups}; }
    void operator()(command::ConfirmDiscardBackups& c) {
        if (!app.autosave) return;
        if (auto deleted = delete_backups(*app.autosave, c.backups); !deleted)
            show_error(app, text::current_text(ShellText::backup_remove_failed(deleted.error().message)));
    }
    void operator()(command::BackToRecover& c) { app.shown_dialog = dialog::RecoverWork{c.backups}; }
    void operator()(command::ReplaceChangedFile& c) {
        if (!app.editor.path) return;
        // save_project_to also gets app and could change the path inside it, so it is given a
        // copy.
        const auto path = *app.editor.path;
        save_project_to(app, path, c.follow_up);
    }
    void operator()(command::SaveChangedFileAs& c) {
        FileRequest request = make_request(FileKind::SaveProject);
        request.follow_up = c.follow_up;
        request_file_dialog(app, std::move(request));
    }
    void operator()(command::ReplaceConfirmed& c) { save_by_kind(app, std::move(c.request), c.path); }
    void operator()(command::PngExported& c) {
        if (!c.path || !c.bytes) return;
        write_export_bytes(app, *c.path, c.bytes);
    }
    void operator()(command::JobFailed& c) { show_error(app, std::move(c.text)); }
    // Edits made while the file was being written keep the drawing unsaved, since the mark is the
    // state that was copied and not the present one. If another drawing was started meanwhile, the
    // numbers differ, say 3 and 4, and its mark, path and watch stay as they are. The follow-up
    // runs last because it may move on to another drawing.
    void operator()(command::FileWritten& c) {
        if (!c.save) return;  // an export: nothing more to do
        // Marked as the drawing was when copied, and only for that drawing.
        if (c.save->editor != app.editor.number) return;
        app.editor.saved = c.save->mark;
        app.editor.path = c.written.path;
        app.editor.watch = c.written.watch;
        // While the program is ending the follow-up is dropped, so a finished save opens no
        // further dialog or file.
        if (c.save->follow_up && !app.ending) run_follow_up(app, *c.save->follow_up);
    }
    void operator()(command::FileDialogAnswer& c) { save_dialog_result(app, std::move(c.request), c.path); }
    // The document was just read from its file, so the saved mark from editor_over fits it. Path
    // and watch are added before the swap, so the new session starts with its file's name.
    void operator()(command::ProjectOpened& c) {
        EditorState editor = editor_over(std::move(c.opened.document));
        editor.path = c.opened.path;
        editor.watch = c.opened.watch;
        start_new_session(app, std::move(editor));
    }
    void operator()(command::OpenBrowserBackup&) {}
    void operator()(command::ForgetBrowserBackups&) {}
    // Moving the pixels out leaves width and height readable, which the later lines rely on. The
    // pixels sit in a shared const buffer, so copies of the reference share them.
    void operator()(command::ReferencePictureReady& c) {
        core::Reference reference;
        reference.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(c.picture.pixels));
        reference.pixel_width = c.picture.width;
        reference.pixel_height = c.picture.height;
        core::fit_reference(app.editor.session, std::move(reference));
        if (c.reduced)
            app.shown_dialog = dialog::Message{
                text::current_text(text::TextId::image_reduced(c.picture.width, c.picture.height))};
    }
    // A source path means a picture file; without one it is a pasted image and source.path stays
    // unset. Each frame keeps its own size and delay, and its pixels are moved, not copied.
    void operator()(command::WorkshopPicture& c) {
        WorkshopSource source;
        source.kind = c.source ? WorkshopSource::Kind::PictureFile : WorkshopSource::Kind::PastedImage;
        if (c.source) source.path = *c.source;
        for (io::PictureFrame& frame : c.frames)
            source.pictures.push_back(SourcePicture{std::move(frame.pixels), frame.width, frame.height, frame.delay_ms});
        source.lists = std::move(c.lists);
        open_workshop_with_picture(app, std::move(source));
    }
};

}  // namespace

// Taken by value, so the handlers have a command of their own to move from.
void run_command(App& app, DialogCommand command) { std::visit(CommandRunner{app}, command); }

}  // namespace quillmere::app
