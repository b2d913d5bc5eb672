#include "quillmere_app/shell/interface_font.hpp"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <filesystem>
#include <limits>

namespace quillmere::app {
namespace {

constexpr float point_size = 15.0f;

// Latin with its extensions and the IPA, Greek, Cyrillic, the punctuation,
// letter and number blocks, arrows, mathematical and technical symbols, box
// drawing, block elements, geometric shapes, symbols, dingbats and braille.
const ImWchar base_ranges[] = {
    0x0020, 0x036F,  // Basic Latin to Combining Diacritical Marks
    0x0370, 0x052F,  // Greek, Cyrillic and its supplement
    0x0530, 0x058F,  // Armenian
    0x10A0, 0x10FF,  // Georgian
    0x1D00, 0x1DBF,  // Phonetic Extensions
    0x1E00, 0x1FFF,  // Latin Extended Additional, Greek Extended
    0x2000, 0x2BFF,  // General Punctuation to Miscellaneous Symbols and Arrows
    0x2C60, 0x2C7F,  // Latin Extended-C
    0x2E00, 0x2E7F,  // Supplemental Punctuation
    0xA640, 0xA69F,  // Cyrillic Extended-B
    0xA720, 0xA7FF,  // Latin Extended-D
    0xFB00, 0xFB4F,  // Alphabetic Presentation Forms
    0xFE20, 0xFE2F,  // Combining Half Marks
    0xFFF0, 0xFFFD,  // Specials, the replacement character included
    0,
};

// The ranges of one font file's characters: each character a range of its own.
std::vector<ImWchar> single_ranges(const std::set<char32_t>& chars) {
    std::vector<ImWchar> out;
    for (char32_t c : chars) {
        out.push_back(static_cast<ImWchar>(c));
        out.push_back(static_cast<ImWchar>(c));
    }
    out.push_back(0);
    return out;
}

// The ranges handed to an atlas must live as long as it does.
using RangeLists = std::vector<std::vector<ImWchar>>;

ImFont* add_face(ImFontAtlas& atlas, const char* path, float size, const ImWchar* ranges, bool merge) {
    ImFontConfig config;
    config.OversampleH = 2;
    config.MergeMode = merge;
    std::error_code missing;
    if (!std::filesystem::exists(path, missing)) return nullptr;
    return atlas.AddFontFromFileTTF(path, size, &config, ranges);
}

// One face with its fallbacks: the base ranges from the main file, then the
// other DejaVu file, then each extra file for its own characters.
ImFont* add_family(ImFontAtlas& atlas, RangeLists& kept, const char* main, const char* fallback, float size,
                   const InterfaceFontSet& set) {
    ImFont* font = add_face(atlas, main, size, base_ranges, false);
    if (!font) return nullptr;
    add_face(atlas, fallback, size, base_ranges, true);
    for (const auto& [file, chars] : set.extra) {
        if (chars.empty()) continue;
        kept.push_back(single_ranges(chars));
        add_face(atlas, file.c_str(), size, kept.back().data(), true);
    }
    return font;
}

void fill_atlas(ImFontAtlas& atlas, RangeLists& kept, float scale, const InterfaceFontSet& set) {
    atlas.Clear();
    kept.clear();
    const float size = point_size * scale;
    if (!add_family(atlas, kept, QUILLMERE_UI_FONT, QUILLMERE_MONO_FONT, size, set)) {
        std::fprintf(stderr, "Quillmere: cannot read the interface font %s\n", QUILLMERE_UI_FONT);
        atlas.AddFontDefault();
    }
    // Key caps of the shortcut sheet and editor and the text export preview
    // are set in monospace; without the file they fall back to the interface font.
    add_family(atlas, kept, QUILLMERE_MONO_FONT, QUILLMERE_UI_FONT, size, set);
    atlas.Build();
}

}  // namespace

std::span<const ImWchar> base_interface_ranges() { return {base_ranges, std::size(base_ranges)}; }

namespace {

bool loads_into_atlas(const std::string& file) {
    // Only TrueType and OpenType outlines load into the atlas.
    return file.ends_with(".ttf") || file.ends_with(".otf") || file.ends_with(".TTF") || file.ends_with(".OTF");
}

// The installed outline fonts in fontconfig's order of preference, each with
// the characters it covers: asked once, where asking for each character
// cost a match over every installed font.
class InstalledFonts {
public:
    InstalledFonts() {
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (!config) return;
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        sorted_ = FcFontSort(config, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!sorted_) return;
        for (int i = 0; i < sorted_->nfont; ++i) {
            FcCharSet* has = nullptr;
            FcChar8* path = nullptr;
            if (FcPatternGetCharSet(sorted_->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has) continue;
            if (FcPatternGetString(sorted_->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path) continue;
            std::string file(reinterpret_cast<const char*>(path));
            if (loads_into_atlas(file)) fonts_.push_back(Font{std::move(file), has});
        }
    }
    InstalledFonts(const InstalledFonts&) = delete;
    InstalledFonts& operator=(const InstalledFonts&) = delete;
    // Kept for the process's life, like fontconfig's own configuration.
    ~InstalledFonts() = default;

    std::optional<std::string> font_for(char32_t c) const {
        for (const Font& font : fonts_)
            if (FcCharSetHasChar(font.has, c)) return font.file;
        return std::nullopt;
    }

private:
    struct Font {
        std::string file;
        FcCharSet* has;  // owned by sorted_
    };
    FcFontSet* sorted_ = nullptr;
    std::vector<Font> fonts_;
};

}  // namespace

std::optional<std::string> installed_font_for(char32_t c) {
    // One table for the process, read on first use.
    static const InstalledFonts fonts;
    return fonts.font_for(c);
}

bool want_characters(InterfaceFontSet& set, std::span<const char32_t> wanted,
                     const std::function<bool(char32_t)>& shown, const FontFinder& find) {
    bool grown = false;
    std::size_t extra = 0;
    for (const auto& entry : set.extra) extra += entry.second.size();
    for (char32_t c : wanted) {
        // The toolkit keeps 16-bit characters only.
        if (c < 0x20 || c > std::numeric_limits<ImWchar>::max() || (c >= 0xD800 && c <= 0xDFFF)) continue;
        if (set.unavailable.contains(c) || shown(c)) continue;
        bool listed = false;
        for (const auto& [file, chars] : set.extra) listed = listed || chars.contains(c);
        if (listed) continue;
        // In a base range but missing: no DejaVu file has it, another font may.
        const std::optional<std::string> file = extra < max_extra_characters ? find(c) : std::nullopt;
        if (!file) {
            set.unavailable.insert(c);
            continue;
        }
        set.extra[*file].insert(c);
        ++extra;
        grown = true;
    }
    return grown;
}

void InterfaceAtlas::Free::operator()(ImFontAtlas* atlas) const { IM_DELETE(atlas); }

InterfaceAtlas build_interface_atlas(float scale, const InterfaceFontSet& set) {
    InterfaceAtlas built;
    built.atlas.reset(IM_NEW(ImFontAtlas)());
    fill_atlas(*built.atlas, built.ranges, scale, set);
    // The texture is made from these; made here, the window need not convert them.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    built.atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    built.shown.assign(std::size_t{std::numeric_limits<ImWchar>::max()} + 1, false);
    if (!built.atlas->Fonts.empty()) {
        const ImFont& face = *built.atlas->Fonts[0];
        for (std::size_t c = 0; c < built.shown.size(); ++c)
            built.shown[c] = face.FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    }
    return built;
}

void install_interface_atlas(ImGuiIO& io, InterfaceAtlas& installed, InterfaceAtlas built) {
    IM_DELETE(io.Fonts);
    io.Fonts = built.atlas.release();
    installed.ranges = std::move(built.ranges);
    installed.shown = std::move(built.shown);
}

}  // namespace quillmere::app
