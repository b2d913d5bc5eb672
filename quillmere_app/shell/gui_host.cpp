#include "quillmere_app/shell/gui_host.hpp"

#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <format>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "quillmere_app/shell/after_click.hpp"
#include "quillmere_app/shell/interface_font.hpp"
#include "quillmere_app/shell/job_thread.hpp"
#include "quillmere_app/shell/state_report.hpp"
#include "quillmere_app/ui/draw_lists.hpp"
#include "quillmere_app/ui/sense.hpp"
#include "quillmere_app/ui/wake.hpp"
#include "quillmere_app/widgets/icons.hpp"
#include "quillmere_app/widgets/style.hpp"
#include "quillmere_core/numbers.hpp"
#include "quillmere_text/utf8.hpp"

#if defined(QUILLMERE_SANITIZE)
#include <dlfcn.h>
#include <link.h>
#endif

namespace quillmere::app {
namespace {

std::atomic<bool> g_stop_requested{false};
// The write end of the pipe that wakes the loop: a signal handler may not
// call into GLFW, so a watcher thread does it for the handler.
std::atomic<int> g_signal_pipe{-1};

extern "C" void on_stop_signal(int) {
    g_stop_requested.store(true);
    const int saved = errno;
    if (const int fd = g_signal_pipe.load(); fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

void post_empty_event() { glfwPostEmptyEvent(); }

// Turns each byte written to the signal pipe into an empty GLFW event; ends
// when the write end is closed.
class SignalWatcher {
public:
    SignalWatcher() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        read_end_ = fds[0];
        g_signal_pipe.store(fds[1]);
        thread_ = std::thread([fd = read_end_] {
            char byte = 0;
            for (;;) {
                const ssize_t n = ::read(fd, &byte, 1);
                if (n == 1) glfwPostEmptyEvent();
                else if (n == 0 || errno != EINTR) return;
            }
        });
        name_thread(thread_, "quillmere-signals");
    }
    ~SignalWatcher() {
        const int fd = g_signal_pipe.exchange(-1);
        if (fd >= 0) ::close(fd);
        if (thread_.joinable()) thread_.join();
        if (read_end_ >= 0) ::close(read_end_);
    }
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    int read_end_ = -1;
    std::thread thread_;
};

// When QUILLMERE_FRAME_COUNT_FILE names a file, the number of frames drawn
// so far is kept in it, for the tests that watch an idle window from outside.
// When QUILLMERE_FRAME_TIME_FILE names one, each frame adds a line with the
// milliseconds from the end of its wait to the end of its swap. These and
// the state report are written by a thread of their own: a rename waits
// behind a save's sync (ours or another program's), and the frames must not.
class FrameCounter {
public:
    explicit FrameCounter(std::optional<std::filesystem::path> report_path) : report_path_(std::move(report_path)) {
        if (const char* path = std::getenv("QUILLMERE_FRAME_COUNT_FILE"); path && path[0]) path_ = path;
        if (const char* path = std::getenv("QUILLMERE_FRAME_TIME_FILE"); path && path[0])
            times_.open(path, std::ios::trunc);
        if (!path_.empty() || times_.is_open() || report_path_) {
            writer_ = std::thread([this] { write_loop(); });
            name_thread(writer_, "quillmere-frames");
        }
    }
    ~FrameCounter() {
        if (!writer_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        writer_.join();
    }
    FrameCounter(const FrameCounter&) = delete;
    FrameCounter& operator=(const FrameCounter&) = delete;

    void started() { start_ = glfwGetTime(); }
    void drawn() {
        if (!writer_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            ++count_;
            if (times_.is_open()) pending_times_.push_back((glfwGetTime() - start_) * 1000.0);
        }
        wake_.notify_one();
    }
    // The state report's new text; a newer one replaces one not yet written.
    void report(std::string text) {
        if (!writer_.joinable() || !report_path_) return;
        {
            std::lock_guard lock(mutex_);
            pending_report_ = std::move(text);
        }
        wake_.notify_one();
    }

private:
    void write_loop() {
        std::uint64_t written = 0;
        std::vector<double> times;
        std::optional<std::string> report;
        for (;;) {
            std::uint64_t count = 0;
            bool stop = false;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] {
                    return stop_ || count_ != written || !pending_times_.empty() || pending_report_;
                });
                count = count_;
                stop = stop_;
                times.swap(pending_times_);
                if (pending_report_) report = std::exchange(pending_report_, std::nullopt);
            }
            // One that could not be written is tried again at the next wake,
            // unless a newer one came.
            if (report && write_state_report(*report_path_, *report)) report.reset();
            for (const double ms : times) times_ << std::format("{:.1f}\n", ms);
            if (!times.empty()) times_.flush();
            times.clear();
            if (count != written && !path_.empty()) {
                // Renamed into place: a test reading it never sees it half written.
                const std::string part = path_ + ".part";
                if (std::ofstream(part, std::ios::trunc) << count << '\n') std::rename(part.c_str(), path_.c_str());
            }
            written = count;
            if (stop) return;
        }
    }

    std::string path_;
    std::ofstream times_;
    std::optional<std::filesystem::path> report_path_;
    double start_ = 0;
    std::mutex mutex_;  // guards the fields below between the loop and the writer
    std::condition_variable wake_;
    std::uint64_t count_ = 0;
    std::vector<double> pending_times_;
    std::optional<std::string> pending_report_;
    bool stop_ = false;
    std::thread writer_;  // last: started once the rest is made
};

// The interface atlas built on a worker thread: rasterising both faces over
// every base block takes a tenth of a second or more, which at the start
// runs beside the window's creation and later beside the frames. Nothing of
// the toolkit's context is touched there but its allocation count. The
// characters a drawing brings are looked up there too: a font of 65,536
// glyphs took the window a twentieth of a second to sort out.
class AtlasBuilder {
public:
    AtlasBuilder() = default;
    AtlasBuilder(const AtlasBuilder&) = delete;
    AtlasBuilder& operator=(const AtlasBuilder&) = delete;
    ~AtlasBuilder() {
        if (thread_.joinable()) thread_.join();
    }

    bool running() const { return thread_.joinable(); }
    // The first atlas, of the base blocks.
    void build(float scale) {
        run([this, scale] { built_ = build_interface_atlas(scale, set_); });
    }
    // The characters frames wanted that the atlas in use does not show; a
    // new atlas when an installed font has one of them.
    void grow(float scale, std::vector<char32_t> wanted, std::vector<bool> shown) {
        run([this, scale, wanted = std::move(wanted), shown = std::move(shown)] {
            const auto shows = [&shown](char32_t c) { return shown_in(shown, c); };
            if (want_characters(set_, wanted, shows, installed_font_for)) built_ = build_interface_atlas(scale, set_);
        });
    }
    // Once the job has ended (with `wait`, after waiting for it): the atlas
    // it built, if it built one.
    std::optional<InterfaceAtlas> take(bool wait) {
        if (!thread_.joinable() || (!wait && !done_.load())) return std::nullopt;
        thread_.join();
        return std::exchange(built_, std::nullopt);
    }

private:
    template <class Job>
    void run(Job job) {
        done_.store(false);
        thread_ = std::thread([this, job = std::move(job)] {
            job();
            done_.store(true);
            ui::wake_ui();
        });
        name_thread(thread_, work_thread_name);
    }

    InterfaceFontSet set_;  // the job's alone while one runs
    std::atomic<bool> done_{false};
    std::optional<InterfaceAtlas> built_;
    std::thread thread_;
};

// After any input the toolkit needs a few frames to settle its layout (a
// window that appears measures itself in its first frame); then the loop
// sleeps until an event or the soonest deadline the program asked for.
constexpr int settle_frames = 3;
// A focused text field keeps its caret blinking.
constexpr double caret_blink_seconds = 0.4;
// A widget held down with the pointer may repeat (a stepper's hold) while
// the pointer rests.
constexpr double held_widget_seconds = 0.05;

StateReport state_report(GLFWwindow* window, float scale, std::uint64_t frames, ui::FrameOutput& output) {
    StateReport report;
    report.frames = frames;
    glfwGetWindowPos(window, &report.window_x, &report.window_y);
    glfwGetFramebufferSize(window, &report.window_width, &report.window_height);
    report.scale = scale;
    report.panels = shown_panels();
    report.widgets = std::move(output.widgets);
    // Where the frame saw the pointer, in pixels from the client area: a test
    // that moved it knows the window has drawn a frame with it there.
    const ImVec2 at = ImGui::GetIO().MousePos;
    report.state.emplace_back("pointer", ImGui::IsMousePosValid(&at)
                                             ? std::format("{} {}", core::saturating_round<long>(at.x * scale),
                                                           core::saturating_round<long>(at.y * scale))
                                             : std::string("none"));
    report.state.insert(report.state.end(), std::make_move_iterator(output.state.begin()),
                        std::make_move_iterator(output.state.end()));
    return report;
}

void wait_for_events(std::optional<double> wait) {
    if (!wait) glfwWaitEvents();
    else if (*wait <= 0.0) glfwPollEvents();
    else glfwWaitEventsTimeout(*wait);
}

void on_glfw_error(int code, const char* description) {
    std::fprintf(stderr, "Quillmere: window system error %d: %s\n", code, description);
}

#if defined(QUILLMERE_SANITIZE)
// The GL stack unloads its drivers at shutdown; pinning every loaded library
// lets the leak checker name the system library a leak comes from.
void pin_loaded_libraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
void pin_loaded_libraries() {}
#endif

std::string last_glfw_error(int* code) {
    const char* description = nullptr;
    *code = glfwGetError(&description);
    return description ? description : "";
}

ui::Key key_from_glfw(int key) {
    using ui::Key;
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z) return static_cast<Key>(static_cast<int>(Key::A) + key - GLFW_KEY_A);
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return static_cast<Key>(static_cast<int>(Key::Num0) + key - GLFW_KEY_0);
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + key - GLFW_KEY_F1);
    switch (key) {
    case GLFW_KEY_ESCAPE: return Key::Escape;
    case GLFW_KEY_ENTER: case GLFW_KEY_KP_ENTER: return Key::Enter;
    case GLFW_KEY_TAB: return Key::Tab;
    case GLFW_KEY_BACKSPACE: return Key::Backspace;
    case GLFW_KEY_INSERT: return Key::Insert;
    case GLFW_KEY_DELETE: return Key::Delete;
    case GLFW_KEY_SPACE: return Key::Space;
    case GLFW_KEY_LEFT: return Key::Left;
    case GLFW_KEY_RIGHT: return Key::Right;
    case GLFW_KEY_UP: return Key::Up;
    case GLFW_KEY_DOWN: return Key::Down;
    case GLFW_KEY_HOME: return Key::Home;
    case GLFW_KEY_END: return Key::End;
    case GLFW_KEY_PAGE_UP: return Key::PageUp;
    case GLFW_KEY_PAGE_DOWN: return Key::PageDown;
    case GLFW_KEY_MINUS: case GLFW_KEY_KP_SUBTRACT: return Key::Minus;
    case GLFW_KEY_EQUAL: case GLFW_KEY_KP_ADD: return Key::Equals;
    case GLFW_KEY_LEFT_BRACKET: return Key::LeftBracket;
    case GLFW_KEY_RIGHT_BRACKET: return Key::RightBracket;
    case GLFW_KEY_COMMA: return Key::Comma;
    case GLFW_KEY_PERIOD: return Key::Period;
    case GLFW_KEY_SLASH: return Key::Slash;
    case GLFW_KEY_BACKSLASH: return Key::Backslash;
    case GLFW_KEY_SEMICOLON: return Key::Semicolon;
    case GLFW_KEY_APOSTROPHE: return Key::Apostrophe;
    case GLFW_KEY_GRAVE_ACCENT: return Key::Grave;
    default: return Key::Unknown;
    }
}

// What the layout puts on a printable key, when GLFW knows it.
ui::Key logical_key(int key, int scancode, ui::Key physical) {
    const char* name = glfwGetKeyName(key, scancode);
    if (!name || !name[0] || name[1]) return physical;
    char c = name[0];
    if (c >= 'a' && c <= 'z') return static_cast<ui::Key>(static_cast<int>(ui::Key::A) + (c - 'a'));
    if (c >= '0' && c <= '9') return static_cast<ui::Key>(static_cast<int>(ui::Key::Num0) + (c - '0'));
    return physical;
}

// Collects the window's key and text events in order, after ImGui has seen them.
struct EventCollector {
    std::vector<ui::InputEvent> events;
    bool close_requested = false;
    GLFWkeyfun previous_key = nullptr;
    GLFWcharfun previous_char = nullptr;
    std::vector<ui::PointerEvent> pointer_events;
    GLFWmousebuttonfun previous_button = nullptr;
    GLFWscrollfun previous_scroll = nullptr;
    GLFWcursorposfun previous_cursor = nullptr;
    GLFWwindowfocusfun previous_focus = nullptr;
    GLFWcursorenterfun previous_enter = nullptr;
    bool input_seen = false;  // since the last frame
    AfterClick after_click;
    // The toolkit's pointer buttons follow the frames the changes are given in.
    GivenButtons buttons;
    std::uint8_t buttons_shown = 0;
    // The pointer as of the last event read (none once it left the window
    // or the window moved), and where it was at the first button change
    // since the last frame.
    std::optional<ui::Point> pointer;
    std::optional<ui::Point> button_at;
};

EventCollector* collector_of(GLFWwindow* window) {
    return static_cast<EventCollector*>(glfwGetWindowUserPointer(window));
}

// A key as the toolkit and the program get it, once its frame has come.
void give_key(GLFWwindow* window, EventCollector& collector, const HeldKey& held) {
    if (collector.previous_key) collector.previous_key(window, held.key, held.scancode, held.action, held.mods);
    ui::KeyEvent event;
    event.physical = key_from_glfw(held.key);
    event.key = logical_key(held.key, held.scancode, event.physical);
    event.pressed = held.action != GLFW_RELEASE;
    event.repeat = held.action == GLFW_REPEAT;
    event.modifiers.alt = (held.mods & GLFW_MOD_ALT) != 0;
    event.modifiers.ctrl = (held.mods & GLFW_MOD_CONTROL) != 0;
    event.modifiers.shift = (held.mods & GLFW_MOD_SHIFT) != 0;
    event.modifiers.command = event.modifiers.ctrl;
    // Ctrl+C, X and V stay key presses: copy, cut and paste go through the
    // shortcut table like every other action, so that their bindings hold.
    if (event.key != ui::Key::Unknown || event.physical != ui::Key::Unknown) collector.events.emplace_back(event);
}

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    collector->after_click.add(HeldKey{key, scancode, action, mods, action != GLFW_RELEASE});
}

std::optional<std::string> clipboard_of(GLFWwindow* window) {
    const char* text = glfwGetClipboardString(window);
    if (!text || !text[0]) return std::nullopt;
    return std::string(text);
}

void give_character(GLFWwindow* window, EventCollector& collector, unsigned int codepoint) {
    if (collector.previous_char) collector.previous_char(window, codepoint);
    if (codepoint < 0x20 || codepoint == 0x7F || !text::is_scalar_value(codepoint)) return;
    std::string text;
    text::append_utf8(text, static_cast<char32_t>(codepoint));
    // Consecutive characters of one frame make one text event.
    if (!collector.events.empty())
        if (auto* last = std::get_if<ui::TextEvent>(&collector.events.back())) {
            last->text += text;
            return;
        }
    collector.events.emplace_back(ui::TextEvent{std::move(text)});
}

void on_char(GLFWwindow* window, unsigned int codepoint) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    collector->after_click.add(HeldCharacter{codepoint});
}

// The keys, characters and button changes whose frame has come; true when
// more wait.
bool give_frame_input(GLFWwindow* window, EventCollector& collector) {
    const std::vector<HeldInput> inputs = collector.after_click.frame();
    for (const HeldInput& input : inputs) {
        if (const auto* key = std::get_if<HeldKey>(&input)) give_key(window, collector, *key);
        else if (const auto* character = std::get_if<HeldCharacter>(&input))
            give_character(window, collector, character->codepoint);
    }
    collector.buttons_shown = collector.buttons.frame(inputs);
    return collector.after_click.waiting();
}

std::optional<std::uint8_t> canvas_button(int button) {
    switch (button) {
    case GLFW_MOUSE_BUTTON_LEFT: return ui::primary_button;
    case GLFW_MOUSE_BUTTON_RIGHT: return ui::secondary_button;
    case GLFW_MOUSE_BUTTON_MIDDLE: return ui::middle_button;
    default: return std::nullopt;
    }
}

void on_mouse_button(GLFWwindow* window, int button, int action, int mods) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    if (!collector->button_at) collector->button_at = collector->pointer;
    if (collector->previous_button) collector->previous_button(window, button, action, mods);
    collector->after_click.add(HeldButton{button, action == GLFW_PRESS});
    if (auto b = canvas_button(button)) collector->pointer_events.emplace_back(ui::ButtonEvent{*b, action == GLFW_PRESS});
}

// GLFW gives wheel movement in lines.
void on_scroll(GLFWwindow* window, double dx, double dy) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    if (collector->previous_scroll) collector->previous_scroll(window, dx, dy);
    collector->pointer_events.emplace_back(
        ui::WheelEvent{static_cast<float>(dx), static_cast<float>(dy), ui::WheelUnit::Lines});
}

void on_cursor_pos(GLFWwindow* window, double x, double y) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    collector->pointer = ui::Point{static_cast<float>(x), static_cast<float>(y)};
    if (collector->previous_cursor) collector->previous_cursor(window, x, y);
}

void on_focus(GLFWwindow* window, int focused) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    if (collector->previous_focus) collector->previous_focus(window, focused);
}

void on_cursor_enter(GLFWwindow* window, int entered) {
    EventCollector* collector = collector_of(window);
    if (!collector) return;
    collector->input_seen = true;
    if (!entered) collector->pointer.reset();
    if (collector->previous_enter) collector->previous_enter(window, entered);
}

// A size change or an uncovered window shows its new pixels settled too.
void on_window_change(GLFWwindow* window, int, int) {
    if (EventCollector* collector = collector_of(window)) collector->input_seen = true;
}
// Under a pointer at rest the window's own coordinates of it change.
void on_window_moved(GLFWwindow* window, int, int) {
    if (EventCollector* collector = collector_of(window)) {
        collector->input_seen = true;
        collector->pointer.reset();
    }
}
void on_refresh(GLFWwindow* window) {
    if (EventCollector* collector = collector_of(window)) collector->input_seen = true;
}

std::array<bool, 3> buttons_down(GLFWwindow* window) {
    return {glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS,
            glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS,
            glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_MIDDLE) == GLFW_PRESS};
}

void on_close(GLFWwindow* window) {
    glfwSetWindowShouldClose(window, GLFW_FALSE);
    if (EventCollector* collector = collector_of(window)) collector->close_requested = true;
}

std::optional<ui::Size> work_area_points(float scale) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    if (!monitor) return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        if (!mode) return std::nullopt;
        w = mode->width;
        h = mode->height;
    }
    return ui::Size{static_cast<float>(w) / scale, static_cast<float>(h) / scale};
}

ui::Viewport read_viewport(GLFWwindow* window, float scale, bool close_requested) {
    ui::Viewport viewport;
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &w, &h);
    viewport.inner = ui::WindowRect{x / scale, y / scale, w / scale, h / scale};
    int left = 0, top = 0, right = 0, bottom = 0;
    glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
    viewport.outer = ui::WindowRect{(x - left) / scale, (y - top) / scale, (w + left + right) / scale,
                              (h + top + bottom) / scale};
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor())
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor))
            viewport.monitor = ui::Size{mode->width / scale, mode->height / scale};
    viewport.minimised = glfwGetWindowAttrib(window, GLFW_ICONIFIED) != 0;
    viewport.maximised = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) != 0;
    viewport.close_requested = close_requested;
    return viewport;
}

GLFWcursor* standard_cursor(ui::Cursor cursor, std::array<GLFWcursor*, ui::cursor_count>& cache) {
    int shape = GLFW_ARROW_CURSOR;
    switch (cursor) {
    case ui::Cursor::Default: return nullptr;
    case ui::Cursor::Text: shape = GLFW_IBEAM_CURSOR; break;
    case ui::Cursor::Hand: shape = GLFW_HAND_CURSOR; break;
    case ui::Cursor::Crosshair: shape = GLFW_CROSSHAIR_CURSOR; break;
    case ui::Cursor::Move: shape = GLFW_HAND_CURSOR; break;
    case ui::Cursor::ResizeHorizontal: shape = GLFW_HRESIZE_CURSOR; break;
    case ui::Cursor::ResizeVertical: shape = GLFW_VRESIZE_CURSOR; break;
    case ui::Cursor::NotAllowed: shape = GLFW_ARROW_CURSOR; break;
    case ui::Cursor::Hidden: {
        auto& hidden = cache[static_cast<std::size_t>(cursor)];
        if (!hidden) {
            // One clear pixel: GLFW 3.3 hides the cursor only window-wide.
            unsigned char clear[4] = {0, 0, 0, 0};
            GLFWimage image{1, 1, clear};
            hidden = glfwCreateCursor(&image, 0, 0);
        }
        return hidden;
    }
    }
    auto& slot = cache[static_cast<std::size_t>(cursor)];
    if (!slot) slot = glfwCreateStandardCursor(shape);
    return slot;
}

class CallbackApp final : public HostedApp {
public:
    explicit CallbackApp(FrameCallback frame) : frame_(std::move(frame)) {}
    void update(ui::Tick& frame) override {
        if (frame_) frame_();
        if (frame.input.viewport.close_requested || frame.input.viewport.stop_signal) frame.output.close = true;
    }

private:
    FrameCallback frame_;
};

}  // namespace

std::optional<FramePointer> frame_pointer(std::optional<ui::Point> live, std::optional<ui::Point> read,
                                          std::optional<ui::Point> button_at) {
    if (!live) return std::nullopt;
    const ui::Point events = read.value_or(*live);
    if (button_at && *button_at != events) return FramePointer{*button_at, true};
    return FramePointer{events, false};
}

ui::Size fit_window_size(ui::Size requested, ui::Size minimum, std::optional<ui::Size> work_area) {
    auto fit = [](float want, float least, std::optional<float> most) {
        if (!std::isfinite(want)) want = least;
        if (most && std::isfinite(*most)) want = std::min(want, *most);
        return std::max(want, least);
    };
    return ui::Size{fit(requested.width, minimum.width, work_area ? std::optional(work_area->width) : std::nullopt),
                    fit(requested.height, minimum.height,
                        work_area ? std::optional(work_area->height) : std::nullopt)};
}

std::expected<int, WindowError> run_gui_host(const WindowOptions& options, const AppCreator& creator) {
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
    glfwSetErrorCallback(on_glfw_error);
    if (!glfwInit()) {
        int code = 0;
        std::string text = last_glfw_error(&code);
        return std::unexpected(WindowError{WindowErrorKind::WindowRefused, text});
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_MAXIMIZED, options.maximised ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_id.c_str());
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_id.c_str());
    float scale = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        float sx = 1.0f, sy = 1.0f;
        glfwGetMonitorContentScale(monitor, &sx, &sy);
        if (sx > 0.0f) scale = sx;
    }
    AtlasBuilder atlas_builder;
    atlas_builder.build(scale);
    // A saved size that no longer fits the screen must not stop every start.
    const ui::Size size = fit_window_size({options.width, options.height}, {options.min_width, options.min_height},
                                          work_area_points(scale));
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(size.width * scale), static_cast<int>(size.height * scale),
                                          options.title.c_str(), nullptr, nullptr);
    if (!window) {
        int code = 0;
        std::string text = last_glfw_error(&code);
        WindowErrorKind kind = WindowErrorKind::WindowRefused;
        if (code == GLFW_VERSION_UNAVAILABLE || code == GLFW_API_UNAVAILABLE) kind = WindowErrorKind::ContextFailed;
        if (code == GLFW_FORMAT_UNAVAILABLE) kind = WindowErrorKind::NoConfiguration;
        glfwTerminate();
        return std::unexpected(WindowError{kind, text});
    }
    {
        std::vector<std::uint8_t> icon = window_icon_pixels(options.icon_side);
        const GLFWimage image{static_cast<int>(options.icon_side), static_cast<int>(options.icon_side), icon.data()};
        glfwSetWindowIcon(window, 1, &image);
    }
    glfwSetWindowSizeLimits(window, static_cast<int>(options.min_width * scale),
                            static_cast<int>(options.min_height * scale), GLFW_DONT_CARE, GLFW_DONT_CARE);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    // Taken before the context exists: its building counts its allocations in the context.
    InterfaceAtlas first_atlas = std::move(*atlas_builder.take(true));
    ImGuiContext* imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    InterfaceAtlas installed_atlas;
    install_interface_atlas(io, installed_atlas, std::move(first_atlas));
    install_style(imgui);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    auto shut_down = [&] {
        pin_loaded_libraries();
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
    };
    if (!ImGui_ImplOpenGL2_Init()) {
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
        glfwDestroyWindow(window);
        glfwTerminate();
        return std::unexpected(WindowError{WindowErrorKind::PainterFailed, "the OpenGL 2 painter did not start"});
    }
    // Lists cut at their vertex offsets let a window pass the 65,536 vertices
    // of 16-bit indices, which the backend draws only from a list's start.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;

    // After ImGui's own callbacks, so that ImGui sees every event first.
    EventCollector collector;
    glfwSetWindowUserPointer(window, &collector);
    collector.previous_key = glfwSetKeyCallback(window, on_key);
    collector.previous_char = glfwSetCharCallback(window, on_char);
    collector.previous_button = glfwSetMouseButtonCallback(window, on_mouse_button);
    collector.previous_scroll = glfwSetScrollCallback(window, on_scroll);
    collector.previous_cursor = glfwSetCursorPosCallback(window, on_cursor_pos);
    collector.previous_focus = glfwSetWindowFocusCallback(window, on_focus);
    collector.previous_enter = glfwSetCursorEnterCallback(window, on_cursor_enter);
    glfwSetFramebufferSizeCallback(window, on_window_change);
    glfwSetWindowPosCallback(window, on_window_moved);
    glfwSetWindowRefreshCallback(window, on_refresh);
    glfwSetWindowCloseCallback(window, on_close);

    CreationContext context{window, imgui, glfwGetX11Display(), static_cast<unsigned long>(glfwGetX11Window(window))};
    std::unique_ptr<HostedApp> app = creator ? creator(context) : nullptr;
    if (!app) {
        shut_down();
        return std::unexpected(WindowError{WindowErrorKind::CreatorFailed, "the application could not be made"});
    }

    std::array<GLFWcursor*, ui::cursor_count> cursors{};
    // Workers and the signal handler end the wait through empty events.
    ui::set_waker(post_empty_event);
    SignalWatcher signals;
    if (g_stop_requested.load()) glfwPostEmptyEvent();  // a signal before the watcher started
    const std::optional<std::filesystem::path> report_path = state_report_path();
    FrameCounter frames(report_path);
    std::optional<StateReportChanges> report;
    if (report_path) report.emplace();
    std::uint64_t frames_drawn = 0;
    // The installed fonts' coverage is read on a worker thread, before a drawing asks for it.
    (void)spawn_named_thread(std::string(work_thread_name), [] { (void)installed_font_for(U' '); });
    std::optional<double> wait = 0.0;
    // Characters frames asked for while the atlas builder was busy.
    std::vector<char32_t> wanted_characters;
    int settling = settle_frames;
    int exit_code = 0;
    for (;;) {
        wait_for_events(wait);
        frames.started();
        const bool stop_signal = g_stop_requested.exchange(false);
        // Events the display had sent before the signal belong to this frame.
        if (stop_signal) glfwPollEvents();
        if (collector.input_seen) settling = settle_frames;
        collector.input_seen = false;
        if (give_frame_input(window, collector)) settling = std::max(settling, 1);
        ui::Tick frame;
        frame.input.time = glfwGetTime();
        frame.input.events = std::move(collector.events);
        collector.events.clear();
        frame.input.pointer_events = std::move(collector.pointer_events);
        collector.pointer_events.clear();
        frame.input.buttons_down = buttons_down(window);
        frame.input.viewport = read_viewport(window, scale, collector.close_requested);
        frame.input.viewport.stop_signal = stop_signal;
        collector.close_requested = false;
        frame.input.zoom = scale;
        frame.input.focus_live = io.WantTextInput;
        frame.input.focus_recorded = io.WantTextInput || ImGui::IsAnyItemFocused();
        frame.input.read_clipboard = [window] { return clipboard_of(window); };
        frame.input.report_widgets = report.has_value();

        ImGui_ImplOpenGL2_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        for (int b = 0; b < GivenButtons::count; ++b) io.MouseDown[b] = ((collector.buttons_shown >> b) & 1) != 0;
        const std::optional<ui::Point> live =
            ImGui::IsMousePosValid() ? std::optional(ui::Point{io.MousePos.x, io.MousePos.y}) : std::nullopt;
        if (const auto seen = frame_pointer(live, collector.pointer, collector.button_at)) {
            io.MousePos = ImVec2(seen->at.x, seen->at.y);
            if (seen->at_button) settling = std::max(settling, 1);
        }
        collector.button_at.reset();
        ImGui::NewFrame();
        if (report) ui::collect_reported_widgets(&frame.output.widgets);
        app->update(frame);
        ui::collect_reported_widgets(nullptr);
        ImGui::Render();
        int fb_width = 0, fb_height = 0;
        glfwGetFramebufferSize(window, &fb_width, &fb_height);
        glViewport(0, 0, fb_width, fb_height);
        const auto clear = app->clear_colour();
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glClear(GL_COLOR_BUFFER_BIT);
        {
            ui::DrawListViews lists(*ImGui::GetDrawData());
            ImGui_ImplOpenGL2_RenderDrawData(lists.data());
        }
        app->frame_rendered();
        glfwSwapBuffers(window);
        frames.drawn();
        ++frames_drawn;
        if (report)
            if (auto text = report->offer(state_report(window, scale, frames_drawn, frame.output)))
                frames.report(std::move(*text));

        const ui::FrameOutput& out = frame.output;
        if (out.title) glfwSetWindowTitle(window, out.title->c_str());
        if (out.min_inner_size)
            glfwSetWindowSizeLimits(window, static_cast<int>(out.min_inner_size->width * scale),
                                    static_cast<int>(out.min_inner_size->height * scale), GLFW_DONT_CARE,
                                    GLFW_DONT_CARE);
        if (out.inner_size)
            glfwSetWindowSize(window, static_cast<int>(out.inner_size->width * scale),
                              static_cast<int>(out.inner_size->height * scale));
        if (out.clipboard_text) glfwSetClipboardString(window, out.clipboard_text->c_str());
        if (out.cursor != ui::Cursor::Default) glfwSetCursor(window, standard_cursor(out.cursor, cursors));
        // Characters the atlas lacks join it once an atlas built with them
        // on a worker has come; the frame after shows them.
        wanted_characters.insert(wanted_characters.end(), out.wanted_characters.begin(), out.wanted_characters.end());
        if (auto built = atlas_builder.take(false)) {
            ImGui_ImplOpenGL2_DestroyFontsTexture();
            install_interface_atlas(io, installed_atlas, std::move(*built));
            settling = std::max(settling, 1);
        }
        if (!wanted_characters.empty() && !atlas_builder.running())
            atlas_builder.grow(scale, std::exchange(wanted_characters, {}), installed_atlas.shown);
        // The soonest of: the deadline the program asked for, the caret's
        // next blink, the frames input still needs; else until an event.
        wait = out.repaint_after;
        if (io.WantTextInput) wait = std::min(wait.value_or(caret_blink_seconds), caret_blink_seconds);
        if (ImGui::IsAnyItemActive() && ImGui::IsAnyMouseDown())
            wait = std::min(wait.value_or(held_widget_seconds), held_widget_seconds);
        if (settling > 0) {
            --settling;
            wait = 0.0;
        }
        if (out.close) {
            exit_code = out.exit_code;
            break;
        }
    }
    // Its building must not outlive the context it counts its allocations in.
    (void)atlas_builder.take(true);
    ui::set_waker(nullptr);
    app.reset();
    for (GLFWcursor* cursor : cursors)
        if (cursor) glfwDestroyCursor(cursor);
    shut_down();
    return exit_code;
}

int run_gui_host(const WindowOptions& options, const FrameCallback& frame) {
    auto result = run_gui_host(options, AppCreator([&](const CreationContext&) -> std::unique_ptr<HostedApp> {
                                   return std::make_unique<CallbackApp>(frame);
                               }));
    if (!result) {
        std::fprintf(stderr, "Quillmere: %s\n", result.error().text.c_str());
        return 1;
    }
    return 0;
}

}  // namespace quillmere::app
