/*
 * Shows the frozen screen in an X11 window of its own and turns X events into the pick's events.
 * start captures the root window, makes a back buffer and maps the window; run then waits for
 * events, passes them through handle to screen_pick_event, and paints the rectangles gathered
 * meanwhile. Painting composes screen, loupe and texts in the back buffer and copies the result to
 * the window in one go. The X objects belong to one object whose destructor releases them, so it
 * must be gone before the display is closed. A pick that cannot start reads as cancelled.
 */
#include "quillmere_app/canvas/screen_pick/windows.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "quillmere_app/canvas/screen_pick/screen_pick.hpp"
#include "quillmere_text/utf8.hpp"

namespace quillmere::app {

namespace {

// The shift that brings a visual's channel mask down to its lowest bit, and
// the mask's width.
struct Channel {
    // The defaults serve a channel whose mask is zero; to_byte and from_byte test the mask first
    // and give 0 for it.
    int shift = 0;
    int bits = 8;
    unsigned long mask = 0;
};
// For the mask 0xF800 the shift is 11 and the width 5. Counting set bits gives the width because a
// visual's masks are contiguous. A zero mask returns early, since its trailing zeros would give a
// shift as wide as the type.
Channel channel_of(unsigned long mask) {
    Channel c;
    c.mask = mask;
    if (mask == 0) return c;
    c.shift = std::countr_zero(mask);
    c.bits = std::popcount(mask);
    return c;
}
// Scales the channel to 0..255 with rounding, so that full strength stays full: with 5 bits, 31
// becomes 255 and 16 becomes (16 * 255 + 15) / 31 = 132.
std::uint32_t to_byte(unsigned long pixel, const Channel& c) {
    if (c.mask == 0) return 0;
    const unsigned long v = (pixel & c.mask) >> c.shift;
    const unsigned long top = (1ul << c.bits) - 1;
    return static_cast<std::uint32_t>(top == 0 ? 0 : (v * 255 + top / 2) / top);
}
// The reverse of to_byte, also rounded: 132 goes back to (132 * 31 + 127) / 255 = 16. Only the low
// byte is used, which lets the caller pass a shifted colour without masking it.
unsigned long from_byte(std::uint32_t byte, const Channel& c) {
    if (c.mask == 0) return 0;
    const unsigned long top = (1ul << c.bits) - 1;
    return (((byte & 0xFF) * top + 127) / 255) << c.shift;
}

// Converts between the loupe's 0x00RRGGBB and the server's pixel values, whatever the order and
// width of the visual's channels. Bits outside the three masks come out as zero.
struct Visual3 {
    Channel red, green, blue;
    unsigned long pixel(std::uint32_t rgb) const {
        return from_byte(rgb >> 16, red) | from_byte(rgb >> 8, green) | from_byte(rgb, blue);
    }
    std::uint32_t rgb(unsigned long pixel) const {
        return (to_byte(pixel, red) << 16) | (to_byte(pixel, green) << 8) | to_byte(pixel, blue);
    }
};

// Core X fonts draw Latin-1; what lies beyond shows as '?'.
std::string latin1_of(std::string_view utf8) {
    std::string out;
    // One byte per code point, not per UTF-8 byte: U+00B7 becomes the single byte 0xB7. Measuring
    // and drawing both go through here, so the widths fit what is drawn.
    for (const char32_t c : text::decode_utf8_lossy(utf8)) out.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
    return out;
}

// Tries patterns from the most exact to the most general; only the last, "fixed", gives up the
// asked size. The caller owns the font and frees it with XFreeFont. Null means that no pattern
// matched; measure then reports a zero size and draw_text draws nothing.
XFontStruct* load_font(Display* display, bool bold, std::int32_t pixels) {
    const std::string weight = bold ? "bold" : "medium";
    const std::string size = std::to_string(std::max(pixels, 1));
    for (const std::string& pattern :
         {"-misc-fixed-" + weight + "-r-normal--" + size + "-*-*-*-*-*-iso8859-1",
         "-*-helvetica-" + weight + "-r-normal--" + size + "-*-*-*-*-*-iso8859-1",
          "-*-*-" + weight + "-r-normal--" + size + "-*-*-*-*-*-iso8859-1",
          "-*-*-*-r-normal--" + size + "-*-*-*-*-*-iso8859-1", std::string("fixed")})
        if (XFontStruct* font = XLoadQueryFont(display, pattern.c_str())) return font;
    return nullptr;
}

// Owns its X objects but only borrows the display, which must outlive it. Call start once, and run
// only when start returned true. It is not copyable, because two copies would free the same
// objects.
class X11Pick final : public PickSurface {
public:
    explicit X11Pick(Display* display) : display_(display) {}
    ~X11Pick() override { release(); }
    X11Pick(const X11Pick&) = delete;
    X11Pick& operator=(const X11Pick&) = delete;

    bool start(const ScreenPickRequest& request);
    ScreenPickResult run();

    std::optional<std::uint32_t> dpi_at(std::int32_t, std::int32_t) override {
        // One DPI for the whole X screen: the desktop's font resource.
        return dpi_of_resource(XGetDefault(display_, "Xft", "dpi"));
    }
    void make_fonts(std::uint32_t dpi) override {
        // The old fonts go first, since the pointers below are overwritten. Sizes are rounded
        // down: at 144 DPI the label gets 13 * 144 / 96 = 19 pixels and the hints 15.
        free_fonts();
        label_font_ = load_font(display_, true, static_cast<std::int32_t>(loupe_label_height * dpi / loupe_base_dpi));
        hint_font_ = load_font(display_, false, static_cast<std::int32_t>(loupe_hint_height * dpi / loupe_base_dpi));
    }
    TextSize measure(LoupeFont which, std::string_view text) override {
        XFontStruct* font = which == LoupeFont::Label ? label_font_ : hint_font_;
        if (!font) return {};
        const std::string s = latin1_of(text);
        // The height is the font's full line, ascent plus descent, the same for every text.
        // draw_text adds the ascent to the top, so text stays within the measured height.
        return {XTextWidth(font, s.data(), static_cast<int>(s.size())), font->ascent + font->descent};
    }
    // Only notes the rectangle; run paints it once no more events are waiting.
    void invalidate(PixelRect rect) override { dirty_.push_back(rect); }
    void move_cursor(std::int32_t x, std::int32_t y) override {
        // With no source window the move is unconditional, and the position is relative to the
        // root window.
        XWarpPointer(display_, None, root_, 0, 0, 0, 0, x, y);
    }

private:
    void paint(PixelRect dirty);
    void draw_text(XFontStruct* font, std::uint32_t colour, PixelPoint at, std::string_view text);
    void handle(XEvent& event, bool& done);
    // Clears the pointers after freeing, so a second call, as from release after make_fonts, frees
    // nothing twice.
    void free_fonts() {
        if (label_font_) XFreeFont(display_, label_font_);
        if (hint_font_) XFreeFont(display_, hint_font_);
        label_font_ = hint_font_ = nullptr;
    }
    // Works on a half-started object too, since each handle is tested before it is freed.
    void release() {
        free_fonts();
        if (grabbed_keyboard_) XUngrabKeyboard(display_, CurrentTime);
        if (grabbed_pointer_) XUngrabPointer(display_, CurrentTime);
        if (window_) XDestroyWindow(display_, window_);
        if (cursor_) XFreeCursor(display_, cursor_);
        if (gc_) XFreeGC(display_, gc_);
        if (back_) XFreePixmap(display_, back_);
        // Frees the pixel data along with the image structure.
        if (image_) XDestroyImage(image_);
        // Waits until the server has handled the requests above, so the grabs and the window are
        // really gone when this returns.
        XSync(display_, False);
        window_ = 0;
        cursor_ = 0;
        gc_ = nullptr;
        back_ = 0;
        image_ = nullptr;
    }

    Display* display_;
    Window root_ = 0;
    Window window_ = 0;
    // As large as the screen, so positions in it equal those in the window and in the capture.
    Pixmap back_ = 0;
    GC gc_ = nullptr;
    Cursor cursor_ = 0;
    XImage* image_ = nullptr;  // the capture as the server gave it
    Visual* visual_ = nullptr;
    int depth_ = 0;
    // Set from the visual's masks in start, before the first pixel is converted.
    Visual3 channels_;
    XFontStruct* label_font_ = nullptr;
    XFontStruct* hint_font_ = nullptr;
    Atom delete_atom_ = 0;
    bool grabbed_keyboard_ = false;
    bool grabbed_pointer_ = false;
    // Keeps the grabs to the first MapNotify of the window.
    bool mapped_ = false;
    // Rectangles in window coordinates, from invalidate and from Expose events, waiting for run;
    // they may overlap or reach outside the screen.
    std::vector<PixelRect> dirty_;
    ScreenPickState state_;
};

// Every early return leaves the things made so far to the destructor. The capture comes before the
// window is created, so the picture cannot contain the eyedropper itself.
bool X11Pick::start(const ScreenPickRequest& request) {
    const int screen = DefaultScreen(display_);
    root_ = RootWindow(display_, screen);
    visual_ = DefaultVisual(display_, screen);
    depth_ = DefaultDepth(display_, screen);
    // Only these two classes split a pixel into channels by masks, which the conversions rely on.
    if (visual_->c_class != TrueColor && visual_->c_class != DirectColor) return false;
    channels_ = {channel_of(visual_->red_mask), channel_of(visual_->green_mask), channel_of(visual_->blue_mask)};
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, root_, &attributes)) return false;
    const int width = attributes.width, height = attributes.height;
    if (width <= 0 || height <= 0) return false;

    // The whole screen, once: moving the pointer never reads it again.
    image_ = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes,
                       ZPixmap);
    if (!image_) return false;
    // A second copy in the loupe's own format, for sampling and magnifying; image_ stays in the
    // server's format, so paint can put it back without converting.
    ScreenCapture& capture = state_.loupe.capture;
    capture.width = static_cast<std::uint32_t>(width);
    capture.height = static_cast<std::uint32_t>(height);
    capture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            capture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                channels_.rgb(XGetPixel(image_, x, y));

    // Has the root's depth, because XPutImage and XCopyArea need matching depths.
    back_ = XCreatePixmap(display_, root_, static_cast<unsigned>(width), static_cast<unsigned>(height),
                          static_cast<unsigned>(depth_));
    if (!back_) return false;
    gc_ = XCreateGC(display_, back_, 0, nullptr);
    if (!gc_) return false;

    Window root_return = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // Puts the loupe at the pointer from the start, without waiting for a first motion.
    XQueryPointer(display_, root_, &root_return, &child, &rx, &ry, &wx, &wy, &mask);
    // The window covers the root from its top-left corner, so window and screen coordinates are
    // the same here.
    state_.loupe.origin = {0, 0};
    state_.loupe.pointer = {rx, ry};
    state_.loupe.hint_lines = request.hint_lines;
    state_.bindings = request.bindings;

    XSetWindowAttributes set{};
    // Keeps the window manager from placing, framing or resizing the window, which must lie
    // exactly over the screen it pictures. It also means no focus is given by the manager, hence
    // the grabs in handle.
    set.override_redirect = True;
    set.event_mask = KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask | FocusChangeMask |
                     StructureNotifyMask;
    // Without a background the server does not clear exposed parts, so no blank area flashes up
    // before the painting.
    set.background_pixmap = None;
    cursor_ = XCreateFontCursor(display_, XC_crosshair);
    set.cursor = cursor_;
    window_ = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            depth_, InputOutput, visual_, CWOverrideRedirect | CWEventMask | CWBackPixmap | CWCursor,
                            &set);
    if (!window_) return false;
    XStoreName(display_, window_, screen_pick_window_name);
    XClassHint hint{const_cast<char*>(screen_pick_window_name), const_cast<char*>(screen_pick_window_name)};
    XSetClassHint(display_, window_, &hint);
    // Asks for a polite close message; handle compares the message with this atom.
    delete_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &delete_atom_, 1);

    // Makes fonts, metrics and layout before the window is mapped, so that the first painting
    // already has a loupe to draw.
    move_loupe(state_.loupe, *this, rx, ry);
    XMapRaised(display_, window_);
    XFlush(display_);
    return true;
}

// Draws into the back buffer, within the clip set by paint, so it must be called between the
// setting and the clearing of that clip.
void X11Pick::draw_text(XFontStruct* font, std::uint32_t colour, PixelPoint at, std::string_view text) {
    if (!font) return;
    const std::string s = latin1_of(text);
    XSetFont(display_, gc_, font->fid);
    XSetForeground(display_, gc_, channels_.pixel(colour));
    // Core fonts draw from the baseline; the layout gives the top.
    XDrawString(display_, back_, gc_, at.x, at.y + font->ascent, s.data(), static_cast<int>(s.size()));
}

// Rebuilds one rectangle of the window. The rectangle is first cut to the screen: left -10 with
// width 50 becomes 0 to 40, and one fully outside is dropped.
void X11Pick::paint(PixelRect dirty) {
    const auto& capture = state_.loupe.capture;
    const std::int32_t x0 = std::max(dirty.left, 0), y0 = std::max(dirty.top, 0);
    const std::int32_t x1 = std::min<std::int64_t>(std::int64_t{dirty.left} + dirty.width, capture.width);
    const std::int32_t y1 = std::min<std::int64_t>(std::int64_t{dirty.top} + dirty.height, capture.height);
    if (x1 <= x0 || y1 <= y0) return;
    XRectangle clip{static_cast<short>(x0), static_cast<short>(y0), static_cast<unsigned short>(x1 - x0),
                    static_cast<unsigned short>(y1 - y0)};
    // Limits all drawing below to the dirty part, so the loupe and its texts can be drawn whole
    // without touching the rest of the buffer.
    XSetClipRectangles(display_, gc_, 0, 0, &clip, 1, Unsorted);
    // The frozen screen first: it wipes the old loupe.
    XPutImage(display_, back_, gc_, image_, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
    if (const auto& layout = state_.loupe.layout) {
        const PixelRect& box = layout->box;
        const std::vector<std::uint32_t> pixels =
            paint_loupe(capture, state_.loupe.pointer.x, state_.loupe.pointer.y, *layout);
        if (box.width > 0 && box.height > 0) {
            // Zero bytes per line lets Xlib work out the row length from the width and the 32-bit
            // padding, so the buffer can only be sized after this call.
            XImage* loupe = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                                         static_cast<unsigned>(box.width), static_cast<unsigned>(box.height), 32, 0);
            if (loupe) {
                // Must come from malloc, since XDestroyImage releases it with the image.
                loupe->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(loupe->bytes_per_line) *
                                                             static_cast<std::size_t>(box.height)));
                if (loupe->data) {
                    for (std::int32_t y = 0; y < box.height; ++y)
                        for (std::int32_t x = 0; x < box.width; ++x)
                            XPutPixel(loupe, x, y,
                                      channels_.pixel(pixels[static_cast<std::size_t>(y) *
                                                                 static_cast<std::size_t>(box.width) +
                                                             static_cast<std::size_t>(x)]));
                    XPutImage(display_, back_, gc_, loupe, 0, 0, box.left, box.top, static_cast<unsigned>(box.width),
                              static_cast<unsigned>(box.height));
                }
                XDestroyImage(loupe);
            }
        }
        // Reads the same pixel that a pick at this pointer would return, so the code shown is the
        // colour picked.
        const core::Rgb under = loupe_pixel(capture, state_.loupe.pointer.x, state_.loupe.pointer.y);
        draw_text(label_font_, loupe_label_colour, layout->label, color_hex_text(under));
        // Positions and lines come from two vectors, so the shorter one sets the count.
        const std::size_t lines = std::min(layout->hints.size(), state_.loupe.hint_lines.size());
        for (std::size_t i = 0; i < lines; ++i)
            draw_text(hint_font_, loupe_hint_colour, layout->hints[i], state_.loupe.hint_lines[i]);
    }
    XSetClipMask(display_, gc_, None);
    // The finished part reaches the window in a single copy, so no half-drawn loupe is seen.
    XCopyArea(display_, back_, window_, gc_, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
              x0, y0);
}

// Translates one X event. Those that concern only the window return early, the others fill a
// PickEvent and reach screen_pick_event below the switch. done is only ever set, never cleared.
void X11Pick::handle(XEvent& event, bool& done) {
    PickEvent e;
    switch (event.type) {
    case MapNotify:
        if (event.xmap.window != window_ || mapped_) return;
        mapped_ = true;
        // A fresh override-redirect window may not be viewable at once: try a little.
        for (int attempt = 0; attempt < 50 && !(grabbed_keyboard_ && grabbed_pointer_); ++attempt) {
            // Only the grab still missing is asked for again, up to 50 times with 10 ms between,
            // so about half a second. If one never succeeds the pick goes on without it.
            if (!grabbed_keyboard_)
                grabbed_keyboard_ =
                    XGrabKeyboard(display_, window_, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            if (!grabbed_pointer_)
                grabbed_pointer_ = XGrabPointer(display_, window_, False, ButtonPressMask | PointerMotionMask,
                                                GrabModeAsync, GrabModeAsync, None, cursor_, CurrentTime) == GrabSuccess;
            if (!(grabbed_keyboard_ && grabbed_pointer_)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return;
    case Expose:
        // Queued like the loupe's own rectangles, so exposures and moves are painted together.
        dirty_.push_back({event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height});
        return;
    case MotionNotify:
        e = {PickEventKind::Move, event.xmotion.x, event.xmotion.y};
        break;
    case ButtonPress:
        // Other buttons, among them the wheel's 4 and 5, are ignored and do not cancel.
        if (event.xbutton.button == Button1) e = {PickEventKind::LeftDown, event.xbutton.x, event.xbutton.y};
        else if (event.xbutton.button == Button3) e.kind = PickEventKind::RightDown;
        else return;
        break;
    case KeyPress: {
        // Index 0 is the key without modifiers, so Shift+C comes as the keysym of c with the shift
        // flag set apart, which is how pick_binding_matches compares them.
        const KeySym sym = XLookupKeysym(&event.xkey, 0);
        // With the keyboard grabbed, the window manager never sees Alt+F4: it closes here.
        if (sym == XK_F4 && (event.xkey.state & Mod1Mask) != 0) {
            e.kind = PickEventKind::Close;
            break;
        }
        const auto key = virtual_key_of_keysym(sym);
        // A key without a code is dropped; Shift or Ctrl pressed alone ends here and does not
        // disturb the pick.
        if (!key) return;
        e.kind = PickEventKind::KeyDown;
        e.key = *key;
        e.shift = (event.xkey.state & ShiftMask) != 0;
        e.ctrl = (event.xkey.state & ControlMask) != 0;
        break;
    }
    case FocusOut:
        // Our own grabs come and go as NotifyGrab and NotifyUngrab.
        if (event.xfocus.mode != NotifyNormal && event.xfocus.mode != NotifyWhileGrabbed) return;
        // The focus went to a child of this window, so it has not left the eyedropper.
        if (event.xfocus.detail == NotifyInferior) return;
        e.kind = PickEventKind::Deactivate;
        break;
    // If something else hides the window, the pick ends as cancelled and the thread does not wait
    // behind an unseen window.
    case UnmapNotify:
        if (event.xunmap.window != window_) return;
        e.kind = PickEventKind::Close;
        break;
    case ClientMessage:
        // The first data item names the protocol, so other client messages are passed over.
        if (static_cast<Atom>(event.xclient.data.l[0]) != delete_atom_) return;
        e.kind = PickEventKind::Close;
        break;
    default: return;
    }
    if (screen_pick_event(state_, *this, e)) done = true;
}

// Sleeps in XNextEvent and paints only when no event is pending. Three queued motions add up to
// six rectangles, but all are painted after the third, with the newest layout, so the loupe does
// not lag behind the pointer.
ScreenPickResult X11Pick::run() {
    bool done = false;
    while (!done) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event, done);
        if (done || XPending(display_) == 0) {
            std::vector<PixelRect> rects;
            // Swapping empties dirty_ before painting, so each rectangle is painted once.
            rects.swap(dirty_);
            if (!done)
                for (const PixelRect& r : rects) paint(r);
            XFlush(display_);
        }
    }
    // Later decisions, such as the focus leaving as the window goes, change nothing.
    state_.active = false;
    return screen_pick_answer(state_);
}

}  // namespace

// Accepts 1 to 10000 and rounds to the nearest whole number: "96.5" gives 97. Text that does not
// begin with a number gives none, while anything after the number is ignored.
std::optional<std::uint32_t> dpi_of_resource(const char* value) {
    if (!value) return std::nullopt;
    char* end = nullptr;
    const double dpi = std::strtod(value, &end);
    // Written as a negated comparison so that NaN, which strtod can return, is refused as well;
    // the range check must come before the cast.
    if (end == value || !(dpi >= 1.0) || dpi > 10000.0) return std::nullopt;
    return static_cast<std::uint32_t>(dpi + 0.5);
}

// Must give the codes that virtual_key_of gives for the same keys, or bindings stop matching. Both
// cases of a letter give one code: c and C are both 67. Keypad digits get their own range from 96,
// so 3 there is 99.
std::optional<std::uint32_t> virtual_key_of_keysym(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return 65u + static_cast<std::uint32_t>(keysym - XK_a);
    if (keysym >= XK_A && keysym <= XK_Z) return 65u + static_cast<std::uint32_t>(keysym - XK_A);
    if (keysym >= XK_0 && keysym <= XK_9) return 48u + static_cast<std::uint32_t>(keysym - XK_0);
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return 96u + static_cast<std::uint32_t>(keysym - XK_KP_0);
    if (keysym >= XK_F1 && keysym <= XK_F24) return 112u + static_cast<std::uint32_t>(keysym - XK_F1);
    switch (keysym) {
    case XK_Down: return 40;
    case XK_Left: return 37;
    case XK_Right: return 39;
    case XK_Up: return 38;
    case XK_Escape: return 27;
    // Many layouts report Shift+Tab as a keysym of its own; both count as Tab, with shift told
    // separately.
    case XK_Tab: case XK_ISO_Left_Tab: return 9;
    case XK_BackSpace: return 8;
    case XK_Return: case XK_KP_Enter: return 13;
    case XK_space: return 32;
    case XK_Insert: return 45;
    case XK_Delete: return 46;
    case XK_Home: return 36;
    case XK_End: return 35;
    case XK_Prior: return 33;
    case XK_Next: return 34;
    case XK_minus: return 189;
    case XK_equal: return 187;
    case XK_apostrophe: return 222;
    case XK_comma: return 188;
    case XK_backslash: return 220;
    case XK_slash: return 191;
    case XK_bracketleft: return 219;
    case XK_bracketright: return 221;
    case XK_grave: return 192;
    case XK_period: return 190;
    case XK_semicolon: return 186;
    default: return std::nullopt;
    }
}

// Any failure on the way leaves the answer at cancelled, so the caller has a word to send in every
// case.
ScreenPickResult run_x11_screen_pick(const ScreenPickRequest& request) {
    const ScreenPickResult cancelled = screen_pick_word(screen_pick_cancelled, {});
    // No display (tests, Wayland without XWayland): cancelled, nothing shown.
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return cancelled;
    // The connection is opened, used and closed within this call, so the blocking event loop holds
    // up no other user of X.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return cancelled;
    ScreenPickResult answer = cancelled;
    {
        // The inner scope destroys pick before XCloseDisplay, because its destructor still sends
        // requests over the display.
        X11Pick pick(display);
        if (pick.start(request)) answer = pick.run();
    }
    XCloseDisplay(display);
    return answer;
}

}  // namespace quillmere::app
