// Writes the benchmarks' busy drawing (the largest canvas in eight layers by
// default) as a project file, for the tests that open a large drawing in the
// real window; or a busy animation of 8 x 8 cells, one layer, FRAMES frames
// of MS milliseconds each.
// Usage: quillmere_busy_drawing FILE [SIDE]
//        quillmere_busy_drawing FILE WIDTH HEIGHT FRAMES MS
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench/fixture.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/safe_write.hpp"

namespace {

std::optional<long> number(const char* text, long low, long high) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) return std::nullopt;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quillmere;
    if (argc != 2 && argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: %s FILE [SIDE] | FILE WIDTH HEIGHT FRAMES MS\n", argv[0]);
        return 2;
    }
    core::Document document;
    if (argc == 6) {
        const auto width = number(argv[2], 1, 1024);
        const auto height = number(argv[3], 1, 1024);
        const auto frames = number(argv[4], 1, 1000);
        const auto ms = number(argv[5], 1, 60000);
        if (!width || !height || !frames || !ms) {
            std::fprintf(stderr, "the sides are 1 to 1024 cells, 1 to 1000 frames of 1 to 60000 ms\n");
            return 2;
        }
        document = bench::busy_document(static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height), 1,
                                        bench::patterned_font(8, 8, 64), static_cast<std::size_t>(*frames));
        document.frames.assign(static_cast<std::size_t>(*frames), static_cast<std::uint32_t>(*ms));
    } else {
        const auto side = argc == 3 ? number(argv[2], 1, 1024) : std::optional<long>(1024);
        if (!side) {
            std::fprintf(stderr, "the side is 1 to 1024 cells\n");
            return 2;
        }
        document = bench::busy_layered_document(static_cast<std::uint32_t>(*side));
    }
    core::WorkerPool pool;
    const std::string text = io::write_project_text(document, &pool);
    if (auto written = io::write_file_safely(argv[1], text); !written) {
        std::fprintf(stderr, "%s: %s\n", argv[1], written.error().message.c_str());
        return 1;
    }
    return 0;
}
