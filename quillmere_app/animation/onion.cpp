#include "quillmere_app/animation/onion.hpp"

#include "quillmere_app/animation/animation.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace quillmere::app {
namespace {

struct Neighbour {
    std::uint64_t frame = 0;
    std::uint64_t distance = 0;  // 1 = adjacent
    std::uint8_t side = 0;       // 0 before, 1 after
};

render::RenderResult<render::ReducedImage> render_one(const core::Document& document, std::uint64_t frame,
                                                      const OnionRender& s) {
    return render::render_reduced(document, frame, s.rect, s.square, s.divisor, s.compose, s.pool);
}

// A neighbour's render and how it is drawn where it shows.
struct Tinted {
    const render::Picture* picture = nullptr;
    std::array<std::uint8_t, 4> ink{};
};

Tinted tinted(const Neighbour& n, const render::ReducedImage& image) {
    const std::array<std::uint8_t, 3>& tint = n.side == 0 ? onion_tint_before : onion_tint_after;
    return {&image.picture, {tint[0], tint[1], tint[2], onion_alphas[n.distance - 1]}};
}

// Draws the neighbours, nearest first, where they differ from the current
// frame and no nearer one was drawn.
void draw_neighbours(const render::Picture& own, std::span<const Tinted> neighbours, render::Picture& out,
                     core::WorkerPool* pool) {
    const std::uint8_t* mine = own.pixels.data();
    std::uint8_t* result = out.pixels.data();
    // Pixels apart from one another: any cut of the range gives the same.
    core::parallel_for(pool, own.pixels.size() / 4, 1 << 16, [&](std::size_t begin, std::size_t end) {
        for (const Tinted& n : neighbours) {
            const std::uint8_t* theirs = n.picture->pixels.data();
            const std::size_t stop = std::min(end, std::min(n.picture->pixels.size(), own.pixels.size()) / 4);
            for (std::size_t j = begin; j < stop; ++j) {
                // Two pixels that match the current frame's are passed over
                // at once: most of a neighbour is like the current frame.
                if (j + 1 < stop && std::memcmp(theirs + 4 * j, mine + 4 * j, 8) == 0) {
                    ++j;
                    continue;
                }
                if (theirs[4 * j + 3] == 0 || std::memcmp(theirs + 4 * j, mine + 4 * j, 4) == 0) continue;
                std::uint8_t* q = result + 4 * j;
                // An ink's alpha is never 0: a pixel with one is taken by a nearer frame.
                if (q[3] == 0) std::memcpy(q, n.ink.data(), 4);
            }
        }
    });
}

// Frames rendered side by side keep a pool's threads busy where one frame
// alone would not; a cache's live grids serve one composition at a time.
bool render_side_by_side(const core::Document& document, const OnionRender& s) {
    if (s.pool == nullptr || s.pool->size() == 1) return false;
    if (s.compose.cache == nullptr) return true;
    for (std::size_t layer = 0; layer < document.layers.size(); ++layer)
        if (core::has_live_effect(document, layer, std::nullopt)) return false;
    return true;
}

render::RenderResult<render::ReducedImage> onion_skin(const core::Document& document, std::uint64_t frame,
                                                      const OnionRender& settings, std::uint8_t before,
                                                      std::uint8_t after) {
    const std::uint64_t b = std::min(before, max_onion_frames);
    const std::uint64_t a = std::min(after, max_onion_frames);
    std::vector<Neighbour> neighbours;
    for (std::uint64_t d = std::min(b, frame); d >= 1; --d) neighbours.push_back({frame - d, d, 0});
    for (std::uint64_t d = 1; d <= a; ++d)
        if (frame + d < document.frames.size()) neighbours.push_back({frame + d, d, 1});
    // Nearest first, and at one distance the frame after first.
    const auto rank = [](const Neighbour& n) { return 2 * n.distance - n.side; };
    std::sort(neighbours.begin(), neighbours.end(),
              [&](const Neighbour& x, const Neighbour& y) { return rank(x) < rank(y); });

    if (!render_side_by_side(document, settings)) {
        auto current = render_one(document, frame, settings);
        if (!current) return current;
        const render::Picture& own = current->picture;
        render::ReducedImage out{current->x, current->y, render::Picture{own.width, own.height, {}}};
        out.picture.pixels.assign(own.pixels.size(), 0);
        for (const Neighbour& n : neighbours) {
            auto other = render_one(document, n.frame, settings);
            if (!other) return std::unexpected(other.error());
            const Tinted drawn = tinted(n, *other);
            draw_neighbours(own, {&drawn, 1}, out.picture, settings.pool);
        }
        return out;
    }

    // Slot 0 is the current frame; each render takes the pool too.
    OnionRender shared = settings;
    shared.compose.cache = nullptr;
    std::vector<std::optional<render::RenderResult<render::ReducedImage>>> renders(neighbours.size() + 1);
    settings.pool->run(renders.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t slot = begin; slot < end; ++slot)
            renders[slot] = render_one(document, slot == 0 ? frame : neighbours[slot - 1].frame, shared);
    });
    for (const auto& r : renders)
        if (!*r) return std::unexpected(r->error());
    const render::ReducedImage& current = **renders[0];
    render::ReducedImage out{current.x, current.y, render::Picture{current.picture.width, current.picture.height, {}}};
    out.picture.pixels.assign(current.picture.pixels.size(), 0);
    std::vector<Tinted> drawn;
    for (std::size_t i = 0; i < neighbours.size(); ++i) drawn.push_back(tinted(neighbours[i], **renders[i + 1]));
    draw_neighbours(current.picture, drawn, out.picture, settings.pool);
    return out;
}

}  // namespace

std::optional<render::ReducedImage> build_onion_skin(const core::Document& document, std::uint64_t frame,
                                                     const OnionRender& settings, std::uint8_t before,
                                                     std::uint8_t after) {
    auto image = onion_skin(document, frame, settings, before, after);
    if (!image) return std::nullopt;
    return std::move(*image);
}

const OnionBuilder& onion_skin_builder() {
    static const OnionBuilder builder = [](const core::Document& document, const OnionRequest& request,
                                           core::LiveCache* cache) {
        const OnionRender settings{request.rect, request.square, request.divisor,
                                   render::ComposeOptions{request.solo, std::nullopt, cache}, request.pool};
        return onion_skin(document, request.frame, settings, request.frames_before, request.frames_after);
    };
    return builder;
}

}  // namespace quillmere::app
