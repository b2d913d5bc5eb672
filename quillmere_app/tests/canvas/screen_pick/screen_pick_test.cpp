// The screen eyedropper: the loupe's layout and pixels at the screen's
// edges and DPIs, its metrics, the pick's decisions driven through a fake
// window, the request's hint lines, and the answers reaching the colour
// column. With an X display the real window is tried too.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

#include "quillmere_app/colors/colors.hpp"
#include "quillmere_app/canvas/screen_pick/screen_pick.hpp"
#include "quillmere_app/canvas/screen_pick/loupe.hpp"
#include "quillmere_app/canvas/screen_pick/windows.hpp"
#include "quillmere_app/shortcuts/shortcuts.hpp"
#include "quillmere_core/session/colours.hpp"
#include "quillmere_io/builtin.hpp"
#include "quillmere_text/language.hpp"

// Last: its macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quillmere::app {
namespace {

// A window that measures every character 7 x 12 (label) or 5 x 9 (hint)
// pixels at 96 DPI, scaled with the DPI, and records what it was asked.
struct FakeSurface final : PickSurface {
    std::optional<std::uint32_t> dpi = 96;
    std::uint32_t fonts_for = 0;
    int font_builds = 0;
    std::vector<PixelRect> invalidated;
    std::vector<PixelPoint> cursor;

    std::optional<std::uint32_t> dpi_at(std::int32_t, std::int32_t) override { return dpi; }
    void make_fonts(std::uint32_t d) override {
        fonts_for = d;
        ++font_builds;
    }
    TextSize measure(LoupeFont font, std::string_view text) override {
        const std::int32_t w = font == LoupeFont::Label ? 7 : 5, h = font == LoupeFont::Label ? 12 : 9;
        return {static_cast<std::int32_t>(text.size()) * w * static_cast<std::int32_t>(fonts_for) / 96,
                h * static_cast<std::int32_t>(fonts_for) / 96};
    }
    void invalidate(PixelRect rect) override { invalidated.push_back(rect); }
    void move_cursor(std::int32_t x, std::int32_t y) override { cursor.push_back({x, y}); }
};

// A capture whose pixel at (x, y) is 0x00RRGGBB with red x, green y, blue 7.
ScreenCapture ramp(std::uint32_t w, std::uint32_t h) {
    ScreenCapture c;
    c.width = w;
    c.height = h;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) c.pixels.push_back(((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 7);
    return c;
}

std::uint32_t box_at(const std::vector<std::uint32_t>& px, const LoupeLayout& l, std::int32_t x, std::int32_t y) {
    return px[static_cast<std::size_t>(y - l.box.top) * static_cast<std::size_t>(l.box.width) +
              static_cast<std::size_t>(x - l.box.left)];
}

const TextSize label{50, 12};
const std::vector<TextSize> hints{{150, 9}, {90, 9}};

TEST(LoupeLayout, SizesFollowTheDpi) {
    struct Case {
        float scale;
        std::int32_t cell, pad, swatch, gap;
    };
    for (const Case c : {Case{1.0f, 10, 8, 16, 24}, Case{1.5f, 15, 12, 24, 36}, Case{2.0f, 20, 16, 32, 48},
                         Case{0.01f, 1, 1, 1, 1}, Case{std::nanf(""), 1, 1, 1, 1}}) {
        const LoupeLayout l = loupe_layout(100, 100, 2000, 2000, c.scale, label, hints);
        EXPECT_EQ(l.cell, c.cell) << c.scale;
        EXPECT_EQ(l.pad, c.pad);
        EXPECT_EQ(l.swatch_side, c.swatch);
        EXPECT_EQ(l.gap, c.gap);
        EXPECT_EQ(l.magnifier.width, 11 * c.cell);
        EXPECT_EQ(l.magnifier.height, 11 * c.cell);
    }
}

TEST(LoupeLayout, BoxBesideThePointerFlipsAndClampsAtTheEdges) {
    // At 96 DPI: width max(16 + 24 + 50, 16 + 110, 16 + 150) = 166; height
    // 32 + 110 + max(16, 12) + 18 = 176.
    const LoupeLayout l = loupe_layout(100, 200, 1920, 1080, 1.0f, label, hints);
    EXPECT_EQ(l.box, (PixelRect{124, 224, 166, 176}));
    EXPECT_EQ(l.magnifier, (PixelRect{124 + 28, 232, 110, 110}));
    EXPECT_EQ(l.swatch, (PixelRect{132, 224 + 16 + 110, 16, 16}));
    EXPECT_EQ(l.label, (PixelPoint{124 + 16 + 16, 350 + 2}));
    ASSERT_EQ(l.hints.size(), 2u);
    EXPECT_EQ(l.hints[0], (PixelPoint{132, 350 + 16 + 8}));
    EXPECT_EQ(l.hints[1], (PixelPoint{132, 374 + 9}));

    // Near the right edge it goes left of the pointer, near the bottom above it.
    const LoupeLayout right = loupe_layout(1800, 1000, 1920, 1080, 1.0f, label, hints);
    EXPECT_EQ(right.box.left, 1800 - 24 - 166);
    EXPECT_EQ(right.box.top, 1000 - 24 - 176);
    // Exactly fitting stays after the pointer.
    const LoupeLayout fits = loupe_layout(1920 - 24 - 166, 0, 1920, 1080, 1.0f, label, hints);
    EXPECT_EQ(fits.box.left, 1920 - 166);
    // A window smaller than the box: held at 0.
    const LoupeLayout small = loupe_layout(50, 40, 120, 100, 1.0f, label, hints);
    EXPECT_EQ(small.box.left, 0);
    EXPECT_EQ(small.box.top, 0);
}

TEST(LoupePaint, MagnifierFrameRingGridAndTheScreenEdge) {
    const ScreenCapture capture = ramp(64, 48);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const LoupeLayout l = loupe_layout(0, 0, 64, 48, scale, label, hints);
        const std::vector<std::uint32_t> px = paint_loupe(capture, 0, 0, l);
        ASSERT_EQ(px.size(), static_cast<std::size_t>(l.box.width) * static_cast<std::size_t>(l.box.height));
        const std::int32_t c = l.cell, t = std::max(1, c / 10);
        const std::int32_t mx = l.magnifier.left, my = l.magnifier.top;
        EXPECT_EQ(box_at(px, l, l.box.left, l.box.top), loupe_fill);
        // Rows and columns 0 to 4 lie off the capture: dark, their grid darker still.
        EXPECT_EQ(box_at(px, l, mx + 1, my + 1), 0x191919u);
        EXPECT_EQ(box_at(px, l, mx + c - 1, my + 1), 0x121212u);
        // The centre cell is the pixel under the pointer inside a light frame.
        const std::int32_t cx = mx + 5 * c, cy = my + 5 * c;
        EXPECT_EQ(box_at(px, l, cx + c / 2, cy + c / 2), capture.pixels[0]);
        EXPECT_EQ(box_at(px, l, cx + t - 1, cy + c / 2), loupe_frame);
        EXPECT_EQ(box_at(px, l, cx + c - t, cy + c / 2), loupe_frame);
        if (t > 1) {
            EXPECT_EQ(box_at(px, l, cx + t, cy + c / 2), capture.pixels[0]);
        }
        // The dark ring beside the frame, in line with it only.
        EXPECT_EQ(box_at(px, l, cx + c + t - 1, cy + c / 2), loupe_fill);
        EXPECT_EQ(box_at(px, l, cx + c / 2, cy + c + t - 1), loupe_fill);
        const std::uint32_t right_of_centre = capture.pixels[1];
        EXPECT_EQ(box_at(px, l, cx + c + t, cy + c / 2), right_of_centre);
        EXPECT_EQ(box_at(px, l, cx + c + t - 1, cy + c + t - 1), capture.pixels[64 + 1]);  // diagonal: plain
        // The grid line of a cell on the capture: each channel times 3 / 4.
        const std::uint32_t p = capture.pixels[64 * 2 + 3];  // cell (8, 7) shows (3, 2)
        const std::uint32_t darker = ((((p >> 16) & 0xFF) * 3 / 4) << 16) | ((((p >> 8) & 0xFF) * 3 / 4) << 8) |
                                     ((p & 0xFF) * 3 / 4);
        EXPECT_EQ(box_at(px, l, mx + 8 * c + c - 1, my + 7 * c + 1), darker);
        // The swatch has the colour under the pointer.
        EXPECT_EQ(box_at(px, l, l.swatch.left + 1, l.swatch.top + 1), capture.pixels[0]);
    }
}

TEST(LoupePaint, PointerOutsideTheCaptureIsClampedIn) {
    const ScreenCapture capture = ramp(20, 10);
    EXPECT_EQ(loupe_pixel(capture, -5, 3), (core::Rgb{0, 3, 7}));
    EXPECT_EQ(loupe_pixel(capture, 400, 400), (core::Rgb{19, 9, 7}));
    ScreenCapture blue;
    blue.width = blue.height = 1;
    blue.pixels = {0x0000FF};
    EXPECT_EQ(color_hex_text(loupe_pixel(blue, 0, 0)), "#0000FF");
}

TEST(LoupeMetrics, RebuiltOnlyWhenTheDpiChanges) {
    FakeSurface surface;
    LoupeState state;
    state.capture = ramp(400, 300);
    state.hint_lines = {"abc", "de"};
    const LoupeMetrics& first = loupe_metrics(state, surface);
    EXPECT_EQ(first.dpi, 96u);
    EXPECT_EQ(first.label, (TextSize{6 * 7 + 7, 12}));
    ASSERT_EQ(first.hints.size(), 2u);
    EXPECT_EQ(first.hints[1], (TextSize{10, 9}));
    loupe_metrics(state, surface);
    EXPECT_EQ(surface.font_builds, 1);

    // A move to a 144-DPI monitor rebuilds once and enlarges the box.
    move_loupe(state, surface, 10, 10);
    const std::int32_t small_width = state.layout->box.width;
    surface.dpi = 144;
    move_loupe(state, surface, 20, 10);
    move_loupe(state, surface, 30, 10);
    EXPECT_EQ(surface.font_builds, 2);
    EXPECT_EQ(state.metrics->dpi, 144u);
    EXPECT_GT(state.layout->box.width, small_width);

    // A failed query counts as 96, a zero as 1.
    surface.dpi = std::nullopt;
    EXPECT_EQ(loupe_metrics(state, surface).dpi, 96u);
    surface.dpi = 0;
    EXPECT_EQ(loupe_metrics(state, surface).dpi, 1u);
}

TEST(LoupeMove, RepaintsTheOldAndTheNewBox) {
    FakeSurface surface;
    LoupeState state;
    state.capture = ramp(800, 600);
    move_loupe(state, surface, 10, 10);
    ASSERT_EQ(surface.invalidated.size(), 1u);
    const PixelRect first = state.layout->box;
    move_loupe(state, surface, 300, 200);
    ASSERT_EQ(surface.invalidated.size(), 3u);
    EXPECT_EQ(surface.invalidated[1], first);
    EXPECT_EQ(surface.invalidated[2], state.layout->box);
    EXPECT_EQ(state.pointer, (PixelPoint{300, 200}));
}

// A pick over a 40 x 30 screen whose top-left lies at (-40, 0), as with a
// monitor left of the main one.
struct Pick {
    FakeSurface surface;
    ScreenPickState state;
    explicit Pick(PixelPoint start = {10, 12}) {
        state.loupe.capture = ramp(40, 30);
        state.loupe.origin = {-40, 0};
        state.bindings = {Binding::key_binding(KeyCode::C, false, true), Binding::digit_binding(5)};
        move_loupe(state.loupe, surface, start.x, start.y);
    }
    bool send(PickEvent e) { return screen_pick_event(state, surface, e); }
    bool key(std::uint32_t vk, bool shift = false, bool ctrl = false) {
        return send({PickEventKind::KeyDown, 0, 0, vk, shift, ctrl});
    }
    std::uint8_t code() const { return screen_pick_code(screen_pick_answer(state)); }
    core::Rgb colour() const { return screen_pick_rgb(screen_pick_answer(state)); }
};

TEST(ScreenPickEvents, ClickEnterAndSpacePickTheColourUnderThePointer) {
    {
        Pick p;
        EXPECT_TRUE(p.key(13));  // Enter without moving: where the pick began
        EXPECT_EQ(p.code(), screen_pick_clicked);
        EXPECT_EQ(p.colour(), (core::Rgb{10, 12, 7}));
    }
    {
        Pick p;
        EXPECT_FALSE(p.send({PickEventKind::Move, 30, 4}));
        EXPECT_TRUE(p.key(32));
        EXPECT_EQ(p.colour(), (core::Rgb{30, 4, 7}));
    }
    {
        Pick p;
        EXPECT_TRUE(p.send({PickEventKind::LeftDown, 0, 5}));  // the leftmost pixel of the left monitor
        EXPECT_EQ(p.code(), screen_pick_clicked);
        EXPECT_EQ(p.colour(), (core::Rgb{0, 5, 7}));
    }
}

TEST(ScreenPickEvents, EscapeRightClickCloseAndFocusLossCancel) {
    for (const PickEvent e : {PickEvent{PickEventKind::KeyDown, 0, 0, 27}, PickEvent{PickEventKind::RightDown},
                              PickEvent{PickEventKind::Close}, PickEvent{PickEventKind::Deactivate}}) {
        Pick p;
        EXPECT_TRUE(p.send(e));
        EXPECT_EQ(p.code(), screen_pick_cancelled);
    }
    // Once the window goes, its focus loss is no decision; nor is any later one.
    Pick p;
    p.key(13);
    p.state.active = false;
    EXPECT_FALSE(p.send({PickEventKind::Deactivate}));
    p.send({PickEventKind::RightDown});
    EXPECT_EQ(p.code(), screen_pick_clicked);
    // Undecided reads as cancelled.
    Pick undecided;
    EXPECT_EQ(undecided.code(), screen_pick_cancelled);
}

TEST(ScreenPickEvents, TheTwoColourKeysPickForTheirSlot) {
    struct Case {
        std::uint32_t vk;
        bool shift, ctrl;
        std::optional<std::uint8_t> code;  // none: the key does nothing
    };
    for (const Case c : {Case{67, true, false, 0}, Case{67, false, false, std::nullopt},
                         Case{67, true, true, std::nullopt}, Case{53, false, false, 1}, Case{101, false, false, 1},
                         Case{53, true, false, std::nullopt}, Case{53, false, true, std::nullopt},
                         Case{65, false, false, std::nullopt}}) {
        SCOPED_TRACE(c.vk);
        Pick p;
        EXPECT_EQ(p.key(c.vk, c.shift, c.ctrl), c.code.has_value());
        if (c.code) {
            EXPECT_EQ(p.code(), *c.code);
            EXPECT_EQ(p.colour(), (core::Rgb{10, 12, 7}));
        } else {
            EXPECT_EQ(screen_pick_code(p.state.result), screen_pick_nothing_yet);
        }
    }
}

TEST(ScreenPickEvents, ArrowsMoveTheLoupeAndTheSystemCursor) {
    Pick p;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(p.key(39));
    EXPECT_FALSE(p.key(40));
    EXPECT_FALSE(p.key(37));
    EXPECT_FALSE(p.key(38));
    EXPECT_FALSE(p.key(38));
    ASSERT_EQ(p.surface.cursor.size(), 7u);
    EXPECT_EQ(p.surface.cursor[2], (PixelPoint{13 - 40, 12}));  // screen coordinates
    EXPECT_TRUE(p.key(13));
    EXPECT_EQ(p.colour(), (core::Rgb{12, 11, 7}));
    // An arrow off the screen keeps moving; the colour is held at the edge.
    Pick edge({0, 0});
    edge.key(37);
    edge.key(13);
    EXPECT_EQ(edge.colour(), (core::Rgb{0, 0, 7}));
}

TEST(ScreenPickKeys, VirtualKeysOfTheShortcutKeys) {
    struct Case {
        KeyCode key;
        std::optional<std::uint32_t> vk;
    };
    for (const Case c : {Case{KeyCode::A, 65}, Case{KeyCode::Z, 90}, Case{KeyCode::Num0, 48}, Case{KeyCode::F1, 112},
                         Case{KeyCode::F24, 135}, Case{KeyCode::F25, std::nullopt}, Case{KeyCode::Escape, 27},
                         Case{KeyCode::PageDown, 34}, Case{KeyCode::Quote, 222}, Case{KeyCode::Backtick, 192},
                         Case{KeyCode::Colon, std::nullopt}, Case{KeyCode::Plus, std::nullopt},
                         Case{KeyCode::OpenCurlyBracket, std::nullopt}, Case{KeyCode::Paste, std::nullopt}})
        EXPECT_EQ(virtual_key_of(c.key), c.vk) << key_name(c.key);
    // X key symbols: shifted and plain letters alike, the keypad's digits apart.
    EXPECT_EQ(virtual_key_of_keysym(XK_c), 67u);
    EXPECT_EQ(virtual_key_of_keysym(XK_C), 67u);
    EXPECT_EQ(virtual_key_of_keysym(XK_KP_5), 101u);
    EXPECT_EQ(virtual_key_of_keysym(XK_Return), 13u);
    EXPECT_EQ(virtual_key_of_keysym(XK_bracketright), 221u);
    EXPECT_EQ(virtual_key_of_keysym(XK_Shift_L), std::nullopt);
    EXPECT_EQ(dpi_of_resource("144"), 144u);
    EXPECT_EQ(dpi_of_resource("96.4"), 96u);
    EXPECT_EQ(dpi_of_resource("x"), std::nullopt);
    EXPECT_EQ(dpi_of_resource("-3"), std::nullopt);
    EXPECT_EQ(dpi_of_resource(nullptr), std::nullopt);
}

TEST(ScreenPickRequest, HintLinesNameTheLiveKeys) {
    const ScreenPickRequest request = screen_pick_hint_lines();
    EXPECT_EQ(request.hint_lines, (std::vector<std::string>{"Click to pick · Esc to cancel", "Shift+C: Glyph color",
                                                            "Shift+B: Background color"}));
    EXPECT_EQ(request.bindings[0], Binding::key_binding(KeyCode::C, false, true));

    // A character binding is skipped for the next slot; none leaves the line out.
    assign_binding(Action::ColorToGlyph, slot_a, Binding::char_binding(U'é'));
    assign_binding(Action::ColorToGlyph, slot_b, Binding::digit_binding(7));
    assign_binding(Action::ColorToBackground, slot_a, Binding::none());
    assign_binding(Action::ColorToBackground, slot_b, Binding::none());
    const ScreenPickRequest changed = screen_pick_hint_lines();
    reset_action_bindings(Action::ColorToGlyph);
    reset_action_bindings(Action::ColorToBackground);
    EXPECT_EQ(changed.bindings[0], Binding::digit_binding(7));
    EXPECT_TRUE(changed.bindings[1].empty());
    ASSERT_EQ(changed.hint_lines.size(), 2u);
    EXPECT_EQ(changed.hint_lines[1], "7: Glyph color");
}

// Polls like the colour column until the pick ends (or five seconds pass).
ScreenPickResult poll_until_done(ColorColumnState& state) {
    // Generous: a loaded machine can take seconds to start the thread and fail to reach a display.
    for (int i = 0; i < 3000; ++i) {
        const ScreenPickResult word = screen_pick_channel_step(state);
        if (screen_pick_code(word) != screen_pick_nothing_yet) return word;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return screen_pick_word(screen_pick_nothing_yet, {});
}

// Runs with DISPLAY set as given, restoring it after.
template <class Body>
void with_display(const char* value, Body body) {
    const char* old = std::getenv("DISPLAY");
    const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
    if (value) setenv("DISPLAY", value, 1);
    else unsetenv("DISPLAY");
    body();
    if (kept) setenv("DISPLAY", kept->c_str(), 1);
    else unsetenv("DISPLAY");
}

TEST(ScreenPickThread, WithoutADisplayThePickIsCancelledAndNothingChanges) {
    with_display(nullptr, [] {
        core::Session s = core::new_session(*core::new_document(4, 4, io::default_builtin_font()));
        const auto palette = s.document.palette;
        const auto brush = s.brush;
        ColorColumnState state;
        state.pick_start = start_screen_pick;
        state.pick_requested = true;
        ui::Tick frame;
        // The first step starts the pick; a thread quick enough answers in it.
        const ScreenPickResult word = poll_until_done(state);
        EXPECT_EQ(screen_pick_code(word), screen_pick_cancelled);
        EXPECT_FALSE(state.pick_channel);
        apply_screen_pick(frame, s, state, word);
        EXPECT_EQ(s.document.palette, palette);
        EXPECT_EQ(s.brush.glyph_colour, brush.glyph_colour);
        EXPECT_FALSE(frame.output.clipboard_text);
    });
}

TEST(ScreenPickThread, TheDecisionReachesTheColourColumn) {
    core::Session s = core::new_session(*core::new_document(4, 4, io::default_builtin_font()));
    // The pixel under the pointer has the colour of palette entry 5.
    const core::Rgb five = s.document.palette.at(5);
    Pick p;
    p.state.loupe.capture.pixels[12 * 40 + 10] =
        (std::uint32_t{five.red} << 16) | (std::uint32_t{five.green} << 8) | five.blue;
    p.key(67, true);  // Shift+C: the glyph colour
    std::optional<Sender<ScreenPickResult>> sender;
    ColorColumnState state;
    state.pick_start = [&](std::vector<std::string>) -> std::optional<ScreenPickReceiver> {
        auto [tx, rx] = make_channel<ScreenPickResult>();
        sender.emplace(std::move(tx));
        return std::move(rx);
    };
    state.pick_requested = true;
    ui::Tick frame;
    poll_screen_pick(frame, s, state);
    sender->send(screen_pick_answer(p.state));
    poll_screen_pick(frame, s, state);
    EXPECT_EQ(s.brush.glyph_colour, 5u);
    EXPECT_EQ(frame.output.clipboard_text, color_hex_text(five));
}

// The real window, where an X display can be had: Escape sent to it cancels.
Window find_pick_window(Display* display) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::string_view(name) == screen_pick_window_name) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

TEST(ScreenPickX11, TheWindowCoversTheScreenAndAnswersItsKeys) {
    const char* name = std::getenv("DISPLAY");
    Display* display = name && *name ? XOpenDisplay(nullptr) : nullptr;
    if (!display) GTEST_SKIP() << "no X display to open";
    for (const auto& [sym, code] : {std::pair{XK_Escape, screen_pick_cancelled}, std::pair{XK_Return, screen_pick_clicked}}) {
        ColorColumnState state;
        state.pick_start = start_screen_pick;
        state.pick_requested = true;
        EXPECT_EQ(screen_pick_code(screen_pick_channel_step(state)), screen_pick_nothing_yet);
        Window window = 0;
        for (int i = 0; i < 300 && !window; ++i) {
            window = find_pick_window(display);
            if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(window, 0u);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        EXPECT_EQ(attributes.width, DisplayWidth(display, DefaultScreen(display)));
        XEvent key{};
        key.xkey.type = KeyPress;
        key.xkey.display = display;
        key.xkey.window = window;
        key.xkey.root = DefaultRootWindow(display);
        key.xkey.keycode = XKeysymToKeycode(display, static_cast<KeySym>(sym));
        key.xkey.same_screen = True;
        XSendEvent(display, window, True, KeyPressMask, &key);
        XFlush(display);
        EXPECT_EQ(screen_pick_code(poll_until_done(state)), code);
        for (int i = 0; i < 300 && find_pick_window(display); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
}

}  // namespace
}  // namespace quillmere::app
