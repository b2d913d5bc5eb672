// Counts the frames a window draws as the X server sees them: one line per
// damage event on the window, in milliseconds of the wall clock (as
// `date +%s%3N` gives them), written as it comes. It needs nothing from the
// program it watches.
// Usage: quillmere_damage_frames WINDOW_ID FILE (ends when the window goes or on SIGTERM)
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

volatile std::sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

int ignore_errors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW_ID FILE\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (end == argv[1] || *end != '\0' || id == 0) {
        std::fprintf(stderr, "damage_frames: %s is no window id\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "damage_frames: no X display\n");
        return 1;
    }
    int event_base = 0, error_base = 0;
    if (!XDamageQueryExtension(display, &event_base, &error_base)) {
        std::fprintf(stderr, "damage_frames: the X server has no DAMAGE extension\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    XSetErrorHandler(ignore_errors);
    const Window window = id;
    XSelectInput(display, window, StructureNotifyMask);
    // One event for each time the damage goes from none to some: the report
    // is taken back at once, so that each drawn frame gives its own event.
    const Damage damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    XSync(display, False);
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    while (!stop) {
        if (XPending(display) == 0) {
            if (poll(&watch, 1, 200) < 0) break;
            if (XPending(display) == 0) continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == DestroyNotify) break;
        if (event.type != event_base + XDamageNotify) continue;
        XDamageSubtract(display, damage, None, None);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
        std::fprintf(out, "%.1f\n", ms);
        std::fflush(out);
    }
    std::fclose(out);
    XCloseDisplay(display);
    return 0;
}
