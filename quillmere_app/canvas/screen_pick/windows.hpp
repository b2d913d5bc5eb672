#pragma once
// The eyedropper's window on X11: the root window captured once, an
// override-redirect window over the whole screen showing that frozen picture
// with the loupe, keyboard and pointer grabbed, and its events turned into
// the state's PickEvents. Runs entirely on the eyedropper's thread.
#include <cstdint>
#include <optional>

#include "quillmere_app/colors/colors.hpp"

namespace quillmere::app {

struct ScreenPickRequest;

inline constexpr const char* screen_pick_window_name = "QuillmereScreenEyedropper";

// One whole pick; cancelled when no display can be opened or a step fails.
ScreenPickResult run_x11_screen_pick(const ScreenPickRequest& request);

// The Windows virtual-key code of an X key symbol, none for keys the table has not.
std::optional<std::uint32_t> virtual_key_of_keysym(unsigned long keysym);

// The DPI from the X resource "Xft.dpi" text; none when it is not a positive number.
std::optional<std::uint32_t> dpi_of_resource(const char* value);

}  // namespace quillmere::app
