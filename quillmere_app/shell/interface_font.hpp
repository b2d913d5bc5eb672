#pragma once
// The interface font: DejaVu Sans with DejaVu Sans Mono as its fallback (and
// the monospace face of the key caps and the text preview, the other way
// round), loaded for the blocks the interface texts and drawings commonly
// use. Characters a drawing holds beyond them are added to the atlas between
// frames from whichever installed font has them; "?" stays for a character
// no installed font has.
#include <imgui.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quillmere::app {

// The blocks loaded from the start, as toolkit ranges (pairs, then 0).
std::span<const ImWchar> base_interface_ranges();

// The characters added beyond the base ranges, by the font file that has
// them, and those that no installed font has.
struct InterfaceFontSet {
    std::map<std::string, std::set<char32_t>> extra;
    std::set<char32_t> unavailable;
};

// The most characters added beyond the base ranges: the atlas stays within
// what a graphics card takes (a font of thousands of ideographs would not).
inline constexpr std::size_t max_extra_characters = 4096;

// Which installed font file has a character, if any.
using FontFinder = std::function<std::optional<std::string>(char32_t)>;
// The installed fonts as fontconfig knows them.
std::optional<std::string> installed_font_for(char32_t c);

// Takes the characters a frame wants shown; true when the atlas must be
// built again because an installed font has one it lacks. `shown` tells
// whether the atlas already has a character.
bool want_characters(InterfaceFontSet& set, std::span<const char32_t> wanted,
                     const std::function<bool(char32_t)>& shown, const FontFinder& find);

// Whether a table of shown characters by code point has c.
inline bool shown_in(const std::vector<bool>& shown, char32_t c) { return c < shown.size() && shown[c]; }

// An atlas of the two faces with the base ranges and the extra characters,
// at 15 points times the scale, built apart from the toolkit's context, so
// that a worker thread can build it while the window draws; its pixels are
// made ready for the font texture. The ranges it was given live with it.
// Which characters its interface face shows is read once it is built, so
// that a worker can tell what a drawing lacks without touching the atlas
// the window draws with.
struct InterfaceAtlas {
    struct Free {
        void operator()(ImFontAtlas* atlas) const;
    };
    std::unique_ptr<ImFontAtlas, Free> atlas;
    std::vector<std::vector<ImWchar>> ranges;
    std::vector<bool> shown;  // by code point, the toolkit's 16 bits
    bool shows(char32_t c) const { return shown_in(shown, c); }
};
InterfaceAtlas build_interface_atlas(float scale, const InterfaceFontSet& set);

// Puts a built atlas in the toolkit's place between frames, freeing the one
// it had; `installed` keeps the ranges of the atlas in use. The font texture
// must have been let go first: the toolkit's backend makes it anew.
void install_interface_atlas(ImGuiIO& io, InterfaceAtlas& installed, InterfaceAtlas built);

}  // namespace quillmere::app
