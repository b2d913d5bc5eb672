#pragma once
// The timeline's view state as the application keeps it: playback and the
// onion-skin and band settings the preferences remember.
#include <cstdint>

namespace quillmere::app {

struct TimelineState {
    bool playing = false;
    std::uint8_t duration_unit = 0;  // 0 milliseconds, 1 frames per second
    bool onion = false;
    std::uint8_t onion_before = 1;  // 0..5
    std::uint8_t onion_after = 1;   // 0..5
    bool looping = true;
    bool frames_shown = true;  // false: the band is folded to the layers
    bool band_changed = false;  // one-shot, read and cleared by the main layout
};

}  // namespace quillmere::app
