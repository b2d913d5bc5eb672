// Writes the benchmarks' drawings as project files, for trying them in the
// real window:
//   make_drawing large FILE   1024 x 1024 cells of 8 x 16 pixels in 8 busy layers
//   make_drawing narrow FILE  the same in 768 x 1024 cells
//   make_drawing busy FILE    1024 x 1024 cells of 8 x 16 pixels in one busy layer
//   make_drawing moving FILE  256 x 256 cells, 6 waving, moving layers, 48 frames
//   make_drawing glyphs FILE  80 x 25 cells in a font of 65,536 glyphs
//   make_drawing anim FILE    200 x 60 cells, 72 frames of 6 busy layers
#include <cstdio>
#include <fstream>
#include <string_view>

#include "bench/fixture.hpp"
#include "quillmere_io/project/project.hpp"

int main(int argc, char** argv) {
    using namespace quillmere;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_drawing large|narrow|busy|moving|glyphs|anim FILE\n");
        return 2;
    }
    const std::string_view kind = argv[1];
    core::Document document;
    if (kind == "large") document = bench::busy_document(1024, 1024, 8, bench::patterned_font(8, 16, 64));
    else if (kind == "busy") document = bench::busy_document(1024, 1024, 1, bench::patterned_font(8, 16, 64));
    else if (kind == "narrow") document = bench::busy_document(768, 1024, 8, bench::patterned_font(8, 16, 64));
    else if (kind == "moving") document = bench::moving_animation(256, 6, 48);
    else if (kind == "glyphs") document = bench::busy_document(80, 25, 1, bench::patterned_font(8, 8, 65536));
    else if (kind == "anim") {
        // Each frame is an image of its own of about 3.4 MB at scale 4: 72 of
        // them make a GIF of 247 MB, just under the largest file (256 MiB);
        // 300 would make one of 1,028 MB, which the export refuses.
        document = bench::busy_document(200, 60, 6, bench::patterned_font(8, 8, 64), 72);
        document.frames.assign(72, 40);
    }
    else {
        std::fprintf(stderr, "make_drawing: no drawing named %s\n", argv[1]);
        return 2;
    }
    const std::string text = io::write_project_text(document);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "make_drawing: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
