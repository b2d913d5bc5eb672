#pragma once
// The tooltip of a control: its name, a colon and a short description, with
// the key that does the same in parentheses when there is one.
#include <optional>
#include <string>
#include <string_view>

namespace quillmere::app::ui {

// Joined in the current language; the parts are copied as given.
std::string hint_text(std::string_view name, std::string_view description, std::optional<std::string_view> key);

}  // namespace quillmere::app::ui
