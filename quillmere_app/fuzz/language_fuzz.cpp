// Fuzz target for language.txt and the language choice: any bytes give
// English, French or no choice, and the choice never fails.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_app/shell/language.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillmere;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<text::Language> choice = app::parse_language_file(bytes);
    if (choice && bytes.find(*choice == text::Language::French ? "fr" : "en") == std::string_view::npos) std::abort();
    // The same bytes as a preferences code and as a locale name.
    const std::string code(bytes.substr(0, bytes.find('\n')));
    (void)app::pick_language(code, choice, code);
    (void)app::pick_language(std::nullopt, std::nullopt, std::string(bytes));
    return 0;
}
