/*
 * Turns selected shades into drawing cells in two passes. The first marks which colour-table
 * indices the shades use and gives each a palette id, reusing the id of an equal palette colour or
 * numbering a new one after the palette's end. The second looks up every shade in that finished
 * mapping and builds one grid per selection. The mapping has to be complete before any cell is
 * made, because the pieces on the pool read it concurrently and none of them changes it.
 */
#include "quillmere_convert/output.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "quillmere_core/numbers.hpp"

namespace quillmere::convert {
namespace {

// Packs the channels into separate bytes, so two colours share a value only when their RGB is
// equal: red 1, green 2, blue 3 gives 0x010203.
std::uint32_t rgb_value(const core::Rgb& c) {
    return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

// Cells a piece of the output works on over a pool.
constexpr std::size_t kOutputGrain = 4096;

void mark_used(std::span<const Shade> shades, std::span<std::uint8_t> used) {
    const std::size_t table = used.size();
    for (const Shade& s : shades) {
        // A background index outside the table drops the ink as well, matching output_cell, which
        // makes such a shade an empty cell.
        if (s.kind == ShadeKind::nothing || s.background >= table) continue;
        used[s.background] = 1;
        if (s.kind == ShadeKind::glyph && s.ink < table) used[s.ink] = 1;
    }
}

// The shades of a selection that stand for its cells.
std::span<const Shade> cell_shades(const FrameShades& selection) {
    // Widened before multiplying so that a large grid does not wrap at 32 bits. A 3 by 2 selection
    // holding 8 shades yields the first 6; one holding 4 yields those 4.
    const std::uint64_t cells = std::uint64_t{selection.columns} * selection.rows;
    return std::span(selection.shades).first(std::min<std::uint64_t>(cells, selection.shades.size()));
}

// Marks the table indices the cells show; over the pool, each piece marks
// its own and the marks are merged.
std::vector<std::uint8_t> used_colours(std::span<const FrameShades> selections, std::size_t table,
                                       core::WorkerPool* pool) {
    std::vector<std::uint8_t> used(table, 0);
    for (const FrameShades& selection : selections) {
        const std::span<const Shade> shades = cell_shades(selection);
        if (!pool || pool->size() < 2 || shades.size() <= kOutputGrain) {
            mark_used(shades, used);
            continue;
        }
        // One row of table-many marks per piece, rounded up: 10000 shades make 3 pieces, so a
        // 16-colour table needs 48 bytes. Separate rows let the pieces write without locking.
        std::vector<std::uint8_t> marks((shades.size() + kOutputGrain - 1) / kOutputGrain * table, 0);
        pool->run(shades.size(), kOutputGrain, [&](std::size_t from, std::size_t to) {
            // The row is found from the piece's start, which relies on pieces starting at
            // multiples of the grain: 4096 selects row 1.
            mark_used(shades.subspan(from, to - from), std::span(marks).subspan(from / kOutputGrain * table, table));
        });
        // With an empty table marks is empty too, so the modulo by zero is never reached.
        for (std::size_t i = 0; i < marks.size(); ++i) used[i % table] |= marks[i];
    }
    return used;
}

// Empty both for an index past the table and for a colour that was not marked as used.
std::optional<core::ColorId> mapped(const ColourMapping& mapping, std::uint16_t index) {
    return index < mapping.size() ? mapping[index] : std::nullopt;
}

core::Cell output_cell(const Shade& shade, const ColourMapping& mapping) {
    if (shade.kind == ShadeKind::nothing) return {};
    const std::optional<core::ColorId> background = mapped(mapping, shade.background);
    if (!background) return {};
    if (shade.kind == ShadeKind::background) return {std::nullopt, background};
    const std::optional<core::ColorId> ink = mapped(mapping, shade.ink);
    if (!ink) return {};
    return {core::CellGlyph{shade.glyph, *ink}, background};
}

}  // namespace

std::expected<core::ColorId, core::DocumentError> appended_colour_id(std::uint64_t palette_length,
                                                                     std::uint64_t appended) {
    // Saturating, so that a huge sum cannot wrap round to a small id that would pass the check
    // below.
    const std::uint64_t id = core::saturating_add(palette_length, appended);
    if (id >= max_palette_length) {
        // The error carries a ColorId, so a wider id is clamped to the type's maximum instead of
        // being truncated to an unrelated one.
        const auto shown = static_cast<core::ColorId>(std::min<std::uint64_t>(id, std::numeric_limits<core::ColorId>::max()));
        return std::unexpected(core::DocumentError::unknown_color(shown));
    }
    return static_cast<core::ColorId>(id);
}

std::expected<ResultColours, core::DocumentError> map_result_colours(std::span<const FrameShades> selections,
                                                                     std::span<const core::Rgb> colours,
                                                                     std::span<const core::Rgb> palette,
                                                                     core::WorkerPool* pool) {
    const std::vector<std::uint8_t> used = used_colours(selections, colours.size(), pool);
    // Palette entries past the last id a cell can hold cannot be named.
    const std::uint64_t named = std::min<std::uint64_t>(palette.size(), max_palette_length);
    std::unordered_map<std::uint32_t, core::ColorId> first_id;
    // try_emplace keeps the earliest id of a repeated colour: in a palette of red, blue, red, red
    // maps to 0.
    for (std::uint64_t id = 0; id < named; ++id) first_id.try_emplace(rgb_value(palette[id]), static_cast<core::ColorId>(id));

    ResultColours result;
    result.mapping.assign(colours.size(), std::nullopt);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        if (used[i] == 0) continue;
        const std::uint32_t value = rgb_value(colours[i]);
        if (const auto found = first_id.find(value); found != first_id.end()) {
            result.mapping[i] = found->second;
            continue;
        }
        // Counts from the full palette length, so new_colours[k] has id palette.size() + k: with
        // 10 palette colours and 2 already appended, the next is 12.
        const auto id = appended_colour_id(palette.size(), result.new_colours.size());
        if (!id) return std::unexpected(id.error());
        result.mapping[i] = *id;
        // Registered so that a later table entry of the same RGB reuses this id and the colour is
        // appended once.
        first_id.emplace(value, *id);
        result.new_colours.push_back(colours[i]);
    }
    return result;
}

std::expected<ConvertedOutput, core::DocumentError> output_grid(std::span<const FrameShades> selections,
                                                                std::span<const core::Rgb> colours,
                                                                std::span<const core::Rgb> palette,
                                                                core::WorkerPool* pool) {
    auto mapped_colours = map_result_colours(selections, colours, palette, pool);
    if (!mapped_colours) return std::unexpected(mapped_colours.error());
    const ColourMapping& mapping = mapped_colours->mapping;
    ConvertedOutput output;
    // Moves only the colour list; mapping still refers into mapped_colours, which must outlive the
    // loop.
    output.new_colours = std::move(mapped_colours->new_colours);
    output.grids.reserve(selections.size());
    for (const FrameShades& selection : selections) {
        const std::uint64_t count = std::uint64_t{selection.columns} * selection.rows;
        const std::span<const Shade> shades = cell_shades(selection);
        // Sized for the whole grid, so when there are fewer shades than cells the remainder stay
        // default, empty cells.
        std::vector<core::Cell> cells(count);
        // Each piece's filled cells counted apart, then added up.
        std::vector<std::uint64_t> filled((shades.size() + kOutputGrain - 1) / kOutputGrain, 0);
        core::parallel_for(pool && pool->size() > 1 ? pool : nullptr, shades.size(), kOutputGrain,
                           [&](std::size_t from, std::size_t to) {
            std::uint64_t n = 0;
            for (std::size_t i = from; i < to; ++i) {
                cells[i] = output_cell(shades[i], mapping);
                if (cells[i].is_filled()) ++n;
            }
            filled[from / kOutputGrain] = n;
        });
        std::uint64_t total = 0;
        for (const std::uint64_t n : filled) total += n;
        output.grids.push_back(core::grid_from_counted_cells(selection.columns, selection.rows, std::move(cells), total));
    }
    return output;
}

// Runs the same mapping as output_grid without building cells, so both report the same colours in
// the same order and fail alike.
std::expected<std::vector<core::Rgb>, core::DocumentError> write_output(std::span<const FrameShades> selections,
                                                                        std::span<const core::Rgb> colours,
                                                                        std::span<const core::Rgb> palette) {
    auto mapped_colours = map_result_colours(selections, colours, palette, nullptr);
    if (!mapped_colours) return std::unexpected(mapped_colours.error());
    return std::move(mapped_colours->new_colours);
}

}  // namespace quillmere::convert
