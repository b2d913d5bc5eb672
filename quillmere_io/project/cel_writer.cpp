// The cel records written: every row's tokens put together from short
// tables, the rows formatted over the pool into the same bytes.
#include "quillmere_io/project/cel_records.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <span>

#include "quillmere_core/large_pages.hpp"

namespace quillmere::io {
namespace {

// Two ten-digit numbers, a third and two colons.
constexpr std::size_t max_cell_token = 32;

char* put_number(char* p, std::uint32_t value) {
    if (value < 10) {
        *p = static_cast<char>('0' + value);
        return p + 1;
    }
    return std::to_chars(p, p + 10, value).ptr;
}

char* put_cell_token(char* p, const core::Cell& cell) {
    const auto glyph = cell.glyph();
    const auto background = cell.background();
    if (!glyph && !background) {
        *p = '.';
        return p + 1;
    }
    if (glyph) {
        p = put_number(p, glyph->id);
        *p++ = ':';
        p = put_number(p, glyph->color);
        *p++ = ':';
    } else {
        std::memcpy(p, "-:-:", 4);
        p += 4;
    }
    if (background) return put_number(p, *background);
    *p = '-';
    return p + 1;
}

std::size_t digit_count(std::uint32_t value) {
    std::size_t n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

std::size_t cell_token_length(const core::Cell& cell) {
    const auto glyph = cell.glyph();
    const auto background = cell.background();
    if (!glyph && !background) return 1;
    const std::size_t front = glyph ? digit_count(glyph->id) + digit_count(glyph->color) + 2 : 4;
    return front + (background ? digit_count(*background) : 1);
}

// A piece of the cel records: a "cel" or "same" line, or one row of cells
// written as "  ", the tokens apart by one blank, and the line feed.
struct Piece {
    std::string line;
    const core::Cell* row = nullptr;
    std::size_t at = 0;  // the piece's length, then where it starts
};

// Numbers below 1000 as their digits and length, and "-" after them: most
// tokens are put together from three entries with no branch on their form.
struct ShortNumber {
    char text[4] = {};
    std::uint32_t length = 0;
};
constexpr std::uint32_t dash_entry = 1000;

const std::array<ShortNumber, dash_entry + 1>& short_numbers() {
    static const std::array<ShortNumber, dash_entry + 1> table = [] {
        std::array<ShortNumber, dash_entry + 1> t{};
        for (std::uint32_t v = 0; v < dash_entry; ++v) {
            t[v].length = static_cast<std::uint32_t>(std::to_chars(t[v].text, t[v].text + 3, v).ptr - t[v].text);
        }
        t[dash_entry] = ShortNumber{{'-'}, 1};
        return t;
    }();
    return table;
}

// A token's three entries, "-" for an absent part, picked with masks: a
// branch on the kind of cell would be mispredicted half the time. False
// when a number has four digits or more.
struct ShortToken {
    std::uint32_t glyph = 0;
    std::uint32_t color = 0;
    std::uint32_t back = 0;
    std::uint32_t empty = 0;  // all ones for "."
};

bool short_token(const core::Cell& cell, ShortToken& t) {
    const core::Cell::Parts parts = cell.parts();
    const std::uint32_t g = 0u - static_cast<std::uint32_t>(parts.has_glyph);
    const std::uint32_t b = 0u - static_cast<std::uint32_t>(parts.has_background);
    const std::uint32_t id = parts.glyph.id & g;
    const std::uint32_t color = parts.glyph.color & g;
    const std::uint32_t back = parts.background & b;
    t.glyph = id | (dash_entry & ~g);
    t.color = color | (dash_entry & ~g);
    t.back = back | (dash_entry & ~b);
    t.empty = ~(g | b);
    return (id < dash_entry) & (color < dash_entry) & (back < dash_entry);
}

// The token's length: one for ".".
std::size_t short_length(const ShortToken& t) {
    const auto& numbers = short_numbers();
    const std::uint32_t full = numbers[t.glyph].length + numbers[t.color].length + numbers[t.back].length + 2;
    return full ^ ((full ^ 1) & t.empty);
}

std::size_t row_length(const core::Cell* row, std::uint32_t width) {
    std::size_t n = 2 + width;  // the indent, the blanks and the line feed
    for (std::uint32_t x = 0; x < width; ++x) {
        ShortToken t;
        n += short_token(row[x], t) ? short_length(t) : cell_token_length(row[x]);
    }
    return n;
}

// Each entry is copied as four bytes and "." is made over "-:-:-", so a
// token may write up to seven bytes past its end; the four tokens after it
// and their blanks are at least eight bytes, written again after it, and
// the last four tokens of the row go the exact way.
char* put_row(char* p, const core::Cell* row, std::uint32_t width) {
    constexpr std::uint32_t exact_tail = 4;
    const auto& numbers = short_numbers();
    *p++ = ' ';
    *p++ = ' ';
    const std::uint32_t quick_end = width > exact_tail ? width - exact_tail : 0;
    for (std::uint32_t x = 0; x < width; ++x) {
        if (x > 0) *p++ = ' ';
        ShortToken t;
        if (x >= quick_end || !short_token(row[x], t)) {
            p = put_cell_token(p, row[x]);
            continue;
        }
        char* q = p;
        std::memcpy(q, numbers[t.glyph].text, 4);
        q += numbers[t.glyph].length;
        *q++ = ':';
        std::memcpy(q, numbers[t.color].text, 4);
        q += numbers[t.color].length;
        *q++ = ':';
        std::memcpy(q, numbers[t.back].text, 4);
        const auto first = static_cast<std::uint8_t>(p[0]);
        p[0] = static_cast<char>(first ^ ((first ^ '.') & t.empty));
        p += short_length(t);
    }
    *p++ = '\n';
    return p;
}

std::string slot_line(std::string_view word, std::uint64_t layer, std::uint64_t frame) {
    std::string line(word);
    append_number(line, layer);
    line += ' ';
    append_number(line, frame);
    line += '\n';
    return line;
}

}  // namespace

void append_cell_token(std::string& out, const core::Cell& cell) {
    char token[max_cell_token];
    out.append(token, put_cell_token(token, cell));
}

void write_cel_records(std::string& out, const core::Document& document, core::WorkerPool* pool) {
    const std::uint64_t layers = document.layers.size();
    const std::uint64_t frames = document.frames.size();
    const std::uint32_t width = document.width;
    const auto slot_of = [&](std::uint64_t layer, std::uint64_t frame) -> std::uint32_t {
        const std::uint64_t index = frame * document.slot_stride + layer;
        if (layer >= document.slot_stride || index >= document.cel_slots.size() ||
            document.cel_slots[index] >= document.cels.size()) {
            text::fail("a cel exists for every layer and frame");
        }
        return document.cel_slots[index];
    };
    std::vector<Piece> pieces;
    for (std::uint64_t f = 0; f < frames; ++f) {
        for (std::uint64_t l = 0; l < layers; ++l) {
            const std::uint32_t id = slot_of(l, f);
            if (f > 0 && slot_of(l, f - 1) == id) {
                pieces.push_back({slot_line("same ", l, f)});
                continue;
            }
            pieces.push_back({slot_line("cel ", l, f)});
            const core::Grid& grid = document.cels[id];
            if (grid.width() != width || grid.height() != document.height) {
                text::fail("every cel has the canvas size");
            }
            const core::Cell* cells = grid.cells().data();
            for (std::uint32_t y = 0; y < document.height; ++y) {
                pieces.push_back({{}, cells + static_cast<std::size_t>(y) * width});
            }
        }
    }
    // Every piece's length, then each written at its place: both passes
    // split over the pool, the bytes the same as written in one go.
    constexpr std::size_t chunk = 64;
    core::parallel_for(pool, pieces.size(), chunk, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            Piece& piece = pieces[i];
            piece.at = piece.row ? row_length(piece.row, width) : piece.line.size();
        }
    });
    std::size_t total = out.size();
    for (Piece& piece : pieces) total += std::exchange(piece.at, total);
    // Hundreds of megabytes written once: in large pages where the system
    // gives them, made ready over the pool.
    out.reserve(total);
    core::reserve_large_pages(out.data(), total, pool);
    // The size handed to the writer can be the capacity (g++ 12), not total.
    out.resize_and_overwrite(total, [&](char* data, std::size_t) {
        core::parallel_for(pool, pieces.size(), chunk, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const Piece& piece = pieces[i];
                char* p = data + piece.at;
                if (piece.row) put_row(p, piece.row, width);
                else std::memcpy(p, piece.line.data(), piece.line.size());
            }
        });
        return total;
    });
}

}  // namespace quillmere::io