/*
 * Opens a GLFW window, sets up Dear ImGui on its OpenGL context and runs the frame callback until
 * the window is to close. Set-up goes from window system to window, context, ImGui and its two
 * backends, and the shutdown undoes it in reverse because each layer uses the one below.
 * Termination signals only raise a flag, which the loop turns into an ordinary close request, so
 * they take the same shutdown path.
 */
#include "quillmere_app/gui_host.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <vector>

#include "quillmere_app/icons.hpp"
#include "quillmere_app/style.hpp"

#if defined(QUILLMERE_SANITIZE)
#include <dlfcn.h>
#include <link.h>
#endif

namespace quillmere::app {
namespace {

std::atomic<bool> g_stop_requested{false};

// Only stores to an atomic, since little else is allowed in a signal handler; the loop does the
// real work.
extern "C" void on_stop_signal(int) { g_stop_requested.store(true); }

void on_glfw_error(int code, const char* description) {
    std::fprintf(stderr, "Quillmere: window system error %d: %s\n", code, description);
}

// Basic Latin, Latin-1, Latin Extended-A, General Punctuation and Arrows:
// the ranges the interface texts use.
const ImWchar k_ui_ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x2190, 0x21FF, 0};

void load_ui_font(ImGuiIO& io, float scale) {
    ImFontConfig config;
    config.OversampleH = 2;
    // ImGui keeps the pointer to the ranges until the font atlas is built, so the array has to
    // outlive this call.
    if (!io.Fonts->AddFontFromFileTTF(QUILLMERE_UI_FONT, 15.0f * scale, &config, k_ui_ranges)) {
        std::fprintf(stderr, "Quillmere: cannot read the interface font %s\n", QUILLMERE_UI_FONT);
        io.Fonts->AddFontDefault();
    }
}

#if defined(QUILLMERE_SANITIZE)
// The GL stack unloads its drivers at shutdown; pinning every loaded library
// lets the leak checker name the system library a leak comes from.
void pin_loaded_libraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // NOLOAD loads nothing new and NODELETE keeps a library that is already present
            // mapped; entries with an empty name are skipped.
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void pin_loaded_libraries() {}
#endif

}  // namespace

int run_gui_host(const WindowOptions& options, const FrameCallback& frame) {
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
    // GLFW allows this before glfwInit, so failures of glfwInit itself are reported too.
    glfwSetErrorCallback(on_glfw_error);
    if (!glfwInit()) {
        std::fprintf(stderr, "Quillmere: cannot start the window system (is a display available?)\n");
        return 1;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    float scale = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        float sx = 1.0f, sy = 1.0f;
        glfwGetMonitorContentScale(monitor, &sx, &sy);
        // Sizes in the options are points: at a content scale of 1.5 the default width of 1240
        // becomes 1860.
        if (sx > 0.0f) scale = sx;
    }
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(options.width * scale),
                                          static_cast<int>(options.height * scale), options.title.c_str(),
                                          nullptr, nullptr);
    if (!window) {
        std::fprintf(stderr, "Quillmere: cannot open a window with OpenGL 2.0 or later\n");
        glfwTerminate();
        return 1;
    }
    {
        // GLFW copies the pixels during the call, so the vector may end with this block.
        std::vector<std::uint8_t> icon = window_icon_pixels(256);
        const GLFWimage image{256, 256, icon.data()};
        glfwSetWindowIcon(window, 1, &image);
    }
    glfwSetWindowSizeLimits(window, static_cast<int>(options.min_width * scale),
                            static_cast<int>(options.min_height * scale), GLFW_DONT_CARE, GLFW_DONT_CARE);
    // The swap interval and the OpenGL backend both need a current context, so this precedes them.
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes its window settings file.
    io.IniFilename = nullptr;
    load_ui_font(io, scale);
    install_style(ImGui::GetCurrentContext());
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL2_Init();

    while (!glfwWindowShouldClose(window)) {
        if (g_stop_requested.load()) glfwSetWindowShouldClose(window, GLFW_TRUE);
        // Sleeps until an event but at most 50 ms, so the callback still runs, and the stop flag
        // is still seen, when no input arrives.
        glfwWaitEventsTimeout(0.05);
        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        if (frame) frame();
        ImGui::Render();
        int fb_width = 0, fb_height = 0;
        // Asked anew each frame, in pixels, which may differ from the window's size and change
        // with it.
        glfwGetFramebufferSize(window, &fb_width, &fb_height);
        glViewport(0, 0, fb_width, fb_height);
        glClearColor(13 / 255.0f, 17 / 255.0f, 23 / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
    }

    // Has to run while the drivers are still loaded, hence before any shutdown call.
    pin_loaded_libraries();
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}

}  // namespace quillmere::app
