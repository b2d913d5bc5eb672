// Writes the benchmarks' busy drawing (the largest canvas in eight layers by
// default) as a project file, for the tests that open a large drawing in the
// real window. Usage: quillmere_busy_drawing FILE [SIDE]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/fixture.hpp"
#include "quillmere_core/worker_pool.hpp"
#include "quillmere_io/project/project.hpp"
#include "quillmere_io/safe_write.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [SIDE]\n", argv[0]);
        return 2;
    }
    const long side = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 1024;
    if (side < 1 || side > 1024) {
        std::fprintf(stderr, "the side is 1 to 1024 cells\n");
        return 2;
    }
    using namespace quillmere;
    core::WorkerPool pool;
    const core::Document document = bench::busy_layered_document(static_cast<std::uint32_t>(side));
    const std::string text = io::write_project_text(document, &pool);
    if (auto written = io::write_file_safely(argv[1], text); !written) {
        std::fprintf(stderr, "%s: %s\n", argv[1], written.error().message.c_str());
        return 1;
    }
    return 0;
}
