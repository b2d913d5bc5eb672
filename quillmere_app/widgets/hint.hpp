#pragma once
// The tooltip texts of buttons and fields: a name, what it does and its key.
#include <optional>
#include <string>
#include <string_view>

#include "quillmere_text/convert_text.hpp"

namespace quillmere::app {

// "{0}: {1} ({2})" or "{0}: {1}", joined in the current language.
std::string hint_text(std::string_view name, std::string_view description, std::optional<std::string_view> key);
std::string convert_hint_text(const text::ConvertText& name, const text::ConvertText& description);

}  // namespace quillmere::app
