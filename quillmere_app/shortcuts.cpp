#include "quillmere_app/shortcuts.hpp"

namespace quillmere::app {

std::string binding_text(const Binding& binding) { return binding.text; }

std::optional<Binding> parse_binding(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    // Blanks and control bytes never belong to a key name; refusing them
    // keeps the line's own separators out of a kept binding.
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return std::nullopt;
    }
    return Binding{std::string(text)};
}

void install_shortcuts(ShortcutOverrides& live, const std::vector<ShortcutOverride>& overrides) {
    live.list = overrides;
}

std::vector<ShortcutOverride> customized_shortcuts(const ShortcutOverrides& live) { return live.list; }

}  // namespace quillmere::app
