// convert_photo [--threads N] [--method shape|density|edges|blocks] [--quick] [--stages] [--rounds N] [--decoded]
//               [--cells WxH] FILE
// Converts a photograph into 240 x 135 cells (W x H with --cells) as the
// workshop's preview does and writes them to standard output as 24-bit
// terminal text, as `chafa --format symbols --colors full` does: the
// whole-process side of the comparison with chafa (start, file read and
// decode, conversion, output).
// --threads 1 is the caller's thread alone, 0 (the default) every core;
// --stages writes the milliseconds of each part to standard error; with
// --rounds N the file is converted N times in the one process and the parts
// are those of the last round, whose memory the earlier ones made ready, as
// in the in-process comparison (a first round's parts include the system's
// clearing of every fresh page its lists take). --decoded decodes the file
// once, before the rounds, and each round converts those pixels, as the
// in-process comparison does (its decode figure is then 0). With --stages
// and several rounds it also gives the rounds' fastest and median times,
// steadier than one round on a busy machine; and the longest single step of
// each task in the last round, how long a stop or a changed setting may wait.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/photo.hpp"
#include "quillmere_text/utf8.hpp"

namespace {

using namespace quillmere;

// "\x1b[38;2;R;G;Bm" (48 for the background), without a format call for
// each of the tens of thousands of colour changes.
void append_colour(std::string& out, int layer, const core::Rgb& c) {
    char text[24] = {'\x1b', '['};
    char* end = std::to_chars(text + 2, text + sizeof text, layer).ptr;
    *end++ = ';';
    *end++ = '2';
    for (const unsigned channel : {unsigned{c.red}, unsigned{c.green}, unsigned{c.blue}}) {
        *end++ = ';';
        end = std::to_chars(end, text + sizeof text, channel).ptr;
    }
    *end++ = 'm';
    out.append(text, end);
}

// The UTF-8 text of each glyph of the font, by id, looked up per cell
// without the font's own map.
struct GlyphTexts {
    std::vector<core::GlyphId> ids;  // ascending
    std::vector<std::string> texts;

    explicit GlyphTexts(const core::Font& font) {
        for (const auto& [id, index] : font.ids) {
            std::string text;
            text::append_utf8(text, font.glyphs[index].character.value_or(U' '));
            ids.push_back(id);
            texts.push_back(std::move(text));
        }
    }
    std::string_view operator()(core::GlyphId id) const {
        const auto at = std::lower_bound(ids.begin(), ids.end(), id);
        return at != ids.end() && *at == id ? std::string_view(texts[static_cast<std::size_t>(at - ids.begin())]) : " ";
    }
};

// One line per row, a colour written only where it changes within it; the
// rows are made apart over the pool.
std::string terminal_text(const core::Grid& grid, const std::vector<core::Rgb>& palette, const core::Font& font,
                          core::WorkerPool* pool) {
    const GlyphTexts glyphs(font);
    const auto cells = grid.cells();
    std::vector<std::string> rows(grid.height());
    core::parallel_for(pool, rows.size(), 8, [&](std::size_t from, std::size_t to) {
        for (std::size_t y = from; y < to; ++y) {
            std::string& out = rows[y];
            out.reserve(std::size_t{grid.width()} * 24);
            std::optional<core::ColorId> fg;
            std::optional<core::ColorId> bg;
            for (std::uint32_t x = 0; x < grid.width(); ++x) {
                const core::Cell::Parts parts = cells[y * grid.width() + x].parts();
                if (parts.has_background && parts.background < palette.size() && bg != parts.background) {
                    append_colour(out, 48, palette[parts.background]);
                    bg = parts.background;
                }
                if (!parts.has_glyph) {
                    out += ' ';
                    continue;
                }
                if (parts.glyph.color < palette.size() && fg != parts.glyph.color) {
                    append_colour(out, 38, palette[parts.glyph.color]);
                    fg = parts.glyph.color;
                }
                out += glyphs(parts.glyph.id);
            }
            out += "\x1b[0m\n";
        }
    });
    std::size_t size = 0;
    for (const std::string& row : rows) size += row.size();
    std::string out;
    out.reserve(size);
    for (const std::string& row : rows) out += row;
    return out;
}

int usage() {
    std::fputs(
        "usage: convert_photo [--threads N] [--method shape|density|edges|blocks] [--quick] [--stages] [--rounds N] "
        "[--decoded] [--cells WxH] FILE\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned threads = 0;
    unsigned rounds = 1;
    bool decoded = false;
    bench::PhotoRun run;
    bench::StageTimes times;
    std::string path;
    std::optional<core::Document> drawing;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg == "--method" && i + 1 < argc) {
            const std::string_view m = argv[++i];
            if (m == "shape") run.method = convert::ConvertMethod::Shape;
            else if (m == "density") run.method = convert::ConvertMethod::Density;
            else if (m == "edges") run.method = convert::ConvertMethod::Edges;
            else if (m == "blocks") run.method = convert::ConvertMethod::Blocks;
            else return usage();
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1u, static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10)));
        } else if (arg == "--cells" && i + 1 < argc) {
            char* rest = nullptr;
            const auto columns = static_cast<std::uint32_t>(std::strtoul(argv[++i], &rest, 10));
            if (*rest != 'x') return usage();
            const auto rows = static_cast<std::uint32_t>(std::strtoul(rest + 1, nullptr, 10));
            auto made = core::new_document(columns, rows, io::default_builtin_font());
            if (!made) return usage();
            drawing = std::move(*made);
            run.document = &*drawing;
        } else if (arg == "--decoded") {
            decoded = true;
        } else if (arg == "--quick") {
            run.fine = false;
        } else if (arg == "--stages") {
            run.times = &times;
        } else if (path.empty() && !arg.starts_with("--")) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.empty()) return usage();
    if (threads != 1) run.pool = std::make_shared<core::WorkerPool>(threads);
    std::optional<io::PictureFrame> picture;
    if (decoded) picture = bench::decode_photo(bench::read_file(path), run.pool.get());
    auto convert = [&] {
        return bench::convert_photo(run, [&] {
            return decoded ? picture : bench::decode_photo(bench::read_file(path), run.pool.get());
        });
    };
    std::vector<double> round_times;
    auto timed = [&] {
        const auto start = std::chrono::steady_clock::now();
        auto out = convert();
        round_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        return out;
    };
    auto output = timed();
    for (unsigned round = 1; round < rounds && output; ++round) {
        times = {};
        output = timed();
    }
    if (!output || output->grids.empty()) {
        std::fprintf(stderr, "convert_photo: %s does not convert\n", path.c_str());
        return 1;
    }
    if (run.times) {
        std::fprintf(stderr,
                     "decode %.1f ms, engine %.1f (lists %.1f), sample %.1f, adjust %.1f, colours %.1f, edges %.1f, "
                     "rank %.1f, select and output %.1f, end %.1f; %u steps\n",
                     times.decode, times.engine, times.lists, times.tasks[0], times.tasks[1], times.tasks[2],
                     times.tasks[3], times.tasks[4], times.select, times.end, times.steps);
        std::fprintf(stderr, "longest step: sample %.1f ms, adjust %.1f, colours %.1f, edges %.1f, rank %.1f\n",
                     times.longest[0], times.longest[1], times.longest[2], times.longest[3], times.longest[4]);
        std::fprintf(stderr, "colours: counting %.1f ms, picking %.1f, adjusting %.1f, sorting %.1f, seeds %.1f, k-means %.1f\n",
                     times.colours[0], times.colours[1], times.colours[2], times.colours[3], times.colours[4],
                     times.colours[5]);
        if (round_times.size() > 1) {
            std::sort(round_times.begin(), round_times.end());
            std::fprintf(stderr, "rounds: fastest %.1f ms, median %.1f\n", round_times.front(),
                         round_times[round_times.size() / 2]);
        }
    }
    const core::Document& document = bench::run_document(run);
    std::vector<core::Rgb> palette = document.palette;
    palette.insert(palette.end(), output->new_colours.begin(), output->new_colours.end());
    const std::string text = terminal_text(output->grids.front(), palette, *document.font, run.pool.get());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
