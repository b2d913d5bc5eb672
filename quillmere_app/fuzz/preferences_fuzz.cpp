// Fuzz target for the preferences reader: any bytes give preferences (the
// reader never fails), and what is written from them reads back to the same
// text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "quillmere_app/shell/preferences/preferences.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere::app;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string written = write_preferences(read_preferences(text));
    if (write_preferences(read_preferences(written)) != written) std::abort();
    return 0;
}
