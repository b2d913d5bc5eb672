#pragma once
// The workshop's frame update: the overlay drawn over the window, what the
// user asked for in the frame applied, the conversion job driven, the engine
// acted on when it comes back (preview, background preparation, apply), and
// the workshop closed when asked. Also the small operations through which
// the panels change the conversion.
#include <cstdint>
#include <optional>
#include <variant>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"
#include "quillmere_app/workshop/state.hpp"

namespace quillmere::app {

struct App;

enum class FooterAction : std::uint8_t { Apply, Cancel };

struct AddReplacement {
    convert::Replacement rule;
    friend bool operator==(const AddReplacement&, const AddReplacement&) = default;
};
struct RemoveRule {
    std::uint64_t index = 0;
    friend bool operator==(const RemoveRule&, const RemoveRule&) = default;
};
struct ToggleBan {
    core::GlyphId glyph = 0;
    friend bool operator==(const ToggleBan&, const ToggleBan&) = default;
};
struct ToggleFavourite {
    core::GlyphId glyph = 0;
    friend bool operator==(const ToggleFavourite&, const ToggleFavourite&) = default;
};
using WorkshopEdit = std::variant<AddReplacement, RemoveRule, ToggleBan, ToggleFavourite>;

// What the body reports each frame.
struct BodyResult {
    ui::Rect left;
    ui::Rect middle;
    ui::Rect right;
    std::optional<FooterAction> action;
    std::optional<WorkshopEdit> edit;
};

// The per-frame update; nothing without an open workshop.
void show_workshop(App& app, ui::Tick& frame);

// Steps after the body was drawn: the canvas limits, the body's action and
// edit, the job, the engine's outcome, the background preparation and the
// closing. Without a toolkit frame the frame may be null.
void run_workshop_frame(App& app, ui::Tick* frame, const BodyResult& body, bool escape);

// The preview of the shown frame queued; nothing when the workshop failed.
void request_preview(Workshop& workshop);
void queue_engine_request(Workshop& workshop, EngineRequest request);
void apply_workshop_edit(Workshop& workshop, App& app, const WorkshopEdit& edit);
// The preview's selection done again with the current settings.
void reselect_preview(Workshop& workshop, App& app);

// Closes the window, giving the canvas its view back and keeping the settings.
void close_workshop(App& app);
// Drops the slot's workshop (abandoning its job, freeing its textures).
void drop_workshop(App& app);
// Opens the workshop on a source with the settings the App remembers.
void open_workshop_with_picture(App& app, WorkshopSource source);

// The drawing frame a preview stands for, maybe one that Apply is to add.
std::uint64_t preview_frame_for(const Workshop& workshop, std::uint64_t target_frame);

}  // namespace quillmere::app
