/*
 * Splits queued window-system input into batches, one a frame and in the order it came, then turns
 * a batch into a bit mask of buttons. What a batch leaves out stays queued for a later call.
 */
#include "quillmere_app/shell/after_click.hpp"

#include <algorithm>

namespace quillmere::app {

std::vector<HeldInput> AfterClick::frame() {
    std::vector<HeldInput> out;
    std::vector<HeldKey> changed;  // keys this frame already gives, with their state
    while (!queue_.empty()) {
        const HeldInput next = queue_.front();
        if (const auto* key = std::get_if<HeldKey>(&next)) {
            const auto same =
                std::find_if(changed.begin(), changed.end(), [&](const HeldKey& k) { return k.key == key->key; });
            // A repeat keeps the same state and passes; down, up, down of one key takes three
            // frames.
            if (same != changed.end() && same->down != key->down) break;
            if (same == changed.end()) changed.push_back(*key);
        }
        out.push_back(next);
        queue_.pop_front();
        // What came after it is for a frame drawn with it.
        if (std::holds_alternative<HeldButton>(next)) break;
    }
    return out;
}

std::uint8_t GivenButtons::frame(const std::vector<HeldInput>& inputs) {
    std::uint8_t pressed = 0;
    for (const HeldInput& input : inputs) {
        const auto* button = std::get_if<HeldButton>(&input);
        if (!button || button->button < 0 || button->button >= count) continue;
        const auto bit = static_cast<std::uint8_t>(1u << button->button);
        if (button->down) {
            down |= bit;
            pressed |= bit;
        } else {
            down &= static_cast<std::uint8_t>(~bit);
        }
    }
    // With button 0 pressed and released in one list, down ends as 0 but the result is still 1.
    return static_cast<std::uint8_t>(down | pressed);
}

}  // namespace quillmere::app
