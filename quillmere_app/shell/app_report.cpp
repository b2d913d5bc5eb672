/*
 * Describes the running application as text for one frame: a rectangle for the drawing and a list
 * of named state values, appended to that frame's output. Nothing is gathered unless the frame's
 * input asks for it, and the App itself is only read. Small helpers turn enum values, variant
 * indexes and flags into fixed words, so the two name tables must follow the order of the types
 * they describe.
 */
#include "quillmere_app/shell/app_report.hpp"

#include <array>
#include <format>
#include <string_view>
#include <variant>

namespace quillmere::app {
namespace {

// In the order of core::Tool.
constexpr std::array<std::string_view, 11> tool_names{
    "pencil", "eraser", "rectangle", "ellipse", "fill", "gradient", "picker", "select", "text", "reference", "move-layer",
};

// In the order of the Dialog variant.
constexpr std::array<std::string_view, 21> dialog_names{
    "settings",      "new-document", "export",     "unsaved-changes",     "save-drawing",     "error",
    "message",       "paste-image",  "recover-work", "discard-backups",   "file-changed",     "replace-file",
    "help-menu",     "selection-menu", "whats-new", "about",              "shortcuts",        "customize-shortcuts",
    "file-dialog-wait", "working",   "browser-backups",
};
// Catches a dialog added or removed without its name, but not two that swapped places: those would
// still compile and be reported under each other's names.
static_assert(dialog_names.size() == std::variant_size_v<Dialog>);

std::string_view yes_no(bool value) { return value ? "yes" : "no"; }

std::string_view tool_name(core::Tool tool) {
    // A value past the end of the table, negative ones included once cast to an unsigned type,
    // gives "unknown" instead of reading outside it.
    const auto i = static_cast<std::size_t>(tool);
    return i < tool_names.size() ? tool_names[i] : "unknown";
}

// Whether this instance's backup holds the drawing as it is now: "current",
// "behind", "none" (nothing written yet) or "off" (no recovery folder).
std::string_view backup_state(const App& app) {
    if (!app.autosave) return "off";
    if (!app.autosave->written) return "none";
    // With `written` at 7 and the change counter at 9 the answer is "behind". The two checks above
    // must come first, since this line dereferences both.
    return *app.autosave->written == change_counter(app.editor.session) ? "current" : "behind";
}

}  // namespace

void report_app_state(const App& app, ui::Tick& frame) {
    if (!frame.input.report_widgets) return;
    const core::Session& session = app.editor.session;
    const core::Document& document = session.document;
    const std::string size = std::format("{}x{}", document.width, document.height);
    // Without a rectangle only the widget is left out; the state lines below are still added.
    if (const auto& rect = app.editor.view.document_rect)
        frame.output.widgets.push_back({"drawing", rect->min.x, rect->min.y, rect->width(), rect->height(), size});
    auto& state = frame.output.state;
    state.emplace_back("canvas", size);
    state.emplace_back("file", app.editor.path ? app.editor.path->string() : std::string());
    state.emplace_back("saved", yes_no(is_saved(app)));
    state.emplace_back("tool", tool_name(session.tool));
    state.emplace_back("layers", std::to_string(document.layers.size()));
    state.emplace_back("animation-frames", std::to_string(document.frames.size()));
    state.emplace_back("undo", std::to_string(session.undo.size()));
    state.emplace_back("backup", backup_state(app));
    state.emplace_back("floating-paste", yes_no(session.floating.has_value()));
    state.emplace_back("selection", yes_no(session.selection.has_value()));
    state.emplace_back("typing", session.typing.active
                                     ? std::format("{},{}", session.typing.column, session.typing.row)
                                     : std::string("no"));
    // index() is the alternative's position in the variant, so the first one gives "settings".
    state.emplace_back("dialog", app.shown_dialog ? dialog_names[app.shown_dialog->index()] : "none");
    state.emplace_back("fonts-window", yes_no(app.fonts.open));
    state.emplace_back("font-import", yes_no(app.fonts.convert_job.has_value() || app.fonts.load_job.has_value()));
    state.emplace_back("library-fonts", std::to_string(app.fonts.entries.size()));
    state.emplace_back("workshop", yes_no(app.workshop.open));
    const auto& workshop = app.workshop.workshop;
    state.emplace_back("workshop-busy",
                       yes_no(workshop && (workshop->running_job || workshop->next_request || workshop->held_preview)));
    // Without a workshop these two lines are absent, not empty; a workshop without a message gives
    // an empty value.
    if (workshop) {
        state.emplace_back("workshop-count", std::to_string(workshop->remembered_count));
        state.emplace_back("workshop-message", workshop->message.value_or(""));
    }
}

}  // namespace quillmere::app
