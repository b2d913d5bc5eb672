#pragma once
// The platform layer the interface draws into: a GLFW window with an OpenGL
// context and a Dear ImGui frame loop.
#include <functional>
#include <string>

namespace quillmere::app {

struct WindowOptions {
    std::string title = "Quillmere";
    int width = 1240;  // points
    int height = 820;
    int min_width = 880;
    int min_height = 560;
};

// Called once per frame between ImGui's NewFrame and Render.
using FrameCallback = std::function<void()>;

// Opens the window and runs the loop until it is closed or a termination
// signal arrives. Gives the process exit code: 0 on a clean close, 1 when the
// window could not be made (the reason goes to standard error).
int run_gui_host(const WindowOptions& options, const FrameCallback& frame);

}  // namespace quillmere::app
