/*
 * Runs the conversion workshop frame by frame: checks the drawing, takes in the user's edits and
 * buttons, moves requests through the engine and writes an accepted result. The single engine is
 * either in the workshop or away with a job, so requests wait in next_request, or in held_preview
 * behind an Apply. show_workshop draws the window and passes what the user did to
 * run_workshop_frame, which takes the engine back from a finished job, starts the next one and
 * acts on the outcome. Closing or refreshing ends the current Workshop, so references to it must
 * not be used afterwards.
 */
#include "quillmere_app/workshop/workshop.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/workshop/job.hpp"
#include "quillmere_app/workshop/preview.hpp"
#include "quillmere_app/workshop/source.hpp"
#include "quillmere_convert/layer.hpp"
#include "quillmere_convert/output.hpp"
#include "quillmere_core/session/conversion.hpp"
#include "quillmere_text/convert_text.hpp"
#include "quillmere_text/current_text.hpp"

namespace quillmere::app {
namespace {

std::string document_error_text(const core::DocumentError& error) {
    std::string out;
    core::fmt_document_error(out, error);
    return out;
}

bool is_apply(const EngineRequest& request) { return std::holds_alternative<ApplyRequest>(request); }

convert::SelectOptions select_options(const Workshop& w) {
    const convert::ConvertSettings& s = w.request.settings;
    return convert::SelectOptions{s.banned, s.favourite, w.request.replacements, s.seed, s.variants};
}

// The preview's shades from its ranking with the current settings.
void select_preview(Workshop& w, core::WorkerPool* pool) {
    // Needs w.preview with its ranking set. The ranking is only read, so replacements can be
    // changed and selected again without another engine run.
    PreviewState& p = *w.preview;
    p.selection = convert::select_frame(*p.ranking, select_options(w), pool);
    p.columns = p.selection.columns;
    p.rows = p.selection.rows;
}

// The drawing the workshop was made for is gone, or its font or size changed.
enum class DrawingChange : std::uint8_t { None, Font, Session };

// Session means another drawing, which closes the workshop; Font means the same drawing needs a
// new engine. A changed size is reported as Font because it is handled the same way.
DrawingChange drawing_change(const Workshop& w, const App& app) {
    if (w.editor_number != app.editor.number) return DrawingChange::Session;
    if (w.failed) return DrawingChange::None;
    const core::Session& session = app.editor.session;
    if (!w.font.shares_with(core::drawing_font(session))) return DrawingChange::Font;
    // The engine is absent while a job holds it, so a size change during a job is noticed only
    // once the engine is back. That is why the Applied branch of run_workshop_frame asks again
    // before writing.
    if (w.engine && (w.engine->columns != session.document.width || w.engine->rows != session.document.height))
        return DrawingChange::Font;
    return DrawingChange::None;
}

// A new engine for the same source on the drawing as it is now.
void refresh_workshop(App& app, std::optional<std::string> message) {
    Workshop& old = *app.workshop.workshop;
    // Settings, shown image and source are copied out first, because open_workshop replaces the
    // workshop that old refers to.
    const ConvertPreferences settings = settings_to_preferences(workshop_settings(old), *old.font);
    const std::uint64_t shown = old.shown_frame;
    WorkshopSource source = old.source;
    open_workshop(app, std::move(source), settings);
    Workshop& w = *app.workshop.workshop;
    // A rebuilt workshop is not a new opening: clearing this keeps run_workshop_frame from asking
    // for another fit of the view.
    w.just_opened = false;
    // The earlier image is restored only if the new workshop still has it; with 3 frames, a shown
    // value of 3 is dropped and the new workshop's own choice stays.
    if (shown < w.frames.size() && shown != w.shown_frame) {
        w.shown_frame = shown;
        request_preview(w);
    }
    if (message) w.message = std::move(message);
}

// What one finished job left to do. PreviewReady fills ranking, colours, target and fine; Prepared
// fills request; Applied may carry built. None also covers a preview job that ended without a
// ranking for its frame.
struct Outcome {
    enum class Kind : std::uint8_t { None, PreviewReady, Prepared, Applied } kind = Kind::None;
    convert::SharedFrameRanking ranking;
    convert::SharedPalette colours;
    std::uint64_t target = 0;
    bool fine = false;
    ConvertRequest request;
    std::optional<BuiltResult> built;  // an Apply's
};

Outcome take_engine_back(Workshop& w, convert::Engine engine) {
    if (!w.running_job) text::fail("a job was running");
    // The request lives in running_job, so it is moved out before the reset. The caller runs
    // end_job first and relies on running_job still being there.
    EngineRequest request = std::move(w.running_job->request);
    w.running_job.reset();
    w.stop_flag.reset();
    w.engine = std::move(engine);
    Outcome out;
    if (auto* preview = std::get_if<PreviewRequest>(&request)) {
        const convert::ConvertTarget target = preview->settings.target;
        // A run over all frames has no single target, so its preview is the image shown now, which
        // may differ from the one shown when the job started.
        const std::uint64_t frame = target.kind == convert::ConvertTarget::Kind::AllFrames ? w.shown_frame : target.frame;
        if (frame < w.engine->frames.size() && w.engine->frames[frame].ranking) {
            const convert::RankedFrame& ranked = *w.engine->frames[frame].ranking;
            out.kind = Outcome::Kind::PreviewReady;
            out.ranking = ranked.ranking;
            out.colours = ranked.palette;
            out.target = frame;
            out.fine = preview->settings.fine;
        }
    } else if (auto* prepare = std::get_if<PrepareRequest>(&request)) {
        out.kind = Outcome::Kind::Prepared;
        out.request = std::move(prepare->request);
    } else {
        out.kind = Outcome::Kind::Applied;
        // Previews asked for during the Apply were parked in held_preview; the last of them
        // becomes the next request, to be run if the workshop stays open.
        w.next_request = std::move(w.held_preview);
        w.held_preview.reset();
    }
    return out;
}

// Moves the waiting request and the engine into a new job. Does nothing while a job runs, when the
// engine is away or when nothing waits, so it can be called in any frame.
void start_next_job(Workshop& w, const App& app) {
    if (w.running_job && !std::holds_alternative<FinishedJob>(w.running_job->runner)) return;
    if (!w.engine || !w.next_request) return;
    EngineRequest request = std::move(*w.next_request);
    w.next_request.reset();
    convert::Engine engine = std::move(*w.engine);
    // Moving from an optional leaves it engaged, so the reset is what marks the engine as away for
    // the checks on w.engine elsewhere.
    w.engine.reset();
    if (auto* preview = std::get_if<PreviewRequest>(&request)) {
        convert::change_settings(engine, preview->settings);
    } else {
        const ConvertRequest& r =
            is_apply(request) ? std::get<ApplyRequest>(request).request : std::get<PrepareRequest>(request).request;
        convert::start_apply(r.settings, r.replacements, engine);
    }
    // Only an Apply takes a copy of the drawing along. The state and font stored with it let
    // apply_result tell whether the drawing has changed since.
    std::optional<ApplyTarget> target;
    if (is_apply(request)) {
        const core::Session& session = app.editor.session;
        target = ApplyTarget{session.document, core::drawing_font(session), core::drawing_state(session), w.layer_name,
                             w.durations};
    }
    start_job(w, std::move(request), std::move(engine), std::move(target));
}

void count_prepared(Workshop& w, const App& app, ConvertRequest request) {
    // The count stays empty when there are no colours or write_output fails. The result is stored
    // even then, so wants_preparation does not queue the same request again and again.
    PreparedResult result{std::move(request), std::nullopt};
    const convert::Engine& e = *w.engine;
    // Stopped before every frame was selected (the image slider moved, say):
    // no result, so that the count runs again for the image now shown.
    if (!e.apply || e.apply->results.size() < e.frames.size()) return;
    if (e.apply && e.apply->results.size() == e.frames.size() && e.apply->colours) {
        auto added = convert::write_output(e.apply->results, e.apply->colours->colours,
                                           app.editor.session.document.palette);
        if (added) result.count = added->size();
    }
    w.prepared = std::move(result);
}

// True when the workshop is to close.
bool apply_result(Workshop& w, App& app, std::optional<BuiltResult> built) {
    if (w.failed || !w.engine) return false;
    core::Session& session = app.editor.session;
    std::expected<void, core::DocumentError> applied;
    // The ready result is used only if the drawing still has the state and font it was built for;
    // otherwise the layer is made again from the engine's results.
    if (built && core::drawing_is_at(session, built->state, built->font)) {
        // Only written here: it was built and checked where the job ran.
        if (!built->result) {
            w.message = document_error_text(built->result.error());
            return false;
        }
        applied = core::apply_prepared_conversion(session, std::move(*built->result));
    } else {
        // The drawing changed while the job ran: built again for it.
        auto layer = convert::result_layer(*w.engine, session.document, w.layer_name, w.durations);
        // Two levels of failure: no layer at all means the engine has no result to write and the
        // workshop stays open silently, while a layer holding an error is shown as a message.
        if (!layer) return false;
        if (!*layer) {
            w.message = document_error_text(layer->error());
            return false;
        }
        applied = core::apply_conversion_result(session, std::move(**layer));
    }
    if (!applied) {
        w.message = document_error_text(applied.error());
        return false;
    }
    // With several images the drawing moves to the one shown; with one it returns to the frame the
    // workshop was opened on. For example, 5 images with image 3 shown gives frame 3, and 1 image
    // opened on frame 7 gives frame 7.
    core::set_current_frame(session, w.frames.size() >= 2 ? w.shown_frame : w.opening_frame);
    return true;
}

void show_preview(Workshop& w, App& app, PreviewState preview) {
    w.preview = std::move(preview);
    select_preview(w, app.pool.get());
    preview_image(w, app);
}

// Counting an Apply's colours ahead is worthwhile only for several frames with colours from the
// image, and only after a fine preview with the slider released. A stored result for an equal
// request ends the need.
bool wants_preparation(const Workshop& w) {
    if (w.failed || w.frames.size() < 2 || w.slider_held) return false;
    if (w.request.settings.colour_source != convert::ColourSource::Image) return false;
    if (!w.preview || !w.preview->fine) return false;
    return !w.prepared || !convert_request_eq(w.prepared->request, w.request);
}

// A running_job alone is not enough: it can still hold a FinishedJob, which no longer counts as
// running.
bool job_running(const Workshop& w) {
    return w.running_job && !std::holds_alternative<FinishedJob>(w.running_job->runner);
}

}  // namespace

// The cast compares the scalar base part in one step; the sets, the ramp and the replacements are
// compared separately. Replacements compare in order, so the same two rules swapped count as a
// different request.
bool convert_request_eq(const ConvertRequest& a, const ConvertRequest& b) {
    const convert::ConvertSettings& x = a.settings;
    const convert::ConvertSettings& y = b.settings;
    return static_cast<const convert::ConvertScalars&>(x) == static_cast<const convert::ConvertScalars&>(y) &&
           x.banned == y.banned && x.favourite == y.favourite && x.ramp == y.ramp &&
           a.replacements == b.replacements;
}

bool apply_pending(const Workshop& w) {
    if (w.failed) return false;
    if (w.next_request && is_apply(*w.next_request)) return true;
    return job_running(w) && is_apply(w.running_job->request);
}

std::uint64_t preview_frame_for(const Workshop& w, std::uint64_t target_frame) {
    // An image past the drawing's last frame stands for the new frame Apply
    // makes for it, which holds none of the drawing's cells.
    return w.frames.size() < 2 ? w.opening_frame : target_frame;
}

void request_preview(Workshop& w) {
    if (w.failed) return;
    const convert::EngineSettings settings = convert::engine_settings(
        w.request.settings, !w.slider_held, convert::ConvertTarget::one_frame(w.shown_frame));
    queue_engine_request(w, PreviewRequest{settings});
}

// Decides who waits where. A preparation is dropped if anything runs or waits, an Apply takes the
// place of whatever is in next_request, and a preview never displaces an Apply. With an Apply
// waiting, two further previews leave the Apply in next_request and only the second preview in
// held_preview.
void queue_engine_request(Workshop& w, EngineRequest request) {
    if (std::holds_alternative<PrepareRequest>(request)) {
        if (!job_running(w) && !w.next_request && !w.held_preview) w.next_request = std::move(request);
        return;
    }
    // Preparations have returned above, so they never interrupt a job. Relaxed order is enough
    // because the flag passes no other data to the job.
    if (w.stop_flag) w.stop_flag->store(true, std::memory_order_relaxed);
    if (is_apply(request)) {
        w.next_request = std::move(request);
        return;
    }
    const bool apply_waits = (job_running(w) && is_apply(w.running_job->request)) ||
                             (w.next_request && is_apply(*w.next_request));
    if (apply_waits) w.held_preview = std::move(request);
    else w.next_request = std::move(request);
}

void apply_workshop_edit(Workshop& w, App& app, const WorkshopEdit& edit) {
    // Edits are dropped while an Apply waits or runs, so the settings on screen stay those the
    // Apply was given.
    if (!w.failed && apply_pending(w)) return;
    convert::ConvertSettings& s = w.request.settings;
    if (const auto* add = std::get_if<AddReplacement>(&edit)) {
        w.request.replacements = convert::push_replacement(w.request.replacements, add->rule);
        // The shade being inspected has just been replaced, so the selection follows it to the new
        // one.
        if (w.selected_shade) w.selected_shade = add->rule.to;
        reselect_preview(w, app);
    } else if (const auto* remove = std::get_if<RemoveRule>(&edit)) {
        if (remove->index < w.request.replacements.size())
            w.request.replacements.erase(w.request.replacements.begin() + static_cast<std::ptrdiff_t>(remove->index));
        reselect_preview(w, app);
    } else if (const auto* ban = std::get_if<ToggleBan>(&edit)) {
        // A glyph is in at most one of the two sets: banning it removes it from the favourites,
        // and lifting the ban clears both. Unlike replacements, these changes go back through the
        // engine.
        if (s.banned.contains(ban->glyph)) {
            s.banned.erase(ban->glyph);
            s.favourite.erase(ban->glyph);
        } else {
            s.favourite.erase(ban->glyph);
            s.banned.insert(ban->glyph);
        }
        request_preview(w);
    } else if (const auto* favourite = std::get_if<ToggleFavourite>(&edit)) {
        if (s.favourite.contains(favourite->glyph)) {
            s.favourite.erase(favourite->glyph);
            s.banned.erase(favourite->glyph);
        } else {
            s.banned.erase(favourite->glyph);
            s.favourite.insert(favourite->glyph);
        }
        request_preview(w);
    }
}

void reselect_preview(Workshop& w, App& app) {
    if (!w.preview) return;
    select_preview(w, app.pool.get());
    preview_image(w, app);
}

// The job ends and the textures are released while the workshop that holds their handles still
// exists; the reset comes last.
void drop_workshop(App& app) {
    if (!app.workshop.workshop) return;
    Workshop& w = *app.workshop.workshop;
    end_job(w);
    release_workshop_textures(w, app.textures.get());
    app.workshop.workshop.reset();
}

void close_workshop(App& app) {
    if (app.workshop.workshop) {
        Workshop& w = *app.workshop.workshop;
        app.editor.view.pan = w.saved_view.pan;
        app.editor.view.zoom = w.saved_view.zoom;
        // The settings must be read before drop_workshop destroys them. They go back to the
        // preferences on Cancel as well as after an Apply.
        app.convert_settings = settings_to_preferences(workshop_settings(w), *w.font);
    }
    drop_workshop(app);
    // Runs even without a workshop, so the canvas never keeps the panel bounds of one that is
    // gone.
    app.editor.view.left_bound.reset();
    app.editor.view.right_bound.reset();
    app.editor.view.fit_request = false;
    app.workshop.open = false;
}

void open_workshop_with_picture(App& app, WorkshopSource source) {
    open_workshop(app, std::move(source), app.convert_settings);
}

void run_workshop_frame(App& app, ui::Tick* frame, const BodyResult& body, bool escape) {
    if (!app.workshop.workshop) return;
    // A result is written only into the drawing it was made for.
    switch (drawing_change(*app.workshop.workshop, app)) {
    case DrawingChange::Session: close_workshop(app); return;
    case DrawingChange::Font: refresh_workshop(app, std::nullopt); break;
    case DrawingChange::None: break;
    }
    // Taken only after the switch, since a refresh puts a new workshop in the slot.
    Workshop* w = &*app.workshop.workshop;
    CanvasState& view = app.editor.view;
    view.left_bound = body.left.max.x;
    view.right_bound = body.right.min.x;
    if (std::exchange(w->just_opened, false)) {
        view.fit_request = true;
        if (frame) frame->repaint_after(0);
    }
    // Cancel comes before edits and Apply, so anything else done in the same frame is discarded.
    if (escape || body.action == FooterAction::Cancel) {
        close_workshop(app);
        return;
    }
    // The edit goes first so that an Apply in the same frame copies the changed request.
    if (body.edit) apply_workshop_edit(*w, app, *body.edit);
    if (body.action == FooterAction::Apply && !w->failed) queue_engine_request(*w, ApplyRequest{w->request});
    if (w->failed) return;

    Outcome outcome;
    if (job_running(*w)) {
        JobPollResult polled = poll_job(*w, frame);
        if (polled.state == JobPoll::Running) {
            // The background preparation waits for the job.
        } else {
            end_job(*w);
            // This frame was drawn with the job still running; what came of
            // it shows in the next, which nothing else may ask for.
            if (frame) frame->repaint_after(0);
            if (polled.state == JobPoll::WithoutEngine) {
                fail_workshop(*w, text::current_text(text::ConvertTextKind::StoppedUnexpectedly));
                return;
            }
            outcome = take_engine_back(*w, std::move(*polled.engine));
            outcome.built = std::move(polled.built);
        }
    }
    // After Prepared or Applied the engine must stay here, because count_prepared and apply_result
    // read it; the next job then waits for a later frame. A ready preview already holds its own
    // ranking and palette, so the engine may leave at once.
    if (!job_running(*w) && (outcome.kind == Outcome::Kind::None || outcome.kind == Outcome::Kind::PreviewReady)) {
        start_next_job(*w, app);
        if (w->failed) return;
    }
    switch (outcome.kind) {
    case Outcome::Kind::None: break;
    case Outcome::Kind::PreviewReady: {
        PreviewState p;
        p.ranking = outcome.ranking;
        p.colours = outcome.colours;
        p.frame = preview_frame_for(*w, outcome.target);
        p.fine = outcome.fine;
        // start_next_job may just have started the waiting Apply, so this covers one that runs as
        // well as one that waits.
        if (apply_pending(*w)) {
            // An accepted apply closes the workshop: its picture would not be seen.
            w->waiting_preview = std::move(p);
            break;
        }
        w->waiting_preview.reset();
        show_preview(*w, app, std::move(p));
        if (frame) frame->repaint_after(0);
        break;
    }
    case Outcome::Kind::Prepared:
        count_prepared(*w, app, std::move(outcome.request));
        if (frame) frame->repaint_after(0);
        break;
    case Outcome::Kind::Applied:
        if (drawing_change(*w, app) != DrawingChange::None) {
            // Made for a drawing that is no longer the one shown: nothing is written.
            std::string outdated = document_error_text(core::DocumentError(core::DocumentErrorKind::Outdated));
            refresh_workshop(app, std::move(outdated));
            return;
        }
        if (apply_result(*w, app, std::move(outcome.built))) {
            close_workshop(app);
            return;
        }
        // The Apply did not close the workshop, so the preview kept back during it is shown now;
        // the exchange empties the slot so that it is shown once.
        if (w->waiting_preview) show_preview(*w, app, *std::exchange(w->waiting_preview, std::nullopt));
        break;
    }
    // Runs last, so previews and Applies get the engine first. A preparation queued here starts in
    // the next call at the earliest.
    if (wants_preparation(*w) && !job_running(*w) && !w->next_request && !w->held_preview)
        queue_engine_request(*w, PrepareRequest{w->request});
}

void show_workshop(App& app, ui::Tick& frame) {
    if (!app.workshop.workshop) return;
    const ImGuiContext* context = ImGui::GetCurrentContext();
    // Outside an ImGui frame no window can be drawn, but jobs still have to be polled, so the
    // frame runs with an empty body and no Escape.
    if (!context || !context->WithinFrameScope) {
        run_workshop_frame(app, &frame, BodyResult{}, false);
        return;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(viewport->WorkSize);
    ImGui::SetNextWindowBgAlpha(0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoScrollWithMouse;
    BodyResult body;
    bool escape = false;
    if (ImGui::Begin("conversion_workshop", nullptr, flags)) {
        // Popped before the body is drawn so that its own windows and pop-ups do not inherit the
        // zero padding, border and rounding. The other branch pops the same three to keep the
        // style stack balanced.
        ImGui::PopStyleVar(3);
        body = workshop_body(frame, *app.workshop.workshop, app);
        // Escape closes like Cancel, unless a pop-up has it.
        if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId) && !app.shown_dialog)
            escape = frame.consume_key(ui::Key::Escape);
    } else {
        ImGui::PopStyleVar(3);
    }
    // ImGui requires End whatever Begin returned.
    ImGui::End();
    // Called only after the window is finished, because it may close or replace the workshop that
    // workshop_body was drawing.
    run_workshop_frame(app, &frame, body, escape);
}

}  // namespace quillmere::app
