#pragma once
// The platform layer the interface draws into: a GLFW window with an OpenGL
// context and a Dear ImGui frame loop, handing each frame's events in order
// to the application.
#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quillmere_app/ui/input.hpp"
#include "quillmere_app/ui/painter.hpp"

struct GLFWwindow;
struct ImGuiContext;

namespace quillmere::app {

struct WindowOptions {
    std::string title = "Quillmere";
    std::string app_id = "quillmere";
    float width = 1240;  // inner size, points
    float height = 820;
    float min_width = 880;
    float min_height = 560;
    bool maximised = false;
    std::uint32_t icon_side = 256;
};

// Why the window framework could not run, in the report's order.
enum class WindowErrorKind : std::uint8_t {
    CreatorFailed,
    WindowRefused,
    EventLoopFailed,
    ContextFailed,
    NoConfiguration,
    PainterFailed,
};
struct WindowError {
    WindowErrorKind kind = WindowErrorKind::WindowRefused;
    std::string text;
};

// What the application creator gets: the window and its native handles.
struct CreationContext {
    GLFWwindow* window = nullptr;
    ImGuiContext* imgui = nullptr;
    void* x_display = nullptr;
    unsigned long x_window = 0;
};

// The application the host calls once per frame on the interface thread.
class HostedApp {
public:
    virtual ~HostedApp() = default;
    virtual void update(ui::Tick& frame) = 0;
    // The frame that update built has been drawn.
    virtual void frame_rendered() {}
    virtual std::array<float, 4> clear_colour() const { return {13 / 255.0f, 17 / 255.0f, 23 / 255.0f, 1.0f}; }
};

using AppCreator = std::function<std::unique_ptr<HostedApp>(const CreationContext&)>;

// A requested inner size that fits the screen's work area and is not below
// the minimum; a size that is not a number becomes the minimum.
ui::Size fit_window_size(ui::Size requested, ui::Size minimum, std::optional<ui::Size> work_area);

// Where a frame shows the pointer to the toolkit, which reads it once a
// frame. The window system's live position can be ahead of events not yet
// read: a frame that saw the pointer past a handle before reading the press
// made on it would give the press to what lies past it. So a frame sees the
// pointer where the events it read leave it (live where none said), and
// where the first button change was when the pointer moved after it (a
// press and moves read together); the next frame then comes at once. None
// while the pointer is out of the toolkit's reach.
struct FramePointer {
    ui::Point at;
    bool at_button = false;
};
std::optional<FramePointer> frame_pointer(std::optional<ui::Point> live, std::optional<ui::Point> read,
                                          std::optional<ui::Point> button_at);

// Opens the window and runs the loop until the application closes it. The
// window's close button reaches the application as the viewport's
// close_requested, a termination signal as its stop_signal; it decides.
// Gives the exit code of the frame that closed it.
std::expected<int, WindowError> run_gui_host(const WindowOptions& options, const AppCreator& creator);

// For tools that only draw: every frame calls `frame`; a close request closes.
using FrameCallback = std::function<void()>;
int run_gui_host(const WindowOptions& options, const FrameCallback& frame);

}  // namespace quillmere::app
