#pragma once
// A text of the interface named from inside the document model (the labels
// of effect kinds and parameters), shown in the current language.
#include <cstdint>
#include <string>

namespace quillmere::core {

// Which text family holds the identifier.
enum class CoreTextFamily : std::uint8_t {
    Filter = 0,   // the filters window and effects stack
    Main = 1,     // the main interface texts
    Convert = 2,  // the conversion workshop
};

struct CoreText {
    CoreTextFamily family = CoreTextFamily::Filter;
    std::uint16_t id = 0;
    friend constexpr bool operator==(const CoreText&, const CoreText&) = default;
};

// Appends the text in the current language at the moment of writing.
void fmt_core_text(std::string& out, const CoreText& text);
std::string core_text_string(const CoreText& text);

}  // namespace quillmere::core
