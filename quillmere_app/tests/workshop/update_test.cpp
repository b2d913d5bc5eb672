// The workshop's jobs and frame update: requests, held previews, jobs on a
// worker and stepped on the UI thread, stopping and abandoning, the preview
// arriving, and the apply accepted, refused or made for another drawing.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <format>
#include <set>

#include "quillmere_app/shell/failure.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_app/tests/recording_textures.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/tests/workshop/fixture.hpp"
#include "quillmere_core/session/history.hpp"

namespace quillmere::app {
namespace {

using testing::file_source;
using testing::gradient_picture;
using testing::WorkshopHarness;

// Work allowed per frame when a job is stepped on the UI thread. It is large, so that jobs end
// within few frames; tests that need a job still under way set 1 instead.
constexpr std::uint64_t ui_budget = 200'000;

// A job can be present and yet be over: its runner then holds FinishedJob. Testing running_job
// alone would count such a job as running.
bool running(const Workshop& w) { return w.running_job && !std::holds_alternative<FinishedJob>(w.running_job->runner); }

// Builds an engine straight from the drawing, without opening a workshop, so that a test can put
// it in a Job and call step_job by hand. The placement of 128 x 64 has the same proportions as the
// 32 x 16 pictures.
convert::Engine ready_engine(const App& app, std::uint32_t frames = 1) {
    std::vector<convert::SourceFrame> source;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const SourcePicture p = gradient_picture(32, 16, i);
        source.push_back({p.pixels, p.width, p.height});
    }
    auto engine = convert::new_engine(convert::engine_source(app.editor.session.document, source, {0, 0, 128, 64}));
    EXPECT_TRUE(engine);
    return std::move(*engine);
}

TEST_F(WorkshopHarness, AJobFinishingInItsFirstStepShowsStepsEqualToBound) {
    convert::Engine engine = ready_engine(app);
    convert::change_settings(engine, convert::engine_settings({}, false, convert::ConvertTarget::one_frame(0)));
    // The job starts at 0 steps with a bound of 1 and no stop flag. The bound is an estimate that
    // may grow as the work becomes known, but progress is steps against bound, so it must not be
    // passed.
    Job job{std::make_shared<JobToken>(), std::move(engine), 0, 1, nullptr};
    JobStep step;
    int steps = 0;
    do {
        // Each step costs at least 1, so a caller that spends a budget on steps always gets to the
        // end of it. The step that finishes the work carries the engine out of the job.
        step = step_job(job);
        ++steps;
        EXPECT_GE(step.cost, 1u);
        EXPECT_LE(job.steps, job.bound) << "the bound never falls behind the steps";
    } while (!step.engine && steps < 10000);
    ASSERT_TRUE(step.engine);
    EXPECT_EQ(job.steps, job.bound);
    EXPECT_FALSE(job.engine);
    // The death test steps the job in a child process and matches the message on its stderr, so
    // this process goes on. AWorkerThatFailsStopsOnlyTheConversion provokes the same check on a
    // worker.
    EXPECT_DEATH(step_job(job), "a job that handed its engine back is not stepped again");
}

TEST_F(WorkshopHarness, APrepareStoppedBeforeItsFirstStepHandsTheEngineBackUnworked) {
    convert::Engine engine = ready_engine(app);
    convert::start_apply({}, {}, engine);
    // Taken after start_apply, so that the comparison at the end covers the work of the step
    // alone.
    const auto before = convert::engine_progress(engine);
    // The flag is already up when the first step looks at it, so the step returns the engine at
    // once.
    auto stop = std::make_shared<std::atomic<bool>>(true);
    Job job{std::make_shared<JobToken>(), std::move(engine), 0, 7, stop};
    const JobStep step = step_job(job);
    ASSERT_TRUE(step.engine);
    EXPECT_EQ(step.cost, 1u);
    // The count jumps from 0 to the bound of 7, so a stopped job also ends with its progress full.
    EXPECT_EQ(job.steps, 7u);
    EXPECT_EQ(convert::engine_progress(*step.engine), before) << "no work was done";
}

// Both ways of running a job reach the same preview.
class WorkshopModes : public WorkshopHarness, public ::testing::WithParamInterface<bool> {};

TEST_P(WorkshopModes, TheFirstPreviewArrivesAndIsSelectedOnTheUiThread) {
    // The mode is set before the opening so that the first preview already runs in it. With the
    // parameter false ui_steps stays unset, which means a worker.
    if (GetParam()) app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    frame();
    EXPECT_TRUE(app.editor.view.fit_request) << "the first frame fits the drawing into the middle column";
    EXPECT_EQ(app.editor.view.left_bound, 240.0f);
    EXPECT_EQ(app.editor.view.right_bound, 560.0f);
    settle();
    const Workshop& w = workshop();
    ASSERT_TRUE(w.preview);
    EXPECT_TRUE(w.preview->fine);
    EXPECT_EQ(w.preview->columns, 16u);
    EXPECT_EQ(w.preview->rows, 8u);
    // One shade for each cell, 16 x 8 = 128, in a single list.
    EXPECT_EQ(w.preview->selection.shades.size(), 16u * 8u);
    EXPECT_TRUE(w.engine) << "the engine is back in the workshop";
    EXPECT_FALSE(w.running_job);
}

// The lambda only names the two runs in the test report: false is the worker, true the UI thread.
INSTANTIATE_TEST_SUITE_P(Runners, WorkshopModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OnUiThread" : "OnWorker"; });

TEST_F(WorkshopHarness, RequestsReplaceEachOtherAndAPreviewWaitsForTheApply) {
    app.workshop.work_mode.ui_steps = 1;  // one engine step a frame
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    Workshop& w = workshop();
    // The opening has already queued a preview, so these two calls find the place taken. There is
    // one place for the next request, not a queue, and a newer preview takes it over.
    request_preview(w);
    request_preview(w);
    EXPECT_TRUE(std::holds_alternative<PreviewRequest>(*w.next_request)) << "the newer preview replaces the older";
    frame();
    ASSERT_TRUE(running(workshop()));
    // The preview job is still running, so the Apply waits in next_request. It counts as pending
    // from this moment, not only once its own job starts.
    queue_engine_request(workshop(), ApplyRequest{workshop().request});
    EXPECT_TRUE(apply_pending(workshop()));
    workshop().slider_held = true;
    request_preview(workshop());
    // An Apply must not be pushed out by a preview. The preview goes to held_preview instead, and
    // the Apply stays next in line.
    ASSERT_TRUE(workshop().held_preview) << "a preview asked for while an Apply waits is held";
    EXPECT_TRUE(std::holds_alternative<ApplyRequest>(*workshop().next_request));
    // Edits are ignored while the apply is pending.
    apply_workshop_edit(workshop(), app, ToggleBan{65});
    EXPECT_TRUE(workshop().request.settings.banned.empty());
    // A Prepare is only kept when nothing waits or runs.
    queue_engine_request(workshop(), PrepareRequest{workshop().request});
    // The Prepare is dropped without trace, since the Apply still waits. Background work never
    // displaces what was asked for.
    EXPECT_TRUE(std::holds_alternative<ApplyRequest>(*workshop().next_request));
}

TEST_F(WorkshopHarness, AnAcceptedApplyAddsOneLayerThatOneUndoRemoves) {
    app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    settle();
    const std::size_t layers = app.editor.session.document.layers.size();
    BodyResult body;
    body.action = FooterAction::Apply;
    // The body stands for what the window reported in this frame, so this is a press of the Apply
    // button.
    frame(body);
    settle();
    EXPECT_FALSE(app.workshop.workshop) << "the workshop closes after an accepted apply";
    EXPECT_FALSE(app.workshop.open);
    EXPECT_EQ(app.editor.session.document.layers.size(), layers + 1);
    EXPECT_EQ(app.editor.session.document.layers.back().name, "photo");
    // With the workshop gone the bounds of the middle column are lifted, and the view has its full
    // width back.
    EXPECT_FALSE(app.editor.view.left_bound);
    // Layer, colours and anything else the apply brings must form one undo step, or this single
    // call would leave a part of it behind.
    core::undo_step(app.editor.session);
    EXPECT_EQ(app.editor.session.document.layers.size(), layers);
}

// The worker builds and checks an Apply's result for the drawing as it was
// when the job started; an edit made meanwhile has it built again here.
TEST_F(WorkshopHarness, AnApplyBuiltBesideTheWindowIsWrittenIntoTheDrawingAsItIs) {
    for (const bool edit_meanwhile : {false, true}) {
        SCOPED_TRACE(edit_meanwhile ? "edited while the apply ran" : "unchanged");
        // An accepted apply leaves a layer and a frame behind, so each round starts on a new
        // drawing.
        use_drawing(16, 8);
        open_workshop(app, file_source({gradient_picture(32, 16, 0), gradient_picture(32, 16, 1)}),
                      app.convert_settings);
        settle();
        const std::size_t colours = app.editor.session.document.palette.size();
        BodyResult body;
        body.action = FooterAction::Apply;
        frame(body);
        ASSERT_TRUE(running(workshop()));
        // ui_steps is unset in this test, so the apply runs on a worker. Only then can the drawing
        // change beside it.
        ASSERT_TRUE(std::holds_alternative<OnWorker>(workshop().running_job->runner));
        // The result is taken up in a later frame, so this edit falls between the start of the job
        // and the writing even if the worker is already done.
        if (edit_meanwhile) core::find_or_add_color(app.editor.session, core::Rgb{1, 2, 3});
        settle();
        EXPECT_FALSE(app.workshop.workshop) << "the apply was accepted";
        const core::Document& d = app.editor.session.document;
        EXPECT_EQ(d.layers.size(), 2u);
        EXPECT_EQ(d.frames.size(), 2u);
        // The apply has to add colours beyond the one added here. If it wrote back the drawing as
        // the worker saw it, the new colour would be lost.
        EXPECT_GT(d.palette.size(), colours + (edit_meanwhile ? 1 : 0)) << "the colour added meanwhile is kept";
        // Cells refer to colours of the palette, so a result built against the old palette could
        // leave the document inconsistent. This checks the whole of it.
        EXPECT_TRUE(core::validate_document(d));
    }
}

// Apply pressed before the first preview came: the preview's selection and
// picture, a long frame over a large drawing, wait for the apply's outcome.
TEST_F(WorkshopHarness, APreviewArrivingWhileAnApplyWaitsIsShownOnlyIfTheWorkshopStays) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        use_drawing(16, 8);
        auto owned = std::make_unique<testing::RecordingTextures>();
        // The app takes ownership on the next line. Moving the unique_ptr does not move the
        // object, so this reference stays good as long as app.textures is not replaced.
        const testing::RecordingTextures& textures = *owned;
        app.textures = std::move(owned);
        app.workshop.work_mode.ui_steps = 1;  // the preview takes some frames
        open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
        frame();
        ASSERT_TRUE(running(workshop()));
        // The mode is kept both on app.workshop and on the open workshop, so a change after the
        // opening is written to both. The higher budget lets the preview and then the apply finish
        // quickly.
        app.workshop.work_mode.ui_steps = ui_budget;
        workshop().work_mode.ui_steps = ui_budget;
        // One layer of 16 x 8 cells uses up the limit of 128, so the layer an apply adds is
        // refused.
        if (refused) app.editor.session.cell_limit = 16 * 8;
        BodyResult body;
        body.action = FooterAction::Apply;
        // The preview job is still unfinished here, so its result arrives with an Apply already
        // waiting behind it.
        frame(body);
        settle();
        const auto created = textures.of(testing::RecordingTextures::Kind::Create);
        // Textures are told apart by the name given at creation. A preview picture shows in this
        // record even if it was deleted again at once.
        const bool drawn = std::any_of(created.begin(), created.end(),
                                       [](const auto& c) { return c.name == "workshop-preview"; });
        if (refused) {
            ASSERT_TRUE(app.workshop.workshop);
            ASSERT_TRUE(workshop().preview) << "the preview shows once the apply was refused";
            EXPECT_EQ(workshop().preview->selection.shades.size(), 16u * 8u);
            EXPECT_TRUE(drawn);
        } else {
            EXPECT_FALSE(app.workshop.workshop);
            EXPECT_FALSE(drawn) << "no picture was made for a workshop that closed";
        }
    }
}

TEST_F(WorkshopHarness, ARefusedApplyKeepsTheWorkshopOpenWithTheReason) {
    app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    settle();
    app.editor.session.cell_limit = 16 * 8;  // one more layer passes the limit
    BodyResult body;
    body.action = FooterAction::Apply;
    frame(body);
    settle();
    ASSERT_TRUE(app.workshop.workshop);
    // A refusal is not a failure: the message is set, but the workshop stays usable and the user
    // can try again.
    EXPECT_FALSE(workshop().failed);
    ASSERT_TRUE(workshop().message);
    // The message names the cells the drawing would need, two layers of 128, which is 256.
    EXPECT_NE(workshop().message->find("256"), std::string::npos) << *workshop().message;
    EXPECT_EQ(app.editor.session.document.layers.size(), 1u);
}

// The frame in which a job ends was drawn while it still ran; nothing but
// the workshop knows that the next one has something new to show.
TEST_F(WorkshopHarness, TheFrameInWhichAJobEndsAsksForTheNextAtOnce) {
    // The four ways a job can end. Each leaves something new to show, be it a closed window, a
    // message, a held preview about to start or a failure.
    enum class Ending : std::uint8_t { Accepted, Refused, RefusedWithAHeldPreview, WithoutEngine };
    for (const Ending ending : {Ending::Accepted, Ending::Refused, Ending::RefusedWithAHeldPreview,
                                Ending::WithoutEngine}) {
        SCOPED_TRACE(static_cast<int>(ending));
        use_drawing(16, 8);
        app.workshop.work_mode.ui_steps = ui_budget;
        open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
        settle();
        Workshop& w = workshop();
        if (ending == Ending::WithoutEngine) {
            // A worker that ended without handing the engine back.
            auto [sender, receiver] = make_channel<JobEnd>();
            { auto gone = std::move(sender); }
            // The job placed below claims to be on a worker, so the mode is set to match and
            // nothing is stepped on the UI thread.
            app.workshop.work_mode.ui_steps.reset();
            w.running_job.emplace();
            // The sender is already destroyed, so the receiver can get no result any more. The
            // workshop has to read a closed channel as a failed job, as otherwise it would wait
            // forever.
            w.running_job->runner.emplace<OnWorker>(OnWorker{std::move(receiver), std::make_shared<WorkerShared>()});
        } else {
            if (ending != Ending::Accepted) app.editor.session.cell_limit = 16 * 8;
            BodyResult body;
            body.action = FooterAction::Apply;
            frame(body);
            ASSERT_TRUE(running(w));
            // The Apply is already running, so this preview is held until the outcome is known.
            if (ending == Ending::RefusedWithAHeldPreview) request_preview(w);
        }
        std::optional<double> asked;
        // The loop ends with the frame in which the job did, so asked keeps the answer of that
        // very frame. The workshop is tested before running() because an accepted apply removes
        // it.
        for (int i = 0; i < 10000 && app.workshop.workshop && running(workshop()); ++i) asked = frame();
        // Zero means that the next frame is wanted without delay. An empty answer fails here too,
        // since it does not equal 0.
        EXPECT_EQ(asked, 0.0);
        switch (ending) {
        case Ending::Accepted: EXPECT_FALSE(app.workshop.workshop); break;
        case Ending::Refused: EXPECT_TRUE(workshop().message); break;
        case Ending::RefusedWithAHeldPreview:
            frame();
            EXPECT_TRUE(running(workshop())) << "the held preview starts in the frame asked for";
            break;
        case Ending::WithoutEngine: EXPECT_TRUE(workshop().failed); break;
        }
    }
}

TEST_F(WorkshopHarness, AResultMadeForAnotherDrawingIsNeverApplied) {
    app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    settle();
    // The first preview is done with the full budget, and only the apply is slowed down. Both
    // copies of the mode are changed, as the workshop is already open.
    app.workshop.work_mode.ui_steps = 1;
    workshop().work_mode.ui_steps = 1;  // the apply stays under way for some frames
    BodyResult body;
    body.action = FooterAction::Apply;
    frame(body);
    ASSERT_TRUE(apply_pending(workshop()));
    // The same size, but a glyph of the font changed while the apply ran.
    core::FontHandle font = app.editor.session.document.font;
    // The handle gets its own copy of the font and no longer shares it with the one the workshop
    // opened on. That alone must be noticed, although the size is the same, because an engine's
    // glyphs belong to one particular font.
    font.make_private();
    app.editor.session.document.font = font;
    frame();
    ASSERT_TRUE(app.workshop.workshop);
    // The workshop has taken over the drawing's present font, which shows that it built its engine
    // anew instead of closing.
    EXPECT_TRUE(workshop().font.shares_with(app.editor.session.document.font)) << "the engine was built again";
    EXPECT_FALSE(apply_pending(workshop())) << "the apply for the old font was dropped";
    settle();
    // Whatever runs after the rebuilding is a preview. The drawing keeps its one layer, so no late
    // result of the dropped apply got in.
    EXPECT_EQ(app.editor.session.document.layers.size(), 1u);

    // Another drawing closes the workshop; nothing lands in it.
    queue_engine_request(workshop(), ApplyRequest{workshop().request});
    use_drawing(16, 8);
    EXPECT_FALSE(app.workshop.workshop);
    frame();
    EXPECT_EQ(app.editor.session.document.layers.size(), 1u);
}

TEST_F(WorkshopHarness, ThePreviewOfAnImagePastTheDrawingsFramesStandsForTheFrameApplyAdds) {
    app.workshop.work_mode.ui_steps = ui_budget;
    use_drawing(16, 8, 2);
    open_workshop(app, file_source({gradient_picture(32, 16, 0), gradient_picture(32, 16, 1), gradient_picture(32, 16, 2)}),
                  app.convert_settings);
    settle();
    // The drawing has frames 0 and 1 and the source has pictures 0 to 2, so picture 2 has no frame
    // of its own yet.
    workshop().shown_frame = 2;
    request_preview(workshop());
    settle();
    ASSERT_TRUE(workshop().preview);
    EXPECT_EQ(workshop().preview->frame, 2u) << "not the drawing's last frame, whose cells the new one lacks";
    BodyResult body;
    body.action = FooterAction::Apply;
    frame(body);
    settle();
    // The apply adds one frame for the third picture and reuses the two that were there.
    EXPECT_EQ(app.editor.session.document.frames.size(), 3u);
    EXPECT_EQ(app.editor.session.current_frame, 2u) << "the shown picture's frame becomes current";
}

TEST_F(WorkshopHarness, SeveralImageFramesPrepareTheColourCountInTheBackground) {
    app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(32, 16, 0), gradient_picture(32, 16, 1)}), app.convert_settings);
    settle();
    // A Prepare is kept only when nothing waits or runs. The first settle gets the preview out of
    // the way, this frame can ask for the count, and the second settle lets it finish.
    frame();
    settle();
    ASSERT_TRUE(workshop().prepared);
    EXPECT_TRUE(workshop().prepared->count);
    // The result carries the request it was counted for. Comparing it with the present one is how
    // a count for older settings is told from a current one.
    EXPECT_TRUE(convert_request_eq(workshop().prepared->request, workshop().request));

    // One picture never prepares.
    open_workshop(app, file_source({gradient_picture(32, 16)}), app.convert_settings);
    settle();
    frame();
    // With a single picture the preview already covers all that an apply would convert, so no
    // count is started.
    EXPECT_FALSE(workshop().next_request);
    EXPECT_FALSE(workshop().prepared);
}

TEST_F(WorkshopHarness, ACountStoppedByTheImageSliderRunsAgain) {
    app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(32, 16, 0), gradient_picture(32, 16, 1)}), app.convert_settings);
    // Frames are run one at a time and not settled, because the test must catch the count while it
    // is under way. The cap guards against one that never starts.
    for (int i = 0; i < 1000 && !(running(workshop()) &&
                                  std::holds_alternative<PrepareRequest>(workshop().running_job->request));
         ++i)
        frame();
    ASSERT_TRUE(running(workshop())) << "the count runs in the background";
    // The slider moves before the count's first step: it stops unworked.
    workshop().shown_frame = 1;
    // The preview goes first and stops the count, which hands its engine back without a result.
    request_preview(workshop());
    // The count has to be asked for again once the preview is done. The frame gives it the chance
    // and settle lets it finish; if a stopped count were taken for a finished one, this would run
    // to its cap.
    for (int i = 0; i < 100 && !(workshop().prepared && workshop().prepared->count); ++i) {
        frame();
        settle();
    }
    ASSERT_TRUE(workshop().prepared);
    EXPECT_TRUE(workshop().prepared->count) << "the Result line gets its count";
}

TEST_F(WorkshopHarness, CancelAndEscapeCloseGivingTheViewBackAndKeepingTheSettings) {
    app.editor.view.zoom = 3.0f;
    app.editor.view.pan = {5, 6};
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    frame();
    // The zoom is changed while the workshop is open. The value from before the opening has to
    // come back, not this one.
    app.editor.view.zoom = 1.0f;
    workshop().request.settings.seed = 77;
    BodyResult body;
    body.action = FooterAction::Cancel;
    // The edit and the Cancel arrive in the same frame. The seed set earlier is kept, but this
    // edit must not reach the settings, so Cancel has to win over it.
    body.edit = ToggleBan{65};
    frame(body);
    EXPECT_FALSE(app.workshop.workshop);
    EXPECT_EQ(app.editor.view.zoom, 3.0f);
    EXPECT_EQ(app.editor.view.pan, (ui::Point{5, 6}));
    EXPECT_EQ(app.convert_settings.seed, 77u);
    EXPECT_TRUE(app.convert_settings.banned.empty()) << "the edit of a cancelled frame is lost";

    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    // The new workshop starts from the settings the cancelled one left in app.convert_settings.
    EXPECT_EQ(workshop().request.settings.seed, 77u);
    // This time the body reports nothing and the key alone closes the workshop.
    frame({}, true);
    EXPECT_FALSE(app.workshop.workshop);
}

TEST_F(WorkshopHarness, OpeningAgainAbandonsTheRunningJob) {
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    frame();
    ASSERT_TRUE(running(workshop()));
    // A copy of the shared pointer keeps the flags readable after the old workshop and its job are
    // gone.
    auto shared = std::get<OnWorker>(workshop().running_job->runner).shared;
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    // The opening does not wait for the worker. It raises this flag and leaves the thread to end
    // by itself, which works because both sides share ownership of the state.
    EXPECT_TRUE(shared->abandoned.load());
    EXPECT_TRUE(workshop().next_request) << "the new workshop starts over";
}

TEST_F(WorkshopHarness, AWorkerThatFailsStopsOnlyTheConversion) {
    install_failure_hook();
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    Workshop& w = workshop();
    // The preview queued by the opening is removed, so that no frame starts a job of its own
    // beside the one put in place by hand.
    w.next_request.reset();
    // A job without its engine fails inside the worker's first step.
    auto shared = std::make_shared<WorkerShared>();
    auto [sender, receiver] = make_channel<JobEnd>();
    // The Sender is wrapped in a shared_ptr so that the closure can be copied even if a Sender
    // cannot.
    auto body = [sender = std::make_shared<Sender<JobEnd>>(std::move(sender)), shared]() mutable {
        // The empty Job has no engine and so trips the check in step_job. The failure has to stay
        // within this thread, and the workshop hears of it through the channel.
        run_job_thread(std::move(*sender), Job{}, shared);
    };
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(spawn_named_thread("quillmere-work", std::move(body)));
    w.running_job.emplace();
    // The workshop now holds the other end of the channel, as if it had started this worker
    // itself, and looks at it in its frames.
    w.running_job->runner.emplace<OnWorker>(OnWorker{std::move(receiver), shared});
    // The worker runs on its own time, so frames are repeated with short sleeps until the failure
    // arrives, at most 5000 times.
    for (int i = 0; i < 5000 && !workshop().failed; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::string record = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(workshop().failed);
    EXPECT_EQ(workshop().message, "The conversion stopped unexpectedly.");
    // The engine was with the job and is lost together with it, so this workshop cannot go on
    // converting.
    EXPECT_FALSE(workshop().engine);
    EXPECT_NE(record.find("a job that handed its engine back is not stepped again"), std::string::npos) << record;
}

TEST_F(WorkshopHarness, EditsOfTheShadePanelChangeTheRequest) {
    app.workshop.work_mode.ui_steps = ui_budget;
    open_workshop(app, file_source({gradient_picture(64, 32)}), app.convert_settings);
    settle();
    Workshop& w = workshop();
    apply_workshop_edit(w, app, ToggleFavourite{65});
    EXPECT_TRUE(w.request.settings.favourite.contains(65));
    // Banning takes the glyph out of the favourites in the same edit, which keeps the two sets
    // apart.
    apply_workshop_edit(w, app, ToggleBan{65});
    EXPECT_TRUE(w.request.settings.banned.contains(65));
    EXPECT_FALSE(w.request.settings.favourite.contains(65)) << "a glyph is never both";
    // Such an edit changes what the engine would choose, so it asks for a new preview by itself.
    ASSERT_TRUE(std::holds_alternative<PreviewRequest>(*w.next_request));
    settle();
    ASSERT_TRUE(workshop().preview);
    const convert::Shade from = workshop().preview->selection.shades.front();
    // The replacement below reuses this shade's ink and background, so the first cell has to hold
    // something.
    ASSERT_NE(from.kind, convert::ShadeKind::nothing);
    workshop().selected_shade = from;
    // Only the glyph differs. Ink and background are taken over from the shade it replaces.
    const convert::Shade to = convert::glyph_shade(66, from.ink, from.background);
    apply_workshop_edit(workshop(), app, AddReplacement{{from, to}});
    EXPECT_EQ(workshop().request.replacements.size(), 1u);
    EXPECT_EQ(workshop().selected_shade, to) << "the selection follows the cells just changed";
    // Nothing was settled since the edit, so the change can only have been made in the preview's
    // selection directly.
    EXPECT_EQ(workshop().preview->selection.shades.front(), to) << "replacements show at once, without a job";
    // The list holds one rule, so index 5 is past its end. The edit is ignored and the rule stays.
    apply_workshop_edit(workshop(), app, RemoveRule{5});
    EXPECT_EQ(workshop().request.replacements.size(), 1u);
    apply_workshop_edit(workshop(), app, RemoveRule{0});
    EXPECT_TRUE(workshop().request.replacements.empty());
}

// Knows which textures exist; a name is never given twice, so that drawing
// one already deleted shows.
class TextureOwner final : public ui::Textures {
public:
    // Textures created and not yet destroyed. It has to be empty once the workshop has closed, or
    // a texture was left behind.
    std::set<std::uint32_t> live;
    // Names stay here for good. Together with names that are never reused, this lets a draw
    // command with an old name be recognised however late it comes.
    std::set<std::uint32_t> deleted;

    ui::TextureId create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>, ui::TextureOptions = {},
                         std::string_view = {}) override {
        // Counting up before use makes the first name 1, so 0 is never the name of a texture.
        live.insert(++next_);
        return ui::TextureId{next_};
    }
    // Only the existence of a texture matters to this test, so changes to pixels and options do
    // nothing.
    void update(ui::TextureId, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                std::span<const std::uint8_t>) override {}
    void replace(ui::TextureId, std::uint32_t, std::uint32_t, std::span<const std::uint8_t>,
                 ui::TextureOptions) override {}
    void set_options(ui::TextureId, ui::TextureOptions) override {}
    void destroy(ui::TextureId id) override {
        live.erase(id.value);
        deleted.insert(id.value);
    }
    std::uint32_t max_side() const override { return 16384; }

private:
    std::uint32_t next_ = 0;
};

// The frame in which an Apply's engine comes back drew the preview, then
// closed the workshop, which let its textures go before the frame was
// rendered: the preview showed white.
TEST_F(WorkshopHarness, NoFrameDrawsATextureAlreadyDeleted) {
    struct Case {
        std::uint32_t images;
        bool enter;  // else the Apply button
        bool on_ui_thread;
    };
    // Enter and the button, on a worker and in frames, each with four images, and one case with a
    // single image, for which no count is prepared.
    const Case cases[] = {{4, true, false}, {4, false, false}, {4, true, true}, {4, false, true}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::format("{} images, {}, {}", c.images, c.enter ? "Enter" : "button",
                                 c.on_ui_thread ? "stepped in frames" : "on a worker"));
        testing::HeadlessUi ui;
        use_drawing(16, 8);
        auto owned = std::make_unique<ui::DeferredTextures<TextureOwner>>();
        ui::DeferredTextures<TextureOwner>& textures = *owned;
        const TextureOwner& owner = textures.owner();
        app.textures = std::move(owned);
        app.editor.view.canvas_rect = ui::Rect{{320, 0}, {480, 600}};
        // Clears what the round before may have set, since the app is shared by all cases.
        app.workshop.work_mode.ui_steps.reset();
        if (c.on_ui_thread) app.workshop.work_mode.ui_steps = 20'000;  // an apply of several frames
        std::vector<SourcePicture> pictures;
        for (std::uint32_t i = 0; i < c.images; ++i) pictures.push_back(gradient_picture(32, 16, i));
        open_workshop(app, file_source(std::move(pictures)), app.convert_settings);

        std::vector<ui::ReportedWidget> widgets;
        int deleted_drawn = 0;
        // One whole frame: build the input, show the workshop, then look through what ImGui would
        // render for textures that are already deleted.
        auto pass = [&](bool enter = false) {
            ui::Tick tick;
            if (enter) tick.input.events.push_back(ui::KeyEvent{ui::Key::Enter, ui::Key::Enter, true, false, {}});
            // The list keeps the widgets of the latest frame only, so positions read from it
            // belong to what is on screen.
            widgets.clear();
            ui.frame([&] {
                ui::collect_reported_widgets(&widgets);
                show_workshop(app, tick);
                ui::collect_reported_widgets(nullptr);
            });
            const ImDrawData* data = ImGui::GetDrawData();
            // A command keeps only the texture's name until it is rendered. Deleting the texture
            // between drawing and rendering is therefore seen only by looking through the finished
            // draw lists.
            for (int l = 0; l < data->CmdListsCount; ++l)
                for (const ImDrawCmd& command : data->CmdLists[l]->CmdBuffer)
                    if (owner.deleted.contains(
                            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(command.TextureId))))
                        ++deleted_drawn;
            // Called after the lists were searched, because the frame counts as rendered from here
            // on. Called earlier, deletions that wait for the end of the frame would be held
            // against this one.
            textures.frame_rendered();
            if (!c.on_ui_thread) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        };
        for (int i = 0; i < 20000 && app.workshop.workshop; ++i) {
            const Workshop& w = workshop();
            const bool busy = running(w) || w.next_request || w.held_preview;
            // The Apply must meet a workshop at rest: the preview is on screen, nothing runs or
            // waits, and with several images the count is prepared. Otherwise the engine's return
            // would not fall in a frame that draws the preview.
            if (w.preview_texture && !busy && (c.images < 2 || w.prepared)) break;
            pass();
        }
        ASSERT_TRUE(app.workshop.workshop);
        ASSERT_TRUE(workshop().preview_texture) << "the preview is on screen";
        // One more frame fills widgets with the final layout, from which the position of the Apply
        // button is read.
        pass();
        if (c.enter) {
            pass(true);
        } else {
            const auto apply = std::find_if(widgets.begin(), widgets.end(), [](const auto& r) { return r.name == "Apply"; });
            ASSERT_NE(apply, widgets.end());
            testing::click_at(ui, apply->x + apply->width / 2, apply->y + apply->height / 2, pass);
        }
        // A quick apply may already have closed the workshop, so either sight proves that the key
        // or the click arrived.
        ASSERT_TRUE(!app.workshop.workshop || apply_pending(workshop())) << "the Apply was asked for";
        for (int i = 0; i < 20000 && app.workshop.workshop; ++i) pass();
        EXPECT_FALSE(app.workshop.workshop) << "the apply was accepted";
        EXPECT_EQ(app.editor.session.document.layers.size(), 2u);
        EXPECT_EQ(deleted_drawn, 0) << "a frame drew a texture deleted before it was rendered";
        // A deletion put off must still be carried out. This is the other half of the test, as
        // never deleting anything would also keep deleted_drawn at 0.
        EXPECT_TRUE(owner.live.empty()) << "every texture of the workshop is deleted once it closed";
    }
}

}  // namespace
}  // namespace quillmere::app
