#pragma once
// The GIF tab's player: the prepared file decoded back from its own bytes
// on a worker, the newest decoded frame that is due drawn over the
// checkerboard in a view of at most 320 x 200 points.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/texture.hpp"
#include "quillmere_app/dialogs/gif_export/codec.hpp"
#include "quillmere_app/dialogs/gif_preview/feed.hpp"
#include "quillmere_io/picture.hpp"

namespace quillmere::app {

// A texture freed with its holder.
class OwnedTexture {
public:
    OwnedTexture() = default;
    OwnedTexture(ui::Textures* owner, ui::TextureId id) : owner_(owner), id_(id) {}
    OwnedTexture(OwnedTexture&& other) noexcept { *this = std::move(other); }
    OwnedTexture& operator=(OwnedTexture&& other) noexcept {
        if (this != &other) {
            reset();
            owner_ = other.owner_;
            id_ = other.id_;
            other.owner_ = nullptr;
        }
        return *this;
    }
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;
    ~OwnedTexture() { reset(); }

    void reset() {
        if (owner_) owner_->destroy(id_);
        owner_ = nullptr;
    }
    explicit operator bool() const { return owner_ != nullptr; }
    ui::TextureId id() const { return id_; }

private:
    ui::Textures* owner_ = nullptr;
    ui::TextureId id_;
};

// Start while the frame on show has not begun counting; else when the next is due.
struct PlayerClock {
    std::optional<double> due;  // seconds of the toolkit's input clock
};

struct TextureKey {
    std::uint32_t x0 = 0, y0 = 0, cols = 0, rows = 0, out_w = 0, out_h = 0;
    friend bool operator==(const TextureKey&, const TextureKey&) = default;
};

struct GifPreview {
    PlayerClock clock;
    OwnedTexture texture;  // "gif-preview"
    GifFrameFeed feed;  // decodes ahead of the player
    FeedFrame shown;    // empty until the feed's first frame is taken
    double paused_at = 0;
    std::optional<TextureKey> texture_key;
    bool paused = false;
    bool one_to_one = false;
    bool ended = false;
    bool awaiting_first = true;  // the frame on show is not yet this playing's first
    io::SharedBytes bytes;  // the prepared file
    bool timing_adjusted = false;
};

// A new player whose feed goes on from the decoder's first frame; the
// system's error text when its worker cannot be started.
std::expected<GifPreview, std::string> new_gif_preview(GifDecoderBox decoder, io::SharedBytes bytes,
                                                       bool timing_adjusted);

// Called first in each frame: shows the newest decoded frame that is due; the
// animation keeps its time when decoding falls behind. The error text when a
// frame cannot be decoded (the preview is then to be dropped).
std::optional<std::string> advance_player(GifPreview& preview, double now, bool& frame_changed);
// The Play/Pause button; true when a restart is wanted.
bool press_play_pause(GifPreview& preview, double now);
// Starts a new feed on the bytes; the frame on show stays until its first frame is decoded.
std::optional<std::string> restart_player(GifPreview& preview);
// The seconds until a repaint is wanted; none for a paused or ended player.
std::optional<double> player_repaint(GifPreview& preview, double now);

// Points per GIF pixel in a view of view_w x 200 points at p pixels per point.
double player_zoom(bool one_to_one, double view_w, std::uint32_t w, std::uint32_t h, double pixels_per_point);
struct VisibleRect {
    double left = 0, top = 0, right = 0, bottom = 0;
};
TextureKey texture_region(bool one_to_one, const VisibleRect& visible, double zoom, double pixels_per_point,
                          std::uint32_t w, std::uint32_t h, std::uint32_t max_side);
// Nearest-neighbour texels of the key's part of an RGBA canvas.
std::vector<std::uint8_t> sample_texels(const io::Picture& canvas, const TextureKey& key);

struct GifExportState;
// Draws the player; a decoding failure moves its text into the state's
// message and drops the preview.
void gif_player(GifExportState& state, ui::Tick& frame, ui::Textures* textures,
                std::optional<ui::TextureId> checkerboard);

}  // namespace quillmere::app
