// Counts the frames a window draws as the X server sees them: one line per
// damage event on the window, in milliseconds of the wall clock (as
// `date +%s%3N` gives them), written as it comes. It needs nothing from the
// program it watches.
// Usage: quillmere_damage_frames WINDOW_ID FILE
//        quillmere_damage_frames --title SUFFIX FILE
// The second form watches every top-level window made from then on and keeps
// the first whose title ends with SUFFIX, from its very first frame: FILE
// is made once it watches, and the window's id is written to standard
// output once it is known. Ends when the window goes or on SIGTERM.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

int ignore_errors(Display*, XErrorEvent*) { return 0; }

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The window's title, from _NET_WM_NAME or else WM_NAME.
std::string title_of(Display* display, Window window) {
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

bool ends_with(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool by_title = argc == 4 && std::strcmp(argv[1], "--title") == 0;
    if (argc != 3 && !by_title) {
        std::fprintf(stderr, "usage: %s WINDOW_ID FILE\n       %s --title SUFFIX FILE\n", argv[0], argv[0]);
        return 2;
    }
    Window window = 0;
    if (!by_title) {
        char* end = nullptr;
        window = std::strtoul(argv[1], &end, 0);
        if (end == argv[1] || *end != '\0' || window == 0) {
            std::fprintf(stderr, "damage_frames: %s is no window id\n", argv[1]);
            return 2;
        }
    }
    const std::string suffix = by_title ? argv[2] : "";
    const char* path = argv[by_title ? 3 : 2];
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
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    XSetErrorHandler(ignore_errors);
    // One event for each time the damage goes from none to some: the report
    // is taken back at once, so that each drawn frame gives its own event.
    // Until the window is known every new one is watched, and its frames
    // kept aside: the program may draw before it has its title.
    std::map<Window, std::pair<Damage, std::vector<double>>> candidates;
    Damage damage = None;
    if (by_title) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    } else {
        XSelectInput(display, window, StructureNotifyMask);
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
    }
    XSync(display, False);
    std::FILE* out = std::fopen(path, "w");
    if (!out) {
        std::perror(path);
        return 1;
    }
    auto write_frame = [&](double ms) {
        std::fprintf(out, "%.1f\n", ms);
        std::fflush(out);
    };
    auto adopt = [&](Window found) {
        window = found;
        for (auto& [id, watched] : candidates) {
            if (id == found) {
                damage = watched.first;
                for (const double ms : watched.second) write_frame(ms);
            } else {
                XDamageDestroy(display, watched.first);
            }
        }
        candidates.clear();
        std::printf("0x%lx\n", found);
        std::fflush(stdout);
    };
    pollfd watch{ConnectionNumber(display), POLLIN, 0};
    while (!stop) {
        if (XPending(display) == 0) {
            if (poll(&watch, 1, 200) < 0) break;
            if (XPending(display) == 0) continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && window == 0) {
            const Window made = event.xcreatewindow.window;
            XSelectInput(display, made, PropertyChangeMask | StructureNotifyMask);
            candidates[made] = {XDamageCreate(display, made, XDamageReportNonEmpty), {}};
            if (ends_with(title_of(display, made), suffix)) adopt(made);
            continue;
        }
        if (event.type == PropertyNotify && window == 0) {
            const Window changed = event.xproperty.window;
            if (candidates.count(changed) && ends_with(title_of(display, changed), suffix)) adopt(changed);
            continue;
        }
        if (event.type == DestroyNotify) {
            if (event.xdestroywindow.window == window) break;
            candidates.erase(event.xdestroywindow.window);
            continue;
        }
        if (event.type != event_base + XDamageNotify) continue;
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XDamageSubtract(display, notify.damage, None, None);
        const double ms = now_ms();
        if (window != 0 && notify.drawable == window) write_frame(ms);
        else if (auto it = candidates.find(notify.drawable); it != candidates.end()) it->second.second.push_back(ms);
    }
    std::fclose(out);
    XCloseDisplay(display);
    return 0;
}
