// Writes the window icon as the hicolor theme's application icons, one PNG a
// size: FOLDER/NxN/apps/quillmere.png. Usage: quillmere_desktop_icons FOLDER SIDE...
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_io/picture.hpp"
#include "quillmere_io/safe_write.hpp"

// Sides are handled one at a time in argument order, so a bad side late in the list stops the run
// with the earlier icons already written. Exit status 2 means bad arguments, 1 a failed encode,
// folder or write.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FOLDER SIDE...\n", argv[0]);
        return 2;
    }
    using namespace quillmere;
    const std::filesystem::path folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long side = std::strtol(argv[i], &end, 10);
        // No digits at all leaves end at the start, and "48px" leaves it on the "p", so both are
        // refused. A number too big for long comes back clamped and fails the range test, which
        // also keeps the cast below lossless.
        if (end == argv[i] || *end != '\0' || side < 16 || side > 512) {
            std::fprintf(stderr, "%s: a side is 16 to 512 pixels\n", argv[i]);
            return 2;
        }
        const auto s = static_cast<std::uint32_t>(side);
        const auto png = io::encode_rgba_png(s, s, app::window_icon_pixels(s), io::PngEffort::Balanced);
        if (!png) {
            std::fprintf(stderr, "%ld: %s\n", side, io::picture_error_text(png.error()).c_str());
            return 1;
        }
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path apps = folder / size / "apps";
        std::error_code ec;
        // Folders that already exist are not an error here, so the tool can be run again over the
        // same tree.
        std::filesystem::create_directories(apps, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", apps.c_str(), ec.message().c_str());
            return 1;
        }
        // A view into the buffer png owns, so png has to outlive the write.
        const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
        if (auto written = io::write_file_safely(apps / "quillmere.png", bytes); !written) {
            std::fprintf(stderr, "%s: %s\n", (apps / "quillmere.png").c_str(), written.error().message.c_str());
            return 1;
        }
    }
    return 0;
}
