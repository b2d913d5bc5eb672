/*
 * Stands in for the real texture manager: each overriding call that changes a texture appends a
 * Call to one list, in the order made, and no pixels are kept. Creation also hands out a new id,
 * which later calls carry so that a test can follow one texture.
 */
#pragma once
// A texture manager that keeps every call, for tests that look at what
// would have gone to the graphics card and where.
#include <cstdint>
#include <string>
#include <vector>

#include "quillmere_app/ui/texture.hpp"

namespace quillmere::app::testing {

class RecordingTextures final : public ui::Textures {
public:
    enum class Kind { Create, Update, Replace, Options, Destroy };
    struct Call {
        Kind kind = Kind::Create;
        ui::TextureId id;
        std::string name;
        std::uint32_t x = 0, y = 0, width = 0, height = 0;
        ui::TextureOptions options;
    };

    std::vector<Call> calls;
    // The limit max_side reports; a test can lower it to see how large pictures are handled.
    std::uint32_t side = 16384;

    ui::TextureId create(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                         ui::TextureOptions options = {}, std::string_view name = {}) override {
        // Checked before anything is recorded, so a call with the wrong amount of pixels throws
        // and leaves neither an entry nor a used id.
        check(width, height, rgba);
        // Counted up before use, so the first id is 1 and 0 stays free.
        const ui::TextureId id{++next_};
        calls.push_back({Kind::Create, id, std::string(name), 0, 0, width, height, options});
        return id;
    }
    void update(ui::TextureId id, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height,
                std::span<const std::uint8_t> rgba) override {
        check(width, height, rgba);
        calls.push_back({Kind::Update, id, {}, x, y, width, height, {}});
    }
    void replace(ui::TextureId id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                 ui::TextureOptions options) override {
        check(width, height, rgba);
        calls.push_back({Kind::Replace, id, {}, 0, 0, width, height, options});
    }
    void set_options(ui::TextureId id, ui::TextureOptions options) override {
        calls.push_back({Kind::Options, id, {}, 0, 0, 0, 0, options});
    }
    void destroy(ui::TextureId id) override { calls.push_back({Kind::Destroy, id, {}, 0, 0, 0, 0, {}}); }
    std::uint32_t max_side() const override { return side; }

    // Copies, in call order; they stay valid when later calls make the list grow.
    std::vector<Call> of(Kind kind) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

private:
    static void check(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
        // Four bytes a pixel, so 2 by 3 needs 24. Widening the first factor keeps the product from
        // wrapping at 32 bits.
        if (rgba.size() != std::size_t{width} * height * 4) throw std::logic_error("pixels do not fit the size");
    }
    std::uint32_t next_ = 0;
};

}  // namespace quillmere::app::testing
