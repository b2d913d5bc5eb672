#pragma once
// The search of the shortcut sheet, the shortcut editor and the mouse
// gestures page: a row matches when its name or its text holds the query,
// white space and letter case aside.
#include <string>
#include <string_view>

namespace quillmere::app {

// Two labels of a help list: what a gesture or key does, and how.
struct HelpRow {
    std::string name;
    std::string text;
};

// White space removed, lower-cased (the list filters compare this form).
std::string lowercase_text(std::string_view text);
bool matches_filter(std::string_view query, std::string_view name, std::string_view text);
// A non-empty query that matches a row of the mouse gestures page.
bool help_rows_match(std::string_view query);

}  // namespace quillmere::app
