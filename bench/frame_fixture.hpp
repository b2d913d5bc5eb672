#pragma once
// The canvas's frame textures over a counting texture fake, for the
// benchmarks that measure what the canvas does each frame.
#include "quillmere_app/canvas/frame.hpp"
#include "quillmere_core/session.hpp"

namespace quillmere::bench {

struct CanvasView {
    app::ui::CountingTextures gpu;
    app::FrameTextures textures;
    app::FramePass pass;

    explicit CanvasView(core::WorkerPool* pool = nullptr) {
        pass.textures = &gpu;
        pass.session_identity = 1;
        pass.pool = pool;
    }
    // One pass, as the canvas makes before it draws.
    auto refresh(core::Session& session) { return app::frame_textures(textures, {}, pass, session); }
};

}  // namespace quillmere::bench
