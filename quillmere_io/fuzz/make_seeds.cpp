// Writes the fuzz targets' seeds that are made at build time rather than
// kept in the repository: a drawing at the widest canvas, every built-in
// bitmap and FIGlet font, and outline fonts from the system's font packages
// (whole for the import, cut down to their CFF table for the CFF reader).
// Usage: make_seeds OUT DATA_DIR [FONT_FILE...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_core/document.hpp"
#include "quillmere_core/session.hpp"
#include "quillmere_core/session/selection.hpp"
#include "quillmere_core/session/tools.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_io/import_font/sfnt.hpp"
#include "quillmere_io/project/project.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quillmere;

// A file that can't be opened gives an empty string, which main treats as not found.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_all(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Every printable ASCII character over and over, one line per row, each row
// shifted, then a pencil stroke from edge to edge.
std::string wide_drawing() {
    // Five rows hold text and the sixth is left free for the stroke.
    constexpr std::uint32_t width = 1024;
    constexpr std::uint32_t height = 6;
    auto document = core::new_document(width, height, io::default_builtin_font());
    // An empty result stands for failure, and main checks for it before writing anything.
    if (!document) return {};
    core::Session session = core::new_session(std::move(*document));
    std::string text;
    for (std::uint32_t y = 0; y + 1 < height; ++y) {
        // There are 95 printable characters from the space, 32, to the tilde, 126. Column 94 of
        // row 0 is the tilde and column 95 a space again; row 1 starts 7 further on, at 39, the
        // apostrophe.
        for (std::uint32_t x = 0; x < width; ++x) text += static_cast<char>(' ' + (x + 7 * y) % 95);
        text += '\n';
    }
    core::paste_text(session, text, 0, 0);
    (void)core::set_floating_down(session);
    // The stroke runs along row 5, below the text, from column 0 to column 1023.
    core::tool_press(session, 0, 0, static_cast<std::int32_t>(height - 1));
    core::tool_drag(session, static_cast<std::int32_t>(width - 1), static_cast<std::int32_t>(height - 1));
    core::tool_release(session, 0, static_cast<std::int32_t>(width - 1), static_cast<std::int32_t>(height - 1));
    return io::write_project_text(core::document_to_save(session));
}

// Copies the files directly in the folder, not those in subfolders. The extension is compared with
// its dot. A folder that can't be opened leaves the error set and skips the loop, so the result is
// false; a folder without matching files still counts as success.
bool copy_folder(const fs::path& from, const fs::path& to, std::string_view extension) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(from, error)) {
        if (entry.path().extension() != extension) continue;
        // Overwriting lets the tool run again into a folder that already holds seeds.
        fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing, error);
        if (error) return false;
    }
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_seeds OUT DATA_DIR [FONT_FILE...]\n");
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path data = argv[2];
    // Made before anything is written, since opening a file for writing doesn't create its folder.
    // Folders that already exist are no error.
    for (const char* target : {"project", "font", "figlet", "cff", "outline_font"}) fs::create_directories(out / target);

    const std::string wide = wide_drawing();
    // The drawing is read back before it is written, so a seed the project reader refuses stops
    // the run rather than reaching the corpus.
    if (wide.empty() || !io::open_project_bytes(wide) || !write_all(out / "project" / "wide.quillmere", wide)) {
        std::fprintf(stderr, "make_seeds: the wide drawing could not be made\n");
        return 1;
    }
    if (!copy_folder(data / "fonts", out / "font", ".quillface") || !copy_folder(data / "figlet", out / "figlet", ".flf") ||
        !copy_folder(data / "figlet", out / "figlet", ".tlf")) {
        std::fprintf(stderr, "make_seeds: the built-in fonts could not be copied\n");
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const fs::path font = argv[i];
        const std::string bytes = read_all(font);
        // A missing font is only skipped, unlike the failures above, so the run works with
        // whichever font packages are installed. An empty file is skipped the same way.
        if (bytes.empty()) {
            std::fprintf(stderr, "make_seeds: skipping %s: not found\n", argv[i]);
            continue;
        }
        write_all(out / "outline_font" / font.filename(), bytes);
        const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const io::SfntBytes file(begin, bytes.size());
        // A font without a readable directory or without this table still serves as an outline
        // seed; it just adds nothing to the cff folder.
        if (const auto directory = io::read_sfnt_directory(file)) {
            if (const auto table = directory->table(file, "CFF ")) {
                const std::string_view cff(reinterpret_cast<const char*>(table->data()), table->size());
                // The extension is replaced on the temporary that filename() returns, so the
                // font's own path stays as it was.
                write_all(out / "cff" / font.filename().replace_extension(".cff"), cff);
            }
        }
    }
    return 0;
}
