// The export dialog: its tabs and the commands they give, the GIF
// preparation on its worker, the preview player's clock and texture, and
// the text tab's lines.
#include "quillmere_app/dialogs/export.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/tests/headless_ui.hpp"
#include "quillmere_core/tests/layer_fixtures.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

namespace fx = core::fixtures;

// 4 x 2 cells of a 2 x 2 font with "a" and "b"; each frame's background
// cell moves, so that every frame of the GIF differs.
core::Document small_drawing(std::uint64_t frames = 1) {
    // Four by two cells of 2 x 2 pixels make a canvas of 8 x 4 pixels at scale 1. The sizes
    // expected further down, such as 16 wide at scale 2, come from this.
    core::Document d = fx::layered_document(4, 2, fx::char_font(2, 2, {U'a', U'b'}), {{}}, frames);
    // The remainder keeps the column inside the four cells: frames 0, 1 and 2 use columns 0, 1 and
    // 2, and frame 4 would be back at column 0.
    for (std::uint64_t f = 0; f < frames; ++f) fx::put(d, 0, f, static_cast<std::int32_t>(f % 4), 1, fx::background_of(3));
    // Only frame 0 gets glyphs. Column 1 between them stays empty and becomes the space in "a
    // b\n"; row 1 has a background but no glyph and adds no line to the text.
    fx::put(d, 0, 0, 0, 0, fx::glyph_of(1));
    fx::put(d, 0, 0, 2, 0, fx::glyph_of(2));
    return d;
}

// Waits for the thumbnail and the text made on a worker thread.
ExportDialog& with_previews(ExportDialog& dialog) {
    // The wait is bounded, so a worker that never delivers fails the expectation below after some
    // seconds instead of hanging the run. The second check skips the sleep once the previews have
    // been taken.
    for (int i = 0; i < 5000 && dialog.previews; ++i) {
        take_export_previews(dialog, nullptr);
        if (dialog.previews) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(dialog.previews) << "the previews were never made";
    return dialog;
}

// Returns with the thumbnail and text already in place, so tests can read them without waiting. It
// opens on frame 0; a test that needs another frame has to call new_export_dialog itself.
ExportDialog open_dialog(const core::Document& d, ExportChoices choices = {}, bool file_export = true) {
    ExportDialog dialog = new_export_dialog(d, 0, choices, file_export);
    with_previews(dialog);
    return dialog;
}

// Steps the tab's request logic until the preview is there or the job failed.
void prepare(GifExportState& gif, std::uint32_t scale) {
    ui::Tick frame;
    for (int i = 0; i < 2000 && !gif.preview && !gif.message; ++i) {
        // The loop choice is read from the state, so a caller that wants the other one must set
        // gif.looping first. Otherwise the request made here would differ from the one already
        // running and replace it.
        update_gif_request(gif, GifSettings{scale, gif.looping}, frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits until the player's worker has the next frame ready, or has decoded all it will.
void await_feed(const GifPreview& p) {
    // Either condition is enough. A file that does not loop runs out of frames, and waiting for a
    // next start alone would then use up all 2000 rounds.
    for (int i = 0; i < 2000 && !p.feed.next_start() && !p.feed.worker_done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Encodes at scale 1 on the calling thread, step by step, so the player tests depend on no export
// worker. The preview's feed still decodes on a worker of its own, which is why callers use
// await_feed.
GifPreview prepared_preview(const core::Document& d, bool looping) {
    auto encoding = prepare_gif_encoding(std::make_shared<const core::Document>(d), 1, looping);
    EXPECT_TRUE(encoding);
    GifExportJob job = new_gif_export_job(std::move(*encoding));
    for (;;) {
        GifStepResult step = gif_export_step(job);
        if (auto* preview = std::get_if<GifPreview>(&step)) return std::move(*preview);
        // A failure is recorded with its text first. It is not GifPending either, so the next line
        // then aborts: there is no preview to return, and stepping on would loop without end.
        if (auto* failed = std::get_if<GifFailed>(&step)) ADD_FAILURE() << failed->text;
        if (!std::holds_alternative<GifPending>(step)) std::abort();
    }
}

TEST(ExportDialog, OpensFromTheRememberedChoices) {
    const core::Document d = small_drawing();
    // The stored format is a number: 2 comes back as the Txt tab here, and export_choices_of must
    // turn the tab into 2 again below.
    ExportDialog dialog = open_dialog(d, ExportChoices{2, 7, false});
    EXPECT_EQ(dialog.format, ExportFormat::Txt);
    EXPECT_EQ(dialog.scale, 7u);
    EXPECT_FALSE(dialog.gif.looping);
    // The size is given in unscaled pixels: 4 cells of 2 pixels make 8, although the remembered
    // scale is 7. The thumbnail has the same width.
    EXPECT_EQ(dialog.width_px, 8u);
    EXPECT_EQ(dialog.height_px, 4u);
    ASSERT_TRUE(dialog.thumbnail);
    EXPECT_EQ(dialog.thumbnail->width, 8u);
    EXPECT_TRUE(dialog.text_scroll_reset);
    // A dialog that opens on the text tab must not ask for a GIF; that work starts from
    // update_gif_request.
    EXPECT_FALSE(dialog.gif.request);
    const ExportChoices back = export_choices_of(dialog);
    EXPECT_EQ(back.format, 2);
    EXPECT_EQ(back.scale, 7u);
    EXPECT_FALSE(back.loop);
}

TEST(ExportDialog, SquareCellsTakeTheLargerSide) {
    core::Document d = fx::layered_document(3, 1, fx::char_font(6, 12, {U'a'}), {{}});
    d.cell_shape = core::cell_shape_square;
    const ExportDialog dialog = open_dialog(d);
    // The cells are 6 x 12, and as squares they take 12 on both sides: 3 x 12 = 36 wide and 1 x 12
    // high. Unchanged cells would give a width of 18.
    EXPECT_EQ(dialog.width_px, 36u);
    EXPECT_EQ(dialog.height_px, 12u);
}

TEST(ExportDialog, EachTabGivesItsCommand) {
    const core::Document d = small_drawing();
    ExportDialog dialog = open_dialog(d, ExportChoices{0, 5, true});
    auto png = export_command(dialog);
    ASSERT_TRUE(png && std::holds_alternative<command::ExportPng>(*png));
    EXPECT_EQ(std::get<command::ExportPng>(*png).scale, 5u);

    select_export_tab(dialog, ExportFormat::Txt);
    auto txt = export_command(dialog);
    ASSERT_TRUE(txt && std::holds_alternative<command::ExportText>(*txt));
    // The text is shared, not copied.
    EXPECT_EQ(std::get<command::ExportText>(*txt).text, std::get<TextExportText>(dialog.text).text);
    EXPECT_EQ(*std::get<command::ExportText>(*txt).text, "a b\n");

    select_export_tab(dialog, ExportFormat::Gif);
    EXPECT_FALSE(export_command(dialog)) << "nothing prepared yet";
    prepare(dialog.gif, dialog.scale);
    // On failure the job's own message is printed, which tells a refused or failed encoding from
    // one that merely ran out of rounds.
    ASSERT_TRUE(dialog.gif.preview) << dialog.gif.message.value_or("");
    auto gif = export_command(dialog);
    ASSERT_TRUE(gif && std::holds_alternative<command::ExportGif>(*gif));
    const auto& bytes = *dialog.gif.preview->bytes;
    // The preview keeps its bytes in another container than the command, so the contents are
    // compared here, not the pointers as for the text.
    EXPECT_EQ(*std::get<command::ExportGif>(*gif).bytes, std::string(bytes.begin(), bytes.end()));
}

TEST(ExportDialog, AFrameThatCannotBeWrittenAsTextDisablesTheTextTab) {
    const core::Document d = small_drawing();
    // The drawing has one frame and the dialog is opened on frame 9. This goes around open_dialog,
    // which is fixed to frame 0.
    ExportDialog dialog = new_export_dialog(d, 9, ExportChoices{2, 1, true}, true);
    with_previews(dialog);
    ASSERT_TRUE(std::holds_alternative<TextExportFailure>(dialog.text));
    EXPECT_FALSE(std::get<TextExportFailure>(dialog.text).message.empty());
    // The failure takes the command away too, so no empty file can be exported from a tab that has
    // only a message.
    EXPECT_FALSE(export_command(dialog));
    EXPECT_FALSE(dialog.thumbnail) << "no preview either";
}

TEST(ExportDialog, PngLimitIs64MiPixels) {
    struct Case {
        std::uint32_t w, h, scale;
        bool ok;
    };
    // The limit itself is allowed: 8192 x 8192 = 67,108,864 passes and one more row does not. The
    // scale counts on both sides, so 2048 x 2048 at 4 is the same size. At 64, 8192 x 8192 is 2^38
    // pixels, which would wrap to 0 in 32 bits and pass, so the product needs a wider type.
    const Case cases[] = {
        {8192, 8192, 1, true},   {8192, 8193, 1, false},  {2048, 2048, 4, true}, {2048, 2049, 4, false},
        {8192, 8192, 64, false}, {4'294'967'295u, 1, 64, false}, {1, 1, 64, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(png_within_limit(c.w, c.h, c.scale), c.ok) << c.w << " x " << c.h << " at " << c.scale;
}

TEST(ExportDialog, PngPreviewMagnifiesUpToTheScaleWithinItsArea) {
    EXPECT_FLOAT_EQ(png_preview_zoom(320, 100, 4), 1.0f);  // 80 x 25 cells of 8 x 8 at scale 4
    // Here the scale is the tighter bound. In the case below it is the area: 64 is asked for, but
    // 80 x 4 = 320 already fills the width, so the zoom stops at 4.
    EXPECT_FLOAT_EQ(png_preview_zoom(80, 40, 2), 2.0f);    // drawn 160 x 80
    EXPECT_FLOAT_EQ(png_preview_zoom(80, 40, 64), 4.0f);   // drawn 320 x 160
}

TEST(ExportDialog, LeavingTheGifTabDropsItsPreparation) {
    const core::Document d = small_drawing(3);
    ExportDialog dialog = open_dialog(d, ExportChoices{1, 1, true});
    ui::Tick frame;
    update_gif_request(dialog.gif, GifSettings{1, true}, frame);
    ASSERT_TRUE(dialog.gif.job) << "the first request starts at once";
    // Leaving the tab does not wait for the worker. The job moves from job to stopping, where it
    // is kept until it has ended, while the request and its start mark are cleared at once.
    select_export_tab(dialog, ExportFormat::Png);
    EXPECT_FALSE(dialog.gif.job);
    EXPECT_TRUE(dialog.gif.stopping);
    EXPECT_FALSE(dialog.gif.request);
    EXPECT_FALSE(dialog.gif.started);
    EXPECT_FALSE(dialog.gif.preview);
    // The stopped worker never delivers.
    for (int i = 0; i < 2000 && dialog.gif.stopping; ++i) {
        // Any answer but ExportJobRunning means that the worker has ended, and only then is the
        // handle dropped.
        if (!std::holds_alternative<ExportJobRunning>(poll_export_job(*dialog.gif.stopping, &frame)))
            dialog.gif.stopping.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(dialog.gif.stopping);
    EXPECT_FALSE(dialog.gif.preview);
    // Coming back prepares again from nothing.
    select_export_tab(dialog, ExportFormat::Gif);
    prepare(dialog.gif, 1);
    EXPECT_TRUE(dialog.gif.preview);
}

TEST(GifExport, StepsCountTwiceTheFramesAndTwoThenFailAfterTheEnd) {
    const core::Document d = small_drawing(3);
    auto encoding = prepare_gif_encoding(std::make_shared<const core::Document>(d), 2, true);
    ASSERT_TRUE(encoding);
    GifExportJob job = new_gif_export_job(std::move(*encoding));
    // Three frames at two steps each and two more make 8. Seven calls therefore answer GifPending
    // and the eighth hands over the preview.
    EXPECT_EQ(job.total, 8u);
    for (std::uint32_t i = 1; i < 8; ++i) {
        ASSERT_TRUE(std::holds_alternative<GifPending>(gif_export_step(job))) << "step " << i;
        EXPECT_EQ(job.done, i);
    }
    GifStepResult last = gif_export_step(job);
    ASSERT_TRUE(std::holds_alternative<GifPreview>(last));
    EXPECT_EQ(job.done, 8u);
    const GifPreview& preview = std::get<GifPreview>(last);
    // The clock has no due time yet: playing time starts when the first frame is shown, not when
    // the file is ready.
    EXPECT_FALSE(preview.clock.due);
    EXPECT_TRUE(preview.awaiting_first) << "the feed's first frame comes from its worker";
    EXPECT_FALSE(preview.paused || preview.ended || preview.one_to_one);

    GifStepResult again = gif_export_step(job);
    ASSERT_TRUE(std::holds_alternative<GifFailed>(again));
    // The expected text is looked up in the current language, so the test does not depend on the
    // language it runs in.
    EXPECT_EQ(std::get<GifFailed>(again).text,
              text::dialog_text(text::DialogTextKind::GifAlreadyPrepared, text::current_language()).view());
    EXPECT_EQ(job.done, 8u) << "a failure is not a step done";
}

// The dialog's job runs on its own thread and may outlive the dialog and
// whoever made the pool: the encoding holds the pool until it ends.
TEST(GifExport, AJobGivenAPoolHoldsItAndWritesTheSameBytes) {
    const core::Document d = small_drawing(3);
    // This state is given no pool. Its bytes are the reference for the run with a pool below.
    GifExportState alone = new_gif_export_state(std::make_shared<const core::Document>(d), true);
    prepare(alone, 2);
    ASSERT_TRUE(alone.preview);

    auto pool = std::make_shared<core::WorkerPool>(3);
    // A weak pointer tells whether the pool is alive without keeping it so; a shared one here
    // would make both checks on it meaningless.
    const std::weak_ptr<core::WorkerPool> watch = pool;
    ExportDialog dialog = new_export_dialog(d, 0, ExportChoices{}, true, pool);
    EXPECT_EQ(dialog.gif.pool, pool);
    // The move gives up the test's own reference. Once the dialog is replaced below, the encoding
    // must be what keeps the pool alive.
    auto encoding = prepare_gif_encoding(std::make_shared<const core::Document>(d), 2, true, std::move(pool));
    ASSERT_TRUE(encoding);
    dialog = ExportDialog{};
    ASSERT_FALSE(watch.expired()) << "the encoding keeps the pool";
    std::optional<GifExportJob> job = new_gif_export_job(std::move(*encoding));
    std::optional<GifPreview> preview;
    // Three frames need 8 steps, so 100 rounds leave plenty of room and still end if the job never
    // finishes.
    for (int i = 0; i < 100 && !preview; ++i) {
        GifStepResult step = gif_export_step(*job);
        if (auto* ready = std::get_if<GifPreview>(&step)) preview = std::move(*ready);
        ASSERT_FALSE(std::holds_alternative<GifFailed>(step));
    }
    ASSERT_TRUE(preview);
    // Threads may change how fast the file is made but not what is in it: the bytes must match
    // those made without a pool.
    EXPECT_EQ(*preview->bytes, *alone.preview->bytes);
    job.reset();
    // The preview is still alive here, so this also shows that a finished preview does not hold
    // the pool.
    EXPECT_TRUE(watch.expired()) << "and lets go of it with the job";
}

TEST(GifExport, RefusedSettingsShowTheirTextAndStartNothing) {
    const core::Document d = small_drawing();
    GifExportState gif = new_gif_export_state(std::make_shared<const core::Document>(d), true);
    ui::Tick frame;
    // The refusal comes in the same call that makes the request: the message is set at once and no
    // worker has to be waited for.
    update_gif_request(gif, GifSettings{65, true}, frame);
    EXPECT_FALSE(gif.job);
    ASSERT_TRUE(gif.message);
    EXPECT_FALSE(gif.message->empty());
}

TEST(GifExport, TheWorkerDeliversOnceAndANewSettingWaitsAQuietFrame) {
    const core::Document d = small_drawing(3);
    GifExportState gif = new_gif_export_state(std::make_shared<const core::Document>(d), true);
    prepare(gif, 1);
    ASSERT_TRUE(gif.preview);
    EXPECT_FALSE(gif.job) << "the job is emptied by its result";
    // Keeps the first file's bytes after the preview is dropped below. Comparing this pointer with
    // the preview's shows that the file was not encoded a second time.
    const auto first_bytes = gif.preview->bytes;
    ui::Tick frame;
    update_gif_request(gif, GifSettings{1, true}, frame);
    EXPECT_EQ(gif.preview->bytes, first_bytes) << "the same settings keep the preview";

    // Another loop choice: the preview goes, and nothing starts in that frame.
    update_gif_request(gif, GifSettings{1, false}, frame);
    EXPECT_FALSE(gif.preview);
    EXPECT_FALSE(gif.job);
    // The start depends on another call with unchanged settings, so the state has to ask for a
    // later frame. Without this a user who stops touching the dialog might wait for nothing.
    EXPECT_TRUE(frame.output.repaint_after);
    update_gif_request(gif, GifSettings{1, false}, frame);
    EXPECT_TRUE(gif.job) << "after one quiet frame";
    // prepare takes the loop choice from the state. Left at true, it would ask for a looping file
    // and drop the job just started.
    gif.looping = false;
    prepare(gif, 1);
    ASSERT_TRUE(gif.preview);
    EXPECT_NE(*gif.preview->bytes, *first_bytes) << "only the loop setting differs";
    // The block is 3 bytes of introducer, label and length, 11 of name, and 5 for the loop data
    // with its length and terminator: 19 in all.
    EXPECT_EQ(gif.preview->bytes->size(), first_bytes->size() - 19) << "the NETSCAPE2.0 block is gone";
}

TEST(GifExport, ASettingChangeWhileRunningWaitsForTheStoppedWorker) {
    const core::Document d = small_drawing(3);
    GifExportState gif = new_gif_export_state(std::make_shared<const core::Document>(d), true);
    ui::Tick frame;
    update_gif_request(gif, GifSettings{1, true}, frame);
    ASSERT_TRUE(gif.job);
    update_gif_request(gif, GifSettings{2, true}, frame);
    // The old settings' job is taken out of its place in the same call, so its result cannot
    // become the preview for scale 2.
    EXPECT_FALSE(gif.job);
    // The stopped worker is kept aside while it runs; a small drawing may
    // already be done by this call, so its absence proves nothing here.
    // Never two at work: nothing starts until the stopped one has ended.
    for (int i = 0; i < 2000 && !gif.job; ++i) {
        // Read before the update, because that call may itself clear stopping and start the new
        // job.
        const bool was_stopping = gif.stopping.has_value();
        update_gif_request(gif, GifSettings{2, true}, frame);
        if (gif.job) {
            EXPECT_FALSE(gif.stopping && was_stopping && gif.stopping->work.running());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(gif.job);
    EXPECT_FALSE(gif.stopping);
    prepare(gif, 2);
    ASSERT_TRUE(gif.preview);
    bool changed = false;
    // A finished preview has no picture yet. Its feed must deliver the first frame before the
    // canvas size can be read.
    for (int i = 0; i < 2000 && gif.preview->awaiting_first; ++i) {
        EXPECT_FALSE(advance_player(*gif.preview, 0, changed));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The canvas is 8 pixels wide and the scale is 2; a result of 8 would mean that the stopped
    // job's file had been delivered.
    EXPECT_EQ(gif.preview->shown.canvas.width, 16u) << "the second scale's file";
}

TEST(GifExport, ACancelledJobDeliversNothing) {
    const core::Document d = small_drawing(3);
    auto encoding = prepare_gif_encoding(std::make_shared<const core::Document>(d), 1, true);
    ASSERT_TRUE(encoding);
    // The job is spawned directly and put into the state by hand, so cancel_export_job surely has
    // a job to act on, without going through the request logic.
    auto handle = spawn_gif_export(new_gif_export_job(std::move(*encoding)));
    ASSERT_TRUE(handle);
    GifExportState gif = new_gif_export_state(std::make_shared<const core::Document>(d), true);
    gif.job = std::move(*handle);
    cancel_export_job(gif);
    ASSERT_FALSE(gif.job);
    ASSERT_TRUE(gif.stopping);
    ui::Tick frame;
    ExportJobPoll polled = ExportJobRunning{};
    for (int i = 0; i < 2000 && std::holds_alternative<ExportJobRunning>(polled); ++i) {
        polled = poll_export_job(*gif.stopping, &frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A cancelled job ends as a closed channel, not as a result or a failure to show. The second
    // poll checks that asking again after the end gives the same answer.
    EXPECT_TRUE(std::holds_alternative<ExportJobDisconnected>(polled));
    EXPECT_TRUE(std::holds_alternative<ExportJobDisconnected>(poll_export_job(*gif.stopping, &frame)));
}

TEST(GifPlayer, FramesComeWhenDueAndPauseKeepsTheTimeLeft) {
    // Three frames of 100 ms that do not loop.
    GifPreview p = prepared_preview(small_drawing(3), false);
    bool changed = false;
    await_feed(p);
    // The player's clock is in seconds, passed in by the caller, while a frame's start_ms is in
    // milliseconds on the file's time line. The tests can therefore choose any time without
    // sleeping.
    EXPECT_FALSE(advance_player(p, 10.0, changed));
    EXPECT_TRUE(changed) << "the first frame";
    EXPECT_EQ(p.shown.start_ms, 0u);
    ASSERT_TRUE(p.clock.due);
    // The first frame is shown at 10.0 and lasts 100 ms, so the next is due at 10.1, counted from
    // when it was shown.
    EXPECT_DOUBLE_EQ(*p.clock.due, 10.1);
    await_feed(p);
    EXPECT_NEAR(*player_repaint(p, 10.05), 0.05, 1e-9) << "the next frame is ready: wake when it is due";
    EXPECT_FALSE(advance_player(p, 10.05, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(advance_player(p, 10.1, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(p.shown.start_ms, 100u);
    // The new due time is the old one plus the frame's length, 10.1 + 0.1. A tolerance is needed
    // as these sums are not exact in binary.
    EXPECT_NEAR(*p.clock.due, 10.2, 1e-9);

    // Paused 5 seconds in the middle of the frame: the rest of it follows.
    EXPECT_FALSE(press_play_pause(p, 10.15));
    EXPECT_TRUE(p.paused);
    EXPECT_FALSE(player_repaint(p, 12.0)) << "a paused player asks for no repaint";
    // The old due time of 10.2 is long past, yet a paused player must not move on.
    EXPECT_FALSE(advance_player(p, 15.0, changed));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(press_play_pause(p, 15.15));
    EXPECT_FALSE(p.paused);
    // Pausing at 10.15 left 0.05 s of the frame, and that is added to the time of resuming: 15.15
    // + 0.05 = 15.2.
    EXPECT_NEAR(*p.clock.due, 15.2, 1e-9);

    // A slow frame rate goes to the newest frame due and stops on the last.
    for (int i = 0; i < 2000 && !p.feed.worker_done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Frame 200 was due at 15.2 and over at 15.3, so at 20.0 the player shows it and ends in one
    // call. The wait for the worker comes first because a frame not yet decoded could not be
    // shown.
    EXPECT_FALSE(advance_player(p, 20.0, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(p.shown.start_ms, 200u);
    EXPECT_TRUE(p.ended);
    EXPECT_FALSE(player_repaint(p, 20.0));
    // Play on an ended player asks for a restart from the first frame; the
    // last frame stays on show until the new feed has its first.
    EXPECT_TRUE(press_play_pause(p, 20.0));
    EXPECT_FALSE(restart_player(p));
    EXPECT_FALSE(p.ended || p.paused);
    // With the due time cleared, the clock starts afresh from the new first frame. It is shown at
    // 30.0, so the next is due 0.1 s after that, whatever time passed since the press at 20.0.
    EXPECT_FALSE(p.clock.due);
    EXPECT_EQ(p.shown.start_ms, 200u);
    await_feed(p);
    EXPECT_FALSE(advance_player(p, 30.0, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(p.shown.start_ms, 0u);
    EXPECT_NEAR(*player_repaint(p, 30.0), 0.1, 1e-9);
}

TEST(GifPlayer, ALoopingFileNeverEnds) {
    GifPreview p = prepared_preview(small_drawing(3), true);
    bool changed = false;
    await_feed(p);
    EXPECT_FALSE(advance_player(p, 0.0, changed));
    for (int step = 1; step <= 10; ++step) {
        // Each step needs its frame decoded beforehand; otherwise the player would keep the old
        // one and report no change.
        await_feed(p);
        // The extra microsecond keeps rounding in 0.1 * step from landing just before the due
        // time.
        EXPECT_FALSE(advance_player(p, 0.1 * step + 1e-6, changed));
        EXPECT_TRUE(changed) << "step " << step;
        // Step 3 shows the file's first frame again, but with start 300 and not 0. Start times
        // therefore keep rising, and the newest due frame can be found by comparing them.
        EXPECT_EQ(p.shown.start_ms, 100u * step) << "the time line goes on over the loop";
    }
    EXPECT_FALSE(p.ended);
    // The tenth step shows the frame that starts at 1000 ms, so the next one is due at about 1.1
    // s.
    EXPECT_GT(*p.clock.due, 1.0);
}

// The queue between the worker and the player, driven by hand: frames of
// 100 ms, three canvases besides the one shown.
TEST(GifFeed, ThePlayerTakesTheNewestDueFrameAndLendsTheCanvasesBack) {
    FeedQueue q;
    // Two canvases may be out at a time, so the third lend below has to be refused.
    q.budget = 2;
    // The first byte of the pixel is the start divided by 100, which marks the frame: 300 gives 3.
    // The check on pixels[0] below then proves that the canvas came along with its times.
    auto frame_at = [](std::uint64_t start) {
        return FeedFrame{io::Picture{1, 1, {std::uint8_t(start / 100), 0, 0, 255}}, start, 100};
    };
    FeedFrame shown;
    ASSERT_TRUE(q.lend());
    ASSERT_TRUE(q.lend());
    q.ready.push_back(frame_at(0));
    q.ready.push_back(frame_at(100));
    EXPECT_FALSE(q.lend()) << "the budget is lent and no ready frame is over";

    ASSERT_TRUE(q.take_due(0, shown));
    EXPECT_EQ(shown.start_ms, 0u);
    EXPECT_EQ(q.held, 1u) << "the first canvas shown was never lent back: nothing returns";
    EXPECT_FALSE(q.take_due(50, shown)) << "the next frame is not due";

    // The worker is slow: the player finds the next frame late and takes it;
    // the frame it showed goes back to be decoded into.
    ASSERT_TRUE(q.take_due(450, shown));
    EXPECT_EQ(shown.start_ms, 100u);
    EXPECT_EQ(q.spare.size(), 1u);
    // held counts the canvases that are spare, lent or ready, but not the one shown. Taking frame
    // 100 lowers it from 1 to 0, and the canvas of frame 0 coming back to spare raises it to 1
    // again.
    EXPECT_EQ(q.held, 1u);
    // Frame 100 was over at 200, but a late picture is better than none, so it stays until a newer
    // one is ready.
    EXPECT_FALSE(q.take_due(500, shown)) << "nothing newer is decoded: the late frame stays";

    // The worker is ahead: the newest due frame wins and the passed ones come back.
    ASSERT_TRUE(q.lend());
    // One of these two lends takes the spare canvas and leaves held at 1; the other is a new one
    // and brings it to the budget of 2.
    ASSERT_TRUE(q.lend());
    q.ready.push_back(frame_at(200));
    q.ready.push_back(frame_at(300));
    ASSERT_TRUE(q.take_due(350, shown));
    EXPECT_EQ(shown.start_ms, 300u);
    EXPECT_EQ(shown.canvas.pixels[0], 3);
    EXPECT_TRUE(q.ready.empty());
    // The canvases of frame 100, which was on show, and of frame 200, which was passed over, both
    // come back. Losing the passed one would shrink the budget a little with each skip.
    EXPECT_EQ(q.spare.size(), 2u);
    EXPECT_EQ(q.held, 2u) << "one shown and two lent: never more";

    // A ready frame already over gives its canvas to the next one decoded.
    q.spare.clear();
    // With nothing spare and the whole budget out, lend can only succeed by taking back a ready
    // frame.
    q.held = q.budget;
    q.ready.push_back(frame_at(400));
    // Frame 400 lasts 100 ms, so it counts as over exactly at 500. In the refused lend at the top
    // the position was still before the end of both ready frames.
    q.position_ms = 500;
    auto canvas = q.lend();
    ASSERT_TRUE(canvas);
    // One pixel of four bytes: the buffer handed out is the one of the dropped frame.
    EXPECT_EQ(canvas->size(), 4u);
    EXPECT_TRUE(q.ready.empty());
}

TEST(GifPlayer, TextureRegionFitsOrUploadsTheVisiblePart) {
    // 2560 x 800 at one pixel per point.
    const double fit = player_zoom(false, 320, 2560, 800, 1);
    EXPECT_DOUBLE_EQ(fit, 0.125);
    // When fitting, the whole canvas is the source and only the output shrinks: 2560 x 0.125 = 320
    // and 800 x 0.125 = 100. The last argument is the largest texture side allowed.
    EXPECT_EQ(texture_region(false, {0, 0, 320, 100}, fit, 1, 2560, 800, 16384), (TextureKey{0, 0, 2560, 800, 320, 100}));
    const double one = player_zoom(true, 320, 2560, 800, 1);
    EXPECT_DOUBLE_EQ(one, 1.0);
    // At one to one only the visible part is uploaded, here the 320 x 200 view and one more column
    // and row.
    EXPECT_EQ(texture_region(true, {0, 0, 320, 200}, one, 1, 2560, 800, 16384), (TextureKey{0, 0, 321, 201, 321, 201}));
    // The view reaches past the canvas, so the region is cut at its edge: 2560 - 2400 = 160
    // columns and 800 - 700 = 100 rows.
    EXPECT_EQ(texture_region(true, {2400, 700, 2720, 900}, one, 1, 2560, 800, 16384),
              (TextureKey{2400, 700, 160, 100, 160, 100}));
    EXPECT_EQ(texture_region(true, {0, 0, 320, 200}, one, 1, 2560, 800, 100).cols, 100u) << "the GPU's largest side";
    // Never enlarged: 16 x 16 stays 16 x 16 physical pixels, also at 2 pixels per point.
    EXPECT_DOUBLE_EQ(player_zoom(false, 320, 16, 16, 1), 1.0);
    // At 2 pixels per point the picture covers 8 points, but the texture still has one texel for
    // each of its 16 pixels.
    EXPECT_EQ(texture_region(false, {}, player_zoom(false, 320, 16, 16, 2), 2, 16, 16, 16384).out_w, 16u);
}

TEST(GifPlayer, TexelsSampleTheNearestCanvasPixel) {
    io::Picture canvas{2, 1, {1, 1, 1, 1, 2, 2, 2, 2}};
    // Four texels across two pixels: texels 0 and 1 take the first pixel, 2 and 3 the second, four
    // bytes each. No values are blended.
    const auto wide = sample_texels(canvas, TextureKey{0, 0, 2, 1, 4, 1});
    EXPECT_EQ(wide, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}));
    // The region starts at column 1, so the offset has to be added before sampling; without it the
    // first pixel would come out.
    EXPECT_EQ(sample_texels(canvas, TextureKey{1, 0, 1, 1, 1, 1}), (std::vector<std::uint8_t>{2, 2, 2, 2}));
}

TEST(TextExport, LinesSplitAtLineFeedsAndTheWidestCountsCharacters) {
    struct Case {
        std::string text;
        std::vector<TextLine> lines;
        TextLine widest;
    };
    const std::string two_byte(160, 'x');  // stands in below for 80 two-byte characters
    std::string accents;
    // Each round adds one character of two UTF-8 bytes, which gives 80 characters in 160 bytes.
    for (int i = 0; i < 80; ++i) accents += "\xC3\xA9";
    // A line is a begin and an end in bytes, without its line feed. A final feed opens no further
    // empty line, but an empty line inside is kept as {2, 2}. In the last case the accents take
    // 160 bytes against 100, yet only 80 characters against 100, so the second line is the widest.
    const Case cases[] = {
        {"", {}, {0, 0}},
        {"ab\n", {{0, 2}}, {0, 2}},
        {"ab", {{0, 2}}, {0, 2}},
        {"a\n\nbc\n", {{0, 1}, {2, 2}, {3, 5}}, {3, 5}},
        {"ab\ncd\n", {{0, 2}, {3, 5}}, {3, 5}},  // equals: the later one
        {accents + "\n" + std::string(100, 'y') + "\n", {{0, 160}, {161, 261}}, {161, 261}},
    };
    for (const Case& c : cases) {
        const auto lines = split_text_lines(c.text);
        EXPECT_EQ(lines, c.lines) << c.text;
        EXPECT_EQ(widest_text_line(c.text, lines), c.widest) << c.text;
    }
}

TEST(TextExport, ASmallDrawingGivesItsTextAndMissingCount) {
    core::Document d = small_drawing();
    fx::put(d, 0, 0, 3, 0, fx::glyph_of(9));  // a glyph the font lacks
    const TextExportState state = text_export_state(io::export_plain_text(d, 0));
    ASSERT_TRUE(std::holds_alternative<TextExportText>(state));
    const auto& t = std::get<TextExportText>(state);
    // The missing glyph becomes a question mark in column 3, directly after the b, and is counted
    // once in missing.
    EXPECT_EQ(*t.text, "a b?\n");
    EXPECT_EQ(t.lines, (std::vector<TextLine>{{0, 4}}));
    EXPECT_EQ(t.missing, 1u);

    const core::Document blank = fx::layered_document(3, 2, fx::char_font(1, 1, {U'a'}), {{}});
    // A drawing without glyphs is still a text, only an empty one. The get would throw if it were
    // reported as a failure.
    const auto empty = std::get<TextExportText>(text_export_state(io::export_plain_text(blank, 0)));
    EXPECT_TRUE(empty.lines.empty());
    EXPECT_TRUE(empty.text->empty());
}

// ---- Drawn through the toolkit --------------------------------------------------

ui::InputEvent enter_key() {
    ui::KeyEvent event;
    // Both the key and its physical position are set, so the event counts as Enter whichever of
    // the two a handler reads.
    event.key = ui::Key::Enter;
    event.physical = ui::Key::Enter;
    return event;
}

std::optional<DialogCommand> draw(testing::HeadlessUi& ui, ExportDialog& dialog, std::vector<ui::InputEvent> events = {}) {
    // Each draw has its own tick, so an Enter given to one frame is not seen again in the next.
    ui::Tick frame;
    frame.input.events = std::move(events);
    std::optional<DialogCommand> command;
    ui.frame([&] { command = export_dialog_body(frame, dialog); });
    return command;
}

TEST(ExportDialogBody, EnterExportsOnlyWhenExportIsEnabled) {
    testing::HeadlessUi ui;
    const core::Document d = small_drawing();
    ui::CountingTextures textures;  // outlives the dialogs that upload to it
    ExportDialog png = open_dialog(d, ExportChoices{0, 3, true});
    png.textures = &textures;
    EXPECT_FALSE(draw(ui, png));
    EXPECT_TRUE(png.png_texture) << "the thumbnail is uploaded once";
    // The pixels are dropped once they are in a texture. Later frames draw the texture and have
    // nothing left to upload.
    EXPECT_FALSE(png.thumbnail);
    auto command = draw(ui, png, {enter_key()});
    ASSERT_TRUE(command && std::holds_alternative<command::ExportPng>(*command));
    EXPECT_EQ(std::get<command::ExportPng>(*command).scale, 3u);
    EXPECT_EQ(textures.created, 2u) << "the preview and the checkerboard, once each";

    // The text is ready, as in the dialog below, so the file export flag alone must refuse the
    // key.
    ExportDialog browser = open_dialog(d, ExportChoices{2, 3, true}, false);
    EXPECT_FALSE(draw(ui, browser, {enter_key()})) << "no file export in this build";

    ExportDialog text = open_dialog(d, ExportChoices{2, 3, true});
    EXPECT_FALSE(draw(ui, text));
    EXPECT_FALSE(text.text_scroll_reset) << "the preview was drawn and put back to the top";
    command = draw(ui, text, {enter_key()});
    ASSERT_TRUE(command && std::holds_alternative<command::ExportText>(*command));
}

// The dialog draws at once; the thumbnail and the text follow when made.
TEST(ExportDialogBody, TheDialogShowsBeforeItsPreviewsAreMade) {
    testing::HeadlessUi ui;
    const core::Document d = small_drawing();
    ui::CountingTextures textures;
    ExportDialog dialog = open_dialog(d, ExportChoices{2, 3, true});
    dialog.textures = &textures;
    // The opened dialog is put back by hand to the state before its previews came. The test holds
    // the sending end and so decides when they arrive, with no worker to race against.
    auto [sender, receiver] = make_channel<ExportPreviews>();
    dialog.previews.emplace(std::move(receiver), std::make_shared<JobShared>());
    dialog.thumbnail.reset();
    dialog.text = TextExportText{};
    EXPECT_FALSE(draw(ui, dialog, {enter_key()})) << "no text to export yet";
    select_export_tab(dialog, ExportFormat::Png);
    EXPECT_FALSE(draw(ui, dialog));
    EXPECT_FALSE(dialog.png_texture);
    // The PNG tab was drawn without its thumbnail, and not even the checkerboard behind it was
    // created.
    EXPECT_EQ(textures.created, 0u);

    ASSERT_TRUE(sender.send(make_export_previews(d, 0)));
    // Drawing is what fetches the previews: this one call takes them from the channel, clears the
    // receiver and uploads the thumbnail.
    EXPECT_FALSE(draw(ui, dialog));
    EXPECT_FALSE(dialog.previews);
    EXPECT_TRUE(dialog.png_texture) << "the thumbnail, uploaded when it came";
    select_export_tab(dialog, ExportFormat::Txt);
    auto command = draw(ui, dialog, {enter_key()});
    ASSERT_TRUE(command && std::holds_alternative<command::ExportText>(*command));
    EXPECT_EQ(*std::get<command::ExportText>(*command).text, "a b\n");
}

TEST(ExportDialogBody, ThePreparedGifPlaysAndExports) {
    testing::HeadlessUi ui;
    const core::Document d = small_drawing(3);
    ui::CountingTextures textures;
    ExportDialog dialog = open_dialog(d, ExportChoices{1, 2, true});
    dialog.textures = &textures;
    EXPECT_FALSE(draw(ui, dialog, {enter_key()})) << "Export waits for the preview";
    EXPECT_TRUE(dialog.gif.job);
    // Repeated drawing drives the preparation, as it would in the running program: each pass polls
    // the job until the preview is there.
    for (int i = 0; i < 2000 && !dialog.gif.preview; ++i) {
        draw(ui, dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(dialog.gif.preview);
    for (int i = 0; i < 2000 && dialog.gif.preview->awaiting_first; ++i) {
        draw(ui, dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(dialog.gif.preview->texture);
    ASSERT_TRUE(dialog.gif.preview->texture_key);
    // The canvas is 8 pixels wide and the scale 2, so the texture is 16 wide: shown at full size,
    // as it fits the preview.
    EXPECT_EQ(dialog.gif.preview->texture_key->out_w, 16u);
    auto command = draw(ui, dialog, {enter_key()});
    ASSERT_TRUE(command && std::holds_alternative<command::ExportGif>(*command));
    const std::uint32_t destroyed = textures.destroyed;
    // Assigning a new dialog destroys the old one's textures through the counting object, which is
    // declared before the dialog and so outlives it.
    dialog = open_dialog(d);
    EXPECT_EQ(textures.destroyed, destroyed + 2) << "the frame texture and the checkerboard go with the dialog";
}

}  // namespace
}  // namespace quillmere::app
