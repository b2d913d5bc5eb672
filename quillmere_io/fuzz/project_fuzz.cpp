// Fuzz target for the project reader: any bytes give a drawing or an error,
// the stepped reading agrees with the reading at once, and a drawing read
// is written again as a text that reads back to the same text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "quillmere_io/project/project.hpp"

namespace {

using namespace quillmere::io;

std::expected<quillmere::core::Document, FormatError> open_in_steps(std::string text) {
    ProjectOpenJob job = new_project_open_job(std::make_shared<const std::string>(std::move(text)));
    for (;;) {
        auto step = open_project_job(job);
        if (!step) return std::unexpected(step.error());
        if (step->document) return std::move(*step->document);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto whole = open_project_bytes(text);
    const auto stepped = open_in_steps(text);
    if (whole.has_value() != stepped.has_value()) std::abort();
    if (!whole) {
        if (!(whole.error() == stepped.error()) || whole.error().line == 0) std::abort();
        return 0;
    }
    const std::string written = write_project_text(*whole);
    if (write_project_text(*stepped) != written) std::abort();
    const auto again = open_project_bytes(written);
    if (!again || write_project_text(*again) != written) std::abort();
    return 0;
}
