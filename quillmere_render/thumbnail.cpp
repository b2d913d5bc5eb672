/*
 * Shrinks a frame by rendering it at full size in strips of whole cell rows and averaging the
 * pixels that fall into each thumbnail pixel. The target size is settled first, then every strip
 * is added to one shared set of 64-bit sums, and the division happens once, after the last strip.
 * Memory therefore depends on the thumbnail and one strip, not on the full picture. A strip that
 * fails to render ends the work with its error, and no partial picture is returned.
 */
#include "quillmere_render/thumbnail.hpp"

#include <algorithm>
#include <vector>

#include "quillmere_text/failure.hpp"

namespace quillmere::render {

namespace {

// Full-size pixels rendered at a time: a strip of whole cell rows.
constexpr std::uint64_t strip_pixels = std::uint64_t{1} << 22;

// Sums of the full-size pixels each thumbnail pixel covers, colours weighted
// by their alpha so that transparent pixels add no colour.
struct AreaSums {
    std::uint32_t width = 0;
    // One source pixel adds at most 255 * 255 = 65025 to a colour sum, so 64 bits leave ample room
    // for large areas.
    std::vector<std::uint64_t> sums;  // red, green, blue (each x alpha), alpha
    // Counts every covered pixel, transparent ones included, because the mean alpha is taken over
    // the whole area.
    std::vector<std::uint32_t> count;
};

// Adds a strip of the full render whose top row is full-size row `top`.
void add_strip(AreaSums& a, const Picture& strip, std::uint64_t top, const ThumbnailSize& size,
               std::uint64_t full_width, std::uint64_t full_height) {
    // The mapping of columns is the same for every row, so it is worked out once per strip. Six
    // source columns into four go to 0, 0, 1, 2, 2, 3. The strip must span the full width; x then
    // stays below full_width and the result below size.width.
    std::vector<std::uint32_t> column(strip.width);
    for (std::uint32_t x = 0; x < strip.width; ++x)
        column[x] = static_cast<std::uint32_t>(std::uint64_t{x} * size.width / full_width);
    for (std::uint32_t y = 0; y < strip.height; ++y) {
        // Uses the row within the whole picture, not within the strip, so a thumbnail row that
        // straddles two strips collects its pixels from both.
        const std::uint64_t row = (top + y) * size.height / full_height;
        const std::uint8_t* in = &strip.pixels[std::size_t{y} * strip.width * 4];
        for (std::uint32_t x = 0; x < strip.width; ++x, in += 4) {
            const std::size_t at = static_cast<std::size_t>(row * a.width + column[x]);
            std::uint64_t* sum = &a.sums[at * 4];
            sum[0] += std::uint64_t{in[0]} * in[3];
            sum[1] += std::uint64_t{in[1]} * in[3];
            sum[2] += std::uint64_t{in[2]} * in[3];
            sum[3] += in[3];
            ++a.count[at];
        }
    }
}

// Divides rounding halves up: 255 over 2 gives (255 + 1) / 2 = 128. The total must not be zero,
// and the sum must be at most 255 times the total for the result to fit in a byte.
std::uint8_t rounded_ratio(std::uint64_t sum, std::uint64_t total) {
    return static_cast<std::uint8_t>((sum + total / 2) / total);
}

}  // namespace

ThumbnailSize thumbnail_size(std::uint64_t full_width, std::uint64_t full_height, std::uint32_t max_width,
                             std::uint32_t max_height) {
    if (full_width <= max_width && full_height <= max_height) {
        return ThumbnailSize{static_cast<std::uint32_t>(full_width), static_cast<std::uint32_t>(full_height)};
    }
    // Compares max_width / full_width with max_height / full_height by cross-multiplying, which
    // avoids fractions; the smaller ratio is the side that binds. For 640 x 100 in 320 x 200,
    // 32000 < 128000, so the width binds and the height is 50. Equal ratios take the branch below
    // and fill both sides.
    if (std::uint64_t{max_width} * full_height < std::uint64_t{max_height} * full_width) {
        const std::uint64_t height = std::max<std::uint64_t>(std::uint64_t{max_width} * full_height / full_width, 1);
        return ThumbnailSize{max_width, static_cast<std::uint32_t>(height)};
    }
    const std::uint64_t width = std::max<std::uint64_t>(std::uint64_t{max_height} * full_width / full_height, 1);
    return ThumbnailSize{static_cast<std::uint32_t>(width), max_height};
}

RenderResult<Picture> render_thumbnail(const core::Document& document, std::uint64_t frame,
                                       std::uint32_t max_width, std::uint32_t max_height) {
    if (frame >= document.frames.size()) return std::unexpected(RenderError::NoSuchFrame);
    if (max_width == 0 || max_height == 0) return std::unexpected(RenderError::Empty);
    // A missing font goes to text::fail instead of being returned as a RenderError, and is caught
    // before the font is dereferenced below.
    if (!document.font) text::fail("document without a font");
    const bool square = document_square(document);
    const CellBox box = cell_box(*document.font, square);
    const std::uint64_t full_width = std::uint64_t{box.width} * document.width;
    const std::uint64_t full_height = std::uint64_t{box.height} * document.height;
    // Both sizes serve as divisors further down, so an empty document has to leave here.
    if (full_width == 0 || full_height == 0) return std::unexpected(RenderError::Empty);
    const ThumbnailSize size = thumbnail_size(full_width, full_height, max_width, max_height);
    // The limit applies to the thumbnail alone; the full picture may be larger because it is
    // rendered in strips.
    if (std::uint64_t{size.width} * size.height > max_render_pixels) return std::unexpected(RenderError::TooLarge);
    // Each thumbnail pixel is the mean of the full-size pixels it covers, so
    // that shade glyphs come out as the mix they look like from afar.
    AreaSums area;
    area.width = size.width;
    area.sums.assign(std::size_t{size.width} * size.height * 4, 0);
    area.count.assign(std::size_t{size.width} * size.height, 0);
    // With rows of 6400 pixels and cells 16 high, a cell row holds 102400 pixels and a strip takes
    // 40 rows. The minimum of 1 matters for very wide documents, where a step of 0 would keep the
    // loop from ever advancing.
    const std::uint64_t rows_per_strip = std::max<std::uint64_t>(1, strip_pixels / (full_width * box.height));
    for (std::uint64_t row = 0; row < document.height; row += rows_per_strip) {
        const std::uint64_t rows = std::min<std::uint64_t>(rows_per_strip, document.height - row);
        const RenderResult<Picture> strip =
            render_frame(document, frame,
                         core::ComposeRect{0, static_cast<std::uint32_t>(row), document.width,
                                           static_cast<std::uint32_t>(rows)},
                         RenderOptions{1, square});
        if (!strip) return std::unexpected(strip.error());
        // Strips are counted in cell rows, the sums in pixel rows, hence the multiplication by the
        // cell height.
        add_strip(area, *strip, row * box.height, size, full_width, full_height);
    }
    RenderResult<Picture> picture = blank_picture(size.width, size.height);
    if (!picture) return picture;
    std::uint8_t* out = picture->pixels.data();
    for (std::size_t i = 0; i < area.count.size(); ++i, out += 4) {
        const std::uint64_t* sum = &area.sums[i * 4];
        // An area with no alpha has no colour to divide out; skipping it avoids a division by zero
        // and leaves the pixel as blank_picture made it.
        if (area.count[i] == 0 || sum[3] == 0) continue;
        out[0] = rounded_ratio(sum[0], sum[3]);
        out[1] = rounded_ratio(sum[1], sum[3]);
        out[2] = rounded_ratio(sum[2], sum[3]);
        // Colours are divided by the summed alpha, but alpha by the number of pixels, so
        // transparent parts thin the result without darkening it.
        out[3] = rounded_ratio(sum[3], area.count[i]);
    }
    return picture;
}

}  // namespace quillmere::render
