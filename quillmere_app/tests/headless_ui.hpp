#pragma once
// An ImGui context with no window behind it: tests set the pointer and keys,
// run frames and look at what the widgets answered.
#include <imgui.h>

#include <utility>

#include "quillmere_app/widgets/style.hpp"

namespace quillmere::app::testing {

class HeadlessUi {
public:
    HeadlessUi() : context_(ImGui::CreateContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(800, 600);
        io.DeltaTime = 1.0f / 100.0f;
        io.Fonts->AddFontFromFileTTF(QUILLMERE_UI_FONT, 15.0f);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;
        install_style(context_);
        frame([] {});  // lets the window exist so that the next frame can hover it
    }
    ~HeadlessUi() { ImGui::DestroyContext(context_); }
    HeadlessUi(const HeadlessUi&) = delete;
    HeadlessUi& operator=(const HeadlessUi&) = delete;

    // One frame whose widgets `draw` adds at the top left of a full-screen window.
    template <class Draw>
    void frame(Draw&& draw) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove);
        std::forward<Draw>(draw)();
        ImGui::End();
        ImGui::Render();
    }

    void pointer(float x, float y) { ImGui::GetIO().MousePos = ImVec2(x, y); }
    void primary(bool down) { ImGui::GetIO().MouseDown[0] = down; }
    void key(ImGuiKey key, bool down) { ImGui::GetIO().KeysDown[key] = down; }
    void type(const char* text) { ImGui::GetIO().AddInputCharactersUTF8(text); }
    void step_seconds(float seconds) { ImGui::GetIO().DeltaTime = seconds; }

private:
    ImGuiContext* context_;
};

// Moves the pointer to (x, y), then presses and releases the button, a frame
// each; what the press frame or else the release frame reported.
template <class Pass>
auto click_at(HeadlessUi& ui, float x, float y, Pass&& pass, int button = 0) {
    ui.pointer(x, y);
    pass();
    ImGui::GetIO().MouseDown[button] = true;
    auto pressed = pass();
    ImGui::GetIO().MouseDown[button] = false;
    auto released = pass();
    return pressed ? pressed : released;
}

}  // namespace quillmere::app::testing
