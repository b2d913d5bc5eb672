// The interface font: the blocks it holds from the start, and the characters
// a drawing brings that join the atlas between frames.
#include "quillmere_app/shell/interface_font.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace quillmere::app {
namespace {

// A character that no installed font has, as fontconfig itself lists the
// fonts: code points that are no character, in the range the toolkit keeps.
// Some fonts (Unifont) draw a box for every unassigned one.
std::optional<char32_t> character_no_font_has() {
    constexpr std::array<char32_t, 6> candidates{0x0378, 0x0380, 0x05C8, 0xFDD0, 0xFFFE, 0xFFFF};
    std::optional<char32_t> found;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return found;
    for (const char32_t c : candidates) {
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* wanted = FcCharSetCreate();
        FcCharSetAddChar(wanted, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcObjectSet* fields = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* fonts = FcFontList(config, pattern, fields);
        const bool none = !fonts || fonts->nfont == 0;
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(fields);
        FcCharSetDestroy(wanted);
        FcPatternDestroy(pattern);
        if (none) {
            found = c;
            break;
        }
    }
    FcConfigDestroy(config);
    return found;
}

constexpr const char* every_code_point_drawn = "every code point tried is drawn by some installed font";

// A toolkit context of its own, its atlas built by the interface loader.
class InterfaceFont : public ::testing::Test {
protected:
    void SetUp() override {
        context = ImGui::CreateContext();
        load(set);
    }
    void load(const InterfaceFontSet& with) {
        install_interface_atlas(ImGui::GetIO(), atlas, build_interface_atlas(1.0f, with));
    }
    void TearDown() override { ImGui::DestroyContext(context); }
    // What the toolkit itself finds in the interface face, without the fallback.
    bool has(char32_t c) const {
        const ImGuiIO& io = ImGui::GetIO();
        if (io.Fonts->Fonts.empty() || c > std::numeric_limits<ImWchar>::max()) return false;
        return io.Fonts->Fonts[0]->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
    }
    bool mono_has(char32_t c) const {
        const ImGuiIO& io = ImGui::GetIO();
        return io.Fonts->Fonts.size() >= 2 && io.Fonts->Fonts[1]->FindGlyphNoFallback(static_cast<ImWchar>(c));
    }

    ImGuiContext* context = nullptr;
    InterfaceFontSet set;
    InterfaceAtlas atlas;  // the ranges of the one in use
};

TEST_F(InterfaceFont, HoldsTheBlocksTextsAndDrawingsUse) {
    // Shades and blocks of a text export, the glyph label of a block, the
    // zoom-out key's minus sign, box drawing, and the scripts of names.
    for (const char32_t c : std::u32string_view(U"▒▇█▀▐−─┼╬■●◆←↔αΩЖяƒǅĀœ€…✓⠿")) {
        EXPECT_TRUE(has(c)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_TRUE(mono_has(c)) << "monospace U+" << std::hex << static_cast<std::uint32_t>(c);
    }
    EXPECT_FALSE(has(U'\u05D0')) << "Hebrew waits until a drawing brings it";
}

// What the atlas shows is read once it is built, for the worker that looks
// up a drawing's characters: it must say what the toolkit draws.
TEST_F(InterfaceFont, TellsWhatItShowsAsTheToolkitDoes) {
    for (const char32_t c : std::u32string_view(U" A▒−αЖ\u05D0\u0378\uFFFD\uFFFF"))
        EXPECT_EQ(atlas.shows(c), has(c)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_TRUE(atlas.shows(U'A'));
    EXPECT_FALSE(atlas.shows(U'\U0001F600')) << "beyond the toolkit's 16 bits";
}

TEST_F(InterfaceFont, ADrawingsCharacterJoinsTheAtlasFromAnInstalledFont) {
    int asked = 0;
    const FontFinder find = [&](char32_t c) {
        ++asked;
        return installed_font_for(c);
    };
    const std::optional<char32_t> none = character_no_font_has();
    if (!none) GTEST_SKIP() << every_code_point_drawn;
    const auto shown = [this](char32_t c) { return has(c); };
    const std::u32string wanted = std::u32string(U"A█\u05D0") + *none;
    EXPECT_TRUE(want_characters(set, wanted, shown, find));
    EXPECT_EQ(asked, 2) << "only what the atlas lacks is looked up";
    EXPECT_TRUE(set.unavailable.contains(*none));
    load(set);
    EXPECT_TRUE(has(U'\u05D0'));
    EXPECT_TRUE(has(U'█')) << "the base blocks stay";
    EXPECT_FALSE(has(*none)) << "it shows as the fallback";
    // Asked again, nothing is looked up and nothing is built.
    EXPECT_FALSE(want_characters(set, wanted, shown, find));
    EXPECT_EQ(asked, 2);
}

// Built on a worker, away from the context, and put in the toolkit's place
// between frames: it must hold what the loader's own atlas holds, the
// drawing's characters included, with its pixels ready for the texture.
TEST_F(InterfaceFont, AnAtlasBuiltApartTakesTheToolkitsPlace) {
    const std::optional<std::string> hebrew = installed_font_for(U'\u05D0');
    if (!hebrew) GTEST_SKIP() << "no installed font has Hebrew";
    InterfaceFontSet wanted;
    wanted.extra[*hebrew].insert(U'\u05D0');
    InterfaceAtlas built;
    std::thread([&] { built = build_interface_atlas(1.0f, wanted); }).join();
    ASSERT_TRUE(built.atlas);
    EXPECT_NE(built.atlas->TexPixelsRGBA32, nullptr) << "the window would convert its pixels itself";
    ASSERT_EQ(built.atlas->Fonts.size(), 2u) << "the interface face and the monospace one";
    EXPECT_FALSE(has(U'\u05D0'));
    InterfaceAtlas installed;
    install_interface_atlas(ImGui::GetIO(), installed, std::move(built));
    EXPECT_FALSE(built.atlas);
    for (const char32_t c : std::u32string_view(U"A▒−\u05D0")) {
        EXPECT_TRUE(has(c)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        EXPECT_TRUE(mono_has(c)) << "monospace U+" << std::hex << static_cast<std::uint32_t>(c);
    }
    // The toolkit draws with it (a new window shows from its second frame).
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(200, 100);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(std::uintptr_t{1}));
    for (int frame = 0; frame < 2; ++frame) {
        ImGui::NewFrame();
        ImGui::TextUnformatted("\u05D0 A");
        ImGui::Render();
    }
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST(InterfaceFontSet, StopsGrowingAtItsLimit) {
    InterfaceFontSet set;
    std::u32string wanted;
    for (char32_t c = 0x4E00; c < 0x4E00 + max_extra_characters + 10; ++c) wanted.push_back(c);
    const auto never_shown = [](char32_t) { return false; };
    EXPECT_TRUE(want_characters(set, wanted, never_shown, [](char32_t) { return std::string("cjk.otf"); }));
    EXPECT_EQ(set.extra.at("cjk.otf").size(), max_extra_characters);
    EXPECT_EQ(set.unavailable.size(), 10u);
}

TEST(InstalledFonts, OnlyAFontThatHasTheCharacterIsNamed) {
    const std::optional<std::string> block = installed_font_for(U'█');
    ASSERT_TRUE(block);
    EXPECT_NE(block->find(".ttf"), std::string::npos) << *block;
    const std::optional<char32_t> none = character_no_font_has();
    if (!none) GTEST_SKIP() << every_code_point_drawn;
    EXPECT_FALSE(installed_font_for(*none)) << "U+" << std::hex << static_cast<std::uint32_t>(*none);
}

}  // namespace
}  // namespace quillmere::app
