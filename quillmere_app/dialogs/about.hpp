#pragma once
// What's new and About: the releases newest first, and the program's name,
// version, web page and credits.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere_text/release_text.hpp"

namespace quillmere::app {

enum class ReleaseTag : std::uint8_t { New = 0, Fixed = 1, None = 2 };

struct ReleaseItem {
    text::ReleaseTextKind text;
    ReleaseTag tag = ReleaseTag::None;
};
struct ReleaseEntry {
    std::string_view version;
    std::string_view date;
    std::vector<ReleaseItem> items;
};

// Newest first; the first one's version is the program's.
const std::vector<ReleaseEntry>& release_table();

// The font credits once each in the built-in table's order, then the palette line.
std::vector<std::string> credit_lines();

void release_list();
void release_item(const ReleaseItem& item);
void credits_list();

}  // namespace quillmere::app
