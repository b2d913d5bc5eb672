/*
 * Plays an encoded GIF inside the export dialog by turning decoded frames into a texture that
 * ImGui draws. Each call of gif_player first advances the clock and takes a due frame from the
 * feed, then handles the buttons, asks for the next repaint, and uploads texels when the frame or
 * the visible region changed. The pause and end flags, the due time and the frame on show live in
 * the GifPreview, whose feed is replaced on a restart. Failures to decode or restart end the same
 * way: the preview is dropped and the error text goes into the state's message.
 */
#include "quillmere_app/dialogs/gif_preview/gif_preview.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "quillmere_app/dialogs/dialogs.hpp"
#include "quillmere_app/dialogs/gif_export/gif_export.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/widgets/hint.hpp"
#include "quillmere_app/widgets/icon.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_text/current_text.hpp"
#include "quillmere_text/error_message.hpp"
#include "quillmere_text/language.hpp"

namespace quillmere::app {
namespace {

using text::DialogTextKind;

constexpr double view_max_width = 320;
constexpr double view_height = 200;
constexpr float control_side = 32;
// Floor for the repaint delay when the next frame's start has already passed, so the wait cannot
// become zero or negative.
constexpr double least_repaint = 0.001;
constexpr ui::TextureOptions preview_options{0, 0, 0, 2};  // nearest both ways, clamped, no mipmaps

double seconds(std::uint64_t ms) { return static_cast<double>(ms) / 1000.0; }
// Both ends become doubles before the subtraction, so a backward span turns negative instead of
// wrapping: 500 to 300 gives -0.2.
double seconds_between(std::uint64_t from_ms, std::uint64_t to_ms) { return seconds(to_ms) - seconds(from_ms); }

// Both bounds are tested before the cast, because converting an out-of-range double to an integer
// is undefined. With the range 0 to 99, -3.5 gives 0, 250 gives 99 and 7.9 is cut to 7.
std::uint32_t clamp_u32(double v, std::uint32_t low, std::uint32_t high) {
    if (!(v >= low)) return low;  // NaN too
    if (v >= high) return high;
    return static_cast<std::uint32_t>(v);
}

// Rounds halves away from zero, as the texel size asks.
double round_half_away(double v) { return std::round(v); }

// The message is taken by value, so it survives the reset. References into the preview dangle
// afterwards, which is why gif_player returns as soon as it has called this.
void drop_preview(GifExportState& state, std::string message) {
    state.preview.reset();
    state.message = std::move(message);
}

}  // namespace

std::expected<GifPreview, std::string> new_gif_preview(GifDecoderBox decoder, io::SharedBytes bytes,
                                                       bool timing_adjusted) {
    auto feed = GifFrameFeed::start(std::move(decoder));
    if (!feed) return std::unexpected(std::move(feed.error()));
    // The values are matched to the fields by position, so a field added or moved in GifPreview
    // must be added or moved here too. The last true is awaiting_first: the shown frame is still
    // empty.
    return GifPreview{PlayerClock{}, OwnedTexture{}, std::move(*feed), FeedFrame{}, 0, std::nullopt, false, false,
                      false, true, std::move(bytes), timing_adjusted};
}

// An empty result covers a paused or ended player, a first frame still being decoded and a frame
// whose time has not run out, as well as a normal change of frame. frame_changed is cleared on
// entry, so it speaks for this call alone.
std::optional<std::string> advance_player(GifPreview& p, double now, bool& frame_changed) {
    frame_changed = false;
    if (p.paused || p.ended) return std::nullopt;
    if (!p.clock.due) {
        // The frame on show begins now; after a (re)start that is the feed's first.
        if (p.awaiting_first) {
            // When nothing could be taken, either the feed has failed or its first frame is still
            // on the way; in the second case failure() is empty and the next call tries again.
            if (!p.feed.take_due(0, p.shown)) return p.feed.failure();
            p.awaiting_first = false;
            frame_changed = true;
        }
        // Counting starts when the frame is first shown rather than when playback was requested,
        // so decoding time does not shorten it.
        p.clock.due = now + seconds(p.shown.delay_ms);
        return std::nullopt;
    }
    // The place on the animation's time line: frames are due by its delays
    // however late they were decoded.
    const std::uint64_t end_before = p.shown.end_ms();
    // The due time marks the end of the shown frame, so the lateness is added to that end. If the
    // frame ends at 100 ms, was due at 5.0 s and now is 5.25 s, the position is 350 ms. Should the
    // frame taken end at 400 ms, the due time moves to 5.3 s, so lateness does not add up.
    if (p.feed.take_due(static_cast<double>(end_before) + (now - *p.clock.due) * 1000.0, p.shown)) {
        frame_changed = true;
        *p.clock.due += seconds_between(end_before, p.shown.end_ms());
    }
    if (*p.clock.due > now) return std::nullopt;
    // Failure is looked at after the shown frame has used up its time, so frames decoded before
    // the error still get their turn.
    if (auto failed = p.feed.failure()) return failed;
    // A file that does not loop keeps its last frame and its due time.
    if (p.feed.finished()) p.ended = true;
    return std::nullopt;
}

bool press_play_pause(GifPreview& p, double now) {
    // The ended flag is left set here; restart_player clears it once the caller acts on the true
    // result.
    if (p.ended) return true;
    if (p.paused) {
        // Due at 12.0, paused at 10.0 and resumed at 15.0, the due time becomes 17.0 and the frame
        // still has its 2 seconds.
        p.paused = false;
        // The frame keeps the time it had left when paused.
        if (p.clock.due) *p.clock.due += now - p.paused_at;
        return false;
    }
    p.paused = true;
    p.paused_at = now;
    return false;
}

// The shown frame and the texture are left alone, so the old picture stays up while the new feed
// decodes. The bytes are kept in the preview, so playback can be restarted again and again. On
// failure the old feed remains with the clock already reset, and the caller must drop the preview.
std::optional<std::string> restart_player(GifPreview& p) {
    p.paused = false;
    p.ended = false;
    p.clock = PlayerClock{};
    auto feed = GifFrameFeed::start(p.bytes);
    if (!feed) return std::move(feed.error());
    p.feed = std::move(*feed);
    p.awaiting_first = true;
    return std::nullopt;
}

// Runs after the buttons in gif_player, so a pause or restart from the same frame already counts.
// It may also start the clock of a frame that has no due time yet.
std::optional<double> player_repaint(GifPreview& p, double now) {
    if (p.paused || p.ended) return std::nullopt;
    // Frames still being decoded wake the window when they land.
    if (!p.clock.due) {
        if (p.awaiting_first) return job_repaint_seconds;
        p.clock.due = now + seconds(p.shown.delay_ms);
    }
    // The next frame's start is mapped to clock time through the end of the shown one; the clock
    // was already moved on by advance_player.
    if (auto next = p.feed.next_start())
        return std::max(*p.clock.due + seconds_between(p.shown.end_ms(), *next) - now, least_repaint);
    if (*p.clock.due > now) return *p.clock.due - now;
    return job_repaint_seconds;
}

double player_zoom(bool one_to_one, double view_w, std::uint32_t w, std::uint32_t h, double pixels_per_point) {
    const double native = 1.0 / pixels_per_point;
    if (one_to_one) return native;
    // The smallest of the two fits and the native scale wins, so a small GIF is not enlarged. A
    // 640 x 400 picture in a 320-point view at 1 pixel per point gets min(0.5, 0.5, 1) = 0.5.
    // Raising the sides to 1 avoids dividing by zero before the first frame arrives.
    return std::min({view_w / std::max<std::uint32_t>(w, 1), view_height / std::max<std::uint32_t>(h, 1), native});
}

TextureKey texture_region(bool one_to_one, const VisibleRect& v, double z, double p, std::uint32_t w,
                          std::uint32_t h, std::uint32_t max_side) {
    TextureKey key;
    // An empty canvas yields an all-zero key, which the caller takes as nothing to upload; it also
    // keeps w - 1 and h - 1 from wrapping.
    if (w == 0 || h == 0) return key;
    if (one_to_one) {
        key.x0 = clamp_u32(std::floor(v.left / z), 0, w - 1);
        key.y0 = clamp_u32(std::floor(v.top / z), 0, h - 1);
        // One extra column covers a visible range that begins inside a pixel. With z 0.5, left
        // 10.25 and a width of 100 points, x0 is 20 and up to 201 columns are taken, cut to what
        // is left of the canvas and to the texture limit.
        key.cols = std::min({clamp_u32(std::ceil((v.right - v.left) / z) + 1, 0, w), w - key.x0, max_side});
        key.rows = std::min({clamp_u32(std::ceil((v.bottom - v.top) / z) + 1, 0, h), h - key.y0, max_side});
        key.out_w = key.cols;
        key.out_h = key.rows;
        return key;
    }
    key.cols = w;
    key.rows = h;
    // When fitted, the whole canvas is resampled to the device pixels it covers: 640 * 0.5 * 2
    // gives 640 texels. Even a very thin picture keeps one texel per side.
    key.out_w = std::min(clamp_u32(round_half_away(w * z * p), 1, UINT32_MAX), max_side);
    key.out_h = std::min(clamp_u32(round_half_away(h * z * p), 1, UINT32_MAX), max_side);
    return key;
}

std::vector<std::uint8_t> sample_texels(const io::Picture& canvas, const TextureKey& key) {
    std::vector<std::uint8_t> out(std::size_t{key.out_w} * key.out_h * 4, 0);
    if (key.out_w == 0 || key.out_h == 0) return out;
    for (std::uint32_t r = 0; r < key.out_h; ++r) {
        // The product is formed in 64 bits so it cannot overflow, and since r stays below out_h
        // the result stays inside the key's rows. Four rows drawn into two texels pick rows 0 and
        // 2.
        const std::uint64_t y = key.y0 + std::uint64_t{r} * key.rows / key.out_h;
        for (std::uint32_t c = 0; c < key.out_w; ++c) {
            const std::uint64_t x = key.x0 + std::uint64_t{c} * key.cols / key.out_w;
            // Texels outside the canvas keep the zero fill and are therefore transparent.
            if (x >= canvas.width || y >= canvas.height) continue;
            const std::size_t from = static_cast<std::size_t>((y * canvas.width + x) * 4);
            const std::size_t to = (std::size_t{r} * key.out_w + c) * 4;
            std::copy_n(canvas.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                        out.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return out;
}

void gif_player(GifExportState& state, ui::Tick& frame, ui::Textures* textures,
                std::optional<ui::TextureId> checkerboard) {
    if (!state.preview) return;
    GifPreview& p = *state.preview;
    const double now = ImGui::GetTime();

    bool frame_changed = false;
    if (auto failed = advance_player(p, now, frame_changed)) return drop_preview(state, std::move(*failed));

    bool restart = false;
    const bool show_play = p.paused || p.ended;
    const std::string label = text::current_text(show_play ? DialogTextKind::Play : DialogTextKind::Pause);
    const std::string tip =
        hint_text(label, text::current_text(show_play ? DialogTextKind::HintPlay : DialogTextKind::HintPause), std::nullopt);
    if (icon_button(show_play ? Icon::Play : Icon::Pause, control_side, label, tip, false, true).clicked)
        restart = press_play_pause(p, now) || restart;
    ImGui::SameLine();
    const std::string restart_label = text::current_text(DialogTextKind::Restart);
    if (icon_button(Icon::SkipStart, control_side, restart_label,
                    hint_text(restart_label, text::current_text(DialogTextKind::HintRestart), std::nullopt), false, true)
            .clicked) {
        p.ended = false;
        p.paused = false;
        p.clock = PlayerClock{};
        restart = true;
    }
    ImGui::SameLine();
    ImGui::Checkbox("1:1", &p.one_to_one);

    if (restart) {
        if (auto failed = restart_player(p)) return drop_preview(state, std::move(*failed));
        frame_changed = true;
    }
    if (!p.texture) frame_changed = true;
    if (auto wait = player_repaint(p, now)) frame.repaint_after(*wait);

    const io::Picture& canvas = p.shown.canvas;
    const std::uint32_t w = canvas.width;
    const std::uint32_t h = canvas.height;
    // The small floor keeps player_zoom from dividing by a zero framebuffer scale.
    const double pixels_per_point = std::max(1e-6f, ImGui::GetIO().DisplayFramebufferScale.x);
    const double view_w = std::min(view_max_width, std::max(1.0, double{ImGui::GetContentRegionAvail().x}));
    const double z = player_zoom(p.one_to_one, view_w, w, h, pixels_per_point);
    // At least one point per side, because InvisibleButton does not accept a zero size and the
    // canvas is empty until the first frame arrives.
    const ImVec2 image_size(static_cast<float>(std::max(w * z, 1.0)), static_cast<float>(std::max(h * z, 1.0)));

    // From here to the two EndChild calls there must be no early return: ImGui needs each
    // BeginChild closed, whatever it returned.
    ImGui::BeginChild("gif-view", ImVec2(static_cast<float>(view_w), static_cast<float>(view_height)), false,
                      ImGuiWindowFlags_NoScrollbar);
    // Room for the scrollbars is added up to the view's limit, so a bar does not cover a small
    // image: with a 14-point bar, a 100-point image gets 114 points.
    const ImVec2 scroll_size(std::min(image_size.x + ImGui::GetStyle().ScrollbarSize, static_cast<float>(view_w)),
                             std::min(image_size.y + ImGui::GetStyle().ScrollbarSize, static_cast<float>(view_height)));
    ImGui::BeginChild("gif-scroll", p.one_to_one ? scroll_size : image_size, false,
                      ImGuiWindowFlags_HorizontalScrollbar);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float scroll_x = ImGui::GetScrollX();
    const float scroll_y = ImGui::GetScrollY();
    const ImVec2 visible_size = ImGui::GetContentRegionAvail();
    ImGui::InvisibleButton("gif-image", image_size, ImGuiButtonFlags_None);  // hover only
    ui::hover_tooltip(text::current_text(DialogTextKind::GifPreview));

    const VisibleRect visible{scroll_x, scroll_y, scroll_x + visible_size.x, scroll_y + visible_size.y};
    const std::uint32_t max_side = textures ? textures->max_side() : 16384;
    const TextureKey key = texture_region(p.one_to_one, visible, z, pixels_per_point, w, h, max_side);
    // Texels are made anew when the frame, the scroll position, the zoom mode or the size changed;
    // otherwise the texture from an earlier call is drawn again.
    if (textures && key.out_w > 0 && key.out_h > 0 &&
        (frame_changed || !p.texture_key || *p.texture_key != key || !p.texture)) {
        const std::vector<std::uint8_t> texels = sample_texels(canvas, key);
        if (!p.texture) p.texture = OwnedTexture(textures, textures->create(key.out_w, key.out_h, texels,
                                                                             preview_options, "gif-preview"));
        else textures->replace(p.texture.id(), key.out_w, key.out_h, texels, preview_options);
        p.texture_key = key;
    }
    if (p.texture && p.texture_key) {
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The quad is placed by the key the texture was made with, so in 1:1 mode the uploaded
        // part lands at its own place in the scrolled image.
        const ImVec2 min(origin.x + static_cast<float>(p.texture_key->x0 * z),
                         origin.y + static_cast<float>(p.texture_key->y0 * z));
        const ImVec2 max(min.x + static_cast<float>(p.texture_key->cols * z),
                         min.y + static_cast<float>(p.texture_key->rows * z));
        const ImVec2 clip_min = list->GetClipRectMin();
        const ImVec2 clip_max = list->GetClipRectMax();
        const ImVec2 cmin(std::max(min.x, clip_min.x), std::max(min.y, clip_min.y));
        const ImVec2 cmax(std::min(max.x, clip_max.x), std::min(max.y, clip_max.y));
        // The checkerboard goes first so that it shows through transparent texels. It is cut to
        // the clip rectangle, and its texture coordinates come from screen positions, one span per
        // 16 points, so the pattern stays still while the image scrolls.
        if (checkerboard && cmin.x < cmax.x && cmin.y < cmax.y)
            list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(checkerboard->value)), cmin,
                           cmax, ImVec2(cmin.x / 16, cmin.y / 16), ImVec2(cmax.x / 16, cmax.y / 16));
        list->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(p.texture.id().value)), min, max,
                       ImVec2(0, 0), ImVec2(1, 1));
    }
    ImGui::EndChild();
    ImGui::EndChild();
}

}  // namespace quillmere::app
