// Fuzz target for the command line's first argument: any bytes answer,
// refuse with exit code 2, or give a start file; a file URL never decodes
// to a path with a NUL or another control byte in it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_app/shell/failure.hpp"
#include "quillmere_app/shell/file_names.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::app;
    const std::string argument(reinterpret_cast<const char*>(data), size);
    if (auto rest = file_url_rest(argument)) {
        if (auto path = file_url_to_path(*rest)) {
            for (const char c : path->native())
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
            if (!path->is_absolute()) std::abort();
        }
    }
    const std::vector<std::string> arguments{argument, "ignored"};
    const CommandLine line = read_command_line(arguments, std::filesystem::path("/work"));
    if (line.run != (line.exit_code == 0 && line.to_stdout.empty())) std::abort();
    if (line.exit_code != 0 && line.exit_code != 2) std::abort();
    // An argument that runs the program names its start file.
    if (line.run != line.start_file.has_value()) std::abort();
    if (line.start_file && !line.start_file->is_absolute()) std::abort();
    return 0;
}
