#pragma once
// Textures behind a small interface so that tests can count uploads and
// partial updates without OpenGL.
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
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
