#pragma once
// Textures behind a small interface so that tests can count uploads and
// partial updates without OpenGL.
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quillmere::app::ui {

struct TextureId {
    std::uint32_t value = 0;  // 0: none
    friend bool operator==(const TextureId&, const TextureId&) = default;
};

// How a texture is sampled, as four bytes: magnification and minification
// filter (0 nearest, 1 linear), wrap (0 clamp to the edge, 1 repeat) and
// mipmaps (0 nearest, 1 linear, 2 none).
struct TextureOptions {
    std::uint8_t magnification = 0;
    std::uint8_t minification = 0;
    std::uint8_t wrap = 0;
    std::uint8_t mipmap = 2;
    friend bool operator==(const TextureOptions&, const TextureOptions&) = default;
};

struct LevelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const LevelSize&, const LevelSize&) = default;
};

// One level of a texture's image, for uploads that bring their own
// smaller levels.
struct TextureLevel {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::span<const std::uint8_t> rgba;
};

class Textures {
public:
    virtual ~Textures() = default;
    // RGBA, 4 bytes a pixel, rows top to bottom. The name says what the
    // texture holds ("canvas", "glyphs"); the graphics card does not see it.
    virtual TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                             TextureOptions options = {}, std::string_view name = {}) = 0;
    // A rectangle of the texture, in place.
    virtual void update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) = 0;
    // The whole image, which may change size.
    virtual void replace(TextureId id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                         TextureOptions options) = 0;
    // Samples the texture another way; its pixels stay as they are.
    virtual void set_options(TextureId id, TextureOptions options) = 0;
    // The whole image and its smaller levels down to one texel, each half
    // the one before, so that the driver need not make them. They are kept
    // whatever the options: sampling through them later costs nothing, and
    // updates then go through update_levels.
    virtual void replace_levels(TextureId id, std::span<const TextureLevel> levels, TextureOptions options) {
        replace(id, levels.front().width, levels.front().height, levels.front().rgba, options);
    }
    // A texture made with its image and smaller levels, as replace_levels
    // gives them.
    virtual TextureId create_with_levels(std::span<const TextureLevel> levels, TextureOptions options,
                                         std::string_view name = {}) {
        return create(levels.front().width, levels.front().height, levels.front().rgba, options, name);
    }
    // A rectangle of the first level at (x, y) and the same rectangle of
    // each further level k at (x >> k, y >> k), made by the caller; levels
    // past the last given stay as they are.
    virtual void update_levels(TextureId id, std::uint32_t x, std::uint32_t y, std::span<const TextureLevel> levels) {
        update(id, x, y, levels.front().width, levels.front().height, levels.front().rgba);
    }
    // A texture with room for levels of these sizes, each half the one
    // before, their pixels not yet given: update_level writes them. Like
    // replace_levels, it keeps its levels whatever the options.
    virtual TextureId create_levels(std::span<const LevelSize> sizes, TextureOptions options,
                                    std::string_view name = {}) {
        const std::vector<std::uint8_t> none(std::size_t{sizes.front().width} * sizes.front().height * 4);
        return create(sizes.front().width, sizes.front().height, none, options, name);
    }
    // A rectangle of one level, in place.
    virtual void update_level(TextureId id, std::uint32_t level, std::uint32_t x, std::uint32_t y,
                              std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
        if (level == 0) update(id, x, y, width, height, rgba);
    }
    virtual void destroy(TextureId id) = 0;
    // The largest side a texture may have.
    virtual std::uint32_t max_side() const = 0;
    // True when the driver keeps textures in this process's own memory, as
    // software OpenGL does.
    virtual bool textures_in_memory() const { return false; }
    // The frame built since the last call has been drawn.
    virtual void frame_rendered() {}
};

class GlTextures final : public Textures {
public:
    TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                     TextureOptions options = {}, std::string_view name = {}) override;
    void update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> rgba) override;
    void replace(TextureId id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                 TextureOptions options) override;
    void set_options(TextureId id, TextureOptions options) override;
    void replace_levels(TextureId id, std::span<const TextureLevel> levels, TextureOptions options) override;
    TextureId create_with_levels(std::span<const TextureLevel> levels, TextureOptions options,
                                 std::string_view name = {}) override;
    void update_levels(TextureId id, std::uint32_t x, std::uint32_t y, std::span<const TextureLevel> levels) override;
    TextureId create_levels(std::span<const LevelSize> sizes, TextureOptions options,
                            std::string_view name = {}) override;
    void update_level(TextureId id, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> rgba) override;
    void destroy(TextureId id) override;
    std::uint32_t max_side() const override;
    bool textures_in_memory() const override;

private:
    std::unordered_set<std::uint32_t> own_levels_;  // textures whose levels came with their image
};

// A frame's draw list names its textures and is drawn only after the whole
// frame was built: a texture let go while the frame is built (a window that
// closes after it drew its picture) may still be drawn by it. Those are
// deleted once the frame has been rendered; the name is not reused before.
template <class Owner>
class DeferredTextures final : public Textures {
public:
    template <class... Args>
    explicit DeferredTextures(Args&&... args) : owner_(std::forward<Args>(args)...) {}
    ~DeferredTextures() override { frame_rendered(); }
    DeferredTextures(const DeferredTextures&) = delete;
    DeferredTextures& operator=(const DeferredTextures&) = delete;

    TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                     TextureOptions options = {}, std::string_view name = {}) override {
        return owner_.create(width, height, rgba, options, name);
    }
    void update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> rgba) override {
        owner_.update(id, x, y, width, height, rgba);
    }
    void replace(TextureId id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                 TextureOptions options) override {
        owner_.replace(id, width, height, rgba, options);
    }
    void set_options(TextureId id, TextureOptions options) override { owner_.set_options(id, options); }
    void replace_levels(TextureId id, std::span<const TextureLevel> levels, TextureOptions options) override {
        owner_.replace_levels(id, levels, options);
    }
    TextureId create_with_levels(std::span<const TextureLevel> levels, TextureOptions options,
                                 std::string_view name = {}) override {
        return owner_.create_with_levels(levels, options, name);
    }
    void update_levels(TextureId id, std::uint32_t x, std::uint32_t y, std::span<const TextureLevel> levels) override {
        owner_.update_levels(id, x, y, levels);
    }
    TextureId create_levels(std::span<const LevelSize> sizes, TextureOptions options,
                            std::string_view name = {}) override {
        return owner_.create_levels(sizes, options, name);
    }
    void update_level(TextureId id, std::uint32_t level, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                      std::uint32_t height, std::span<const std::uint8_t> rgba) override {
        owner_.update_level(id, level, x, y, width, height, rgba);
    }
    void destroy(TextureId id) override {
        if (id.value) let_go_.push_back(id);
    }
    std::uint32_t max_side() const override { return owner_.max_side(); }
    bool textures_in_memory() const override { return owner_.textures_in_memory(); }
    // Deletes what the frame let go, right after it was drawn: a large
    // picture's memory does not wait for the next frame.
    void frame_rendered() override {
        for (const TextureId id : std::exchange(let_go_, {})) owner_.destroy(id);
        owner_.frame_rendered();
    }

    Owner& owner() { return owner_; }
    const Owner& owner() const { return owner_; }

private:
    Owner owner_;
    std::vector<TextureId> let_go_;
};

// Counts what would have gone to the graphics card.
class CountingTextures final : public Textures {
public:
    std::uint32_t created = 0;
    std::uint32_t updates = 0;
    std::uint64_t pixels_updated = 0;
    std::uint32_t destroyed = 0;
    std::uint32_t replaced = 0;
    std::uint32_t resampled = 0;
    std::uint32_t side = 16384;

    TextureId create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>, TextureOptions = {},
                     std::string_view = {}) override {
        return TextureId{++created};
    }
    void update(TextureId, std::uint32_t, std::uint32_t, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t>) override {
        ++updates;
        pixels_updated += std::uint64_t{width} * height;
    }
    void replace(TextureId, std::uint32_t, std::uint32_t, std::span<const std::uint8_t>, TextureOptions) override {
        ++replaced;
    }
    void set_options(TextureId, TextureOptions) override { ++resampled; }
    void destroy(TextureId) override { ++destroyed; }
    std::uint32_t max_side() const override { return side; }
};

}  // namespace quillmere::app::ui
