#include "quillmere_app/animation/onion.hpp"

#include "quillmere_app/animation/animation.hpp"

#include <algorithm>
#include <cstring>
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

render::RenderResult<render::ReducedImage> onion_skin(const core::Document& document, std::uint64_t frame,
                                                      const OnionRender& settings, std::uint8_t before,
                                                      std::uint8_t after) {
    auto current = render_one(document, frame, settings);
    if (!current) return current;
    const render::Picture& own = current->picture;
    render::ReducedImage out{current->x, current->y, render::Picture{own.width, own.height, {}}};
    out.picture.pixels.assign(own.pixels.size(), 0);
    std::vector<std::uint8_t> ranks(own.pixels.size() / 4, 255);

    const std::uint64_t b = std::min(before, max_onion_frames);
    const std::uint64_t a = std::min(after, max_onion_frames);
    std::vector<Neighbour> neighbours;
    for (std::uint64_t d = std::min(b, frame); d >= 1; --d) neighbours.push_back({frame - d, d, 0});
    for (std::uint64_t d = 1; d <= a; ++d)
        if (frame + d < document.frames.size()) neighbours.push_back({frame + d, d, 1});

    for (const Neighbour& n : neighbours) {
        auto other = render_one(document, n.frame, settings);
        if (!other) return std::unexpected(other.error());
        const std::vector<std::uint8_t>& theirs = other->picture.pixels;
        const std::size_t count = std::min(theirs.size(), own.pixels.size()) / 4;
        const auto rank = static_cast<std::uint8_t>(2 * n.distance - n.side);
        const std::array<std::uint8_t, 3>& tint = n.side == 0 ? onion_tint_before : onion_tint_after;
        const std::uint8_t alpha = onion_alphas[n.distance - 1];
        const std::uint8_t* mine = own.pixels.data();
        std::uint8_t* result = out.picture.pixels.data();
        // Pixels apart from one another: any cut of the range gives the same.
        core::parallel_for(settings.pool, count, 1 << 16, [&](std::size_t begin, std::size_t end) {
            for (std::size_t j = begin; j < end; ++j) {
                // Two pixels that match the current frame's are passed over
                // at once: most of a neighbour is like the current frame.
                if (j + 1 < end && std::memcmp(&theirs[4 * j], mine + 4 * j, 8) == 0) {
                    ++j;
                    continue;
                }
                std::uint32_t their_pixel = 0;
                std::uint32_t my_pixel = 0;
                std::memcpy(&their_pixel, &theirs[4 * j], 4);
                std::memcpy(&my_pixel, mine + 4 * j, 4);
                if (theirs[4 * j + 3] == 0 || their_pixel == my_pixel || rank >= ranks[j]) continue;
                std::uint8_t* q = result + 4 * j;
                q[0] = tint[0];
                q[1] = tint[1];
                q[2] = tint[2];
                q[3] = alpha;
                ranks[j] = rank;
            }
        });
    }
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
