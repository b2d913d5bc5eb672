#pragma once
// Textures behind a small interface so that tests can count uploads and
// partial updates without OpenGL.
#include <cstdint>
#include <span>

namespace quillmere::app::ui {

struct TextureId {
    std::uint32_t value = 0;  // 0: none
    friend bool operator==(const TextureId&, const TextureId&) = default;
};

class Textures {
public:
    virtual ~Textures() = default;
    // RGBA, 4 bytes a pixel, rows top to bottom.
    virtual TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) = 0;
    virtual void update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                        std::span<const std::uint8_t> rgba) = 0;
    virtual void destroy(TextureId id) = 0;
};

class GlTextures final : public Textures {
public:
    TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) override;
    void update(TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> rgba) override;
    void destroy(TextureId id) override;
};

// Counts what would have gone to the graphics card.
class CountingTextures final : public Textures {
public:
    std::uint32_t created = 0;
    std::uint32_t updates = 0;
    std::uint64_t pixels_updated = 0;
    std::uint32_t destroyed = 0;

    TextureId create(std::uint32_t, std::uint32_t, std::span<const std::uint8_t>) override {
        return TextureId{++created};
    }
    void update(TextureId, std::uint32_t, std::uint32_t, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t>) override {
        ++updates;
        pixels_updated += std::uint64_t{width} * height;
    }
    void destroy(TextureId) override { ++destroyed; }
};

}  // namespace quillmere::app::ui
