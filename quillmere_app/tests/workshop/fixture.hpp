/*
 * Gives the workshop tests repeatable pictures, a source built from them and a gtest fixture that
 * drives the App's workshop frame by frame. SetUp installs a drawing, the test opens a workshop on
 * the inherited app, and then frame or settle moves its jobs along. Anything that reaches
 * workshop() needs an open workshop, since it dereferences the app's pointer.
 */
#pragma once
// An App over a small drawing in the built-in 8 x 8 font, pictures made on
// the spot, and frames of the workshop's update without a window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "quillmere_app/shell/app.hpp"
#include "quillmere_app/workshop/job.hpp"
#include "quillmere_app/workshop/source.hpp"
#include "quillmere_app/workshop/workshop.hpp"
#include "quillmere_app/tests/app_fixture.hpp"
#include "quillmere_core/session/animation.hpp"
#include "quillmere_io/builtin.hpp"

namespace quillmere::app::testing {

inline SourcePicture gradient_picture(std::uint32_t w, std::uint32_t h, std::uint32_t salt = 0,
                                      std::uint32_t duration = 100) {
    std::vector<std::uint8_t> bytes(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* p = &bytes[(std::size_t{y} * w + x) * 4];
            // The divisor is at least 1, so a picture one pixel wide or high does not divide by
            // zero. With w = 32, x = 1 gives 8 and x = 31 gives 255.
            p[0] = static_cast<std::uint8_t>(x * 255 / std::max<std::uint32_t>(w - 1, 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / std::max<std::uint32_t>(h - 1, 1));
            // Salt shifts blue by 50 a step, modulo 256, so pictures of one size can differ.
            p[2] = static_cast<std::uint8_t>((x * 7 + y * 13 + salt * 50) & 0xFF);
            p[3] = 255;
        }
    return {std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), w, h, duration};
}

inline WorkshopSource file_source(std::vector<SourcePicture> pictures, std::string name = "photo.png") {
    return WorkshopSource{WorkshopSource::Kind::PictureFile, std::filesystem::path("/pictures") / name,
                          std::move(pictures), nullptr};
}

class WorkshopHarness : public AppTest {
protected:
    void SetUp() override { use_drawing(16, 8); }

    void use_drawing(std::uint32_t columns, std::uint32_t rows, std::uint32_t frames = 1) {
        auto document = core::new_document(columns, rows, io::default_builtin_font());
        ASSERT_TRUE(document.has_value());
        // Each call takes another number, so no two editors made by one fixture share it.
        EditorState editor{core::new_session(std::move(*document)), std::nullopt, std::nullopt, std::nullopt, {},
                           next_number++};
        // Starts at 1 because the session already has its first frame. A failed ASSERT leaves only
        // this helper, not the calling test.
        for (std::uint32_t f = 1; f < frames; ++f) ASSERT_TRUE(core::add_frame(editor.session, false).has_value());
        core::set_current_frame(editor.session, 0);
        start_new_session(app, std::move(editor));
    }

    // The workshop's update as the App runs it, without drawing the body;
    // gives when the frame asked for the next one.
    std::optional<double> frame(BodyResult body = {}, bool escape = false) {
        // Overwrites the side columns whatever the caller passed.
        body.left = {{0, 0}, {240, 600}};
        body.right = {{560, 0}, {800, 600}};
        ui::Tick f;
        run_workshop_frame(app, &f, body, escape);
        return f.output.repaint_after;
    }

    Workshop& workshop() { return *app.workshop.workshop; }

    // Frames until no job runs and nothing waits.
    void settle(int limit = 20000) {
        // Gives up silently at the limit, so callers must assert the result they wait for.
        for (int i = 0; i < limit && app.workshop.workshop; ++i) {
            const Workshop& w = workshop();
            // A runner that already holds a FinishedJob does not count as busy.
            const bool busy = (w.running_job && !std::holds_alternative<FinishedJob>(w.running_job->runner)) ||
                              w.next_request || w.held_preview;
            if (!busy) return;
            frame();
            if (!app.workshop.work_mode.ui_steps) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::uint64_t next_number = 1'000'000;
};

}  // namespace quillmere::app::testing
