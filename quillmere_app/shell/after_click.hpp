#pragma once
// The toolkit reads the pointer buttons and the keyboard once a frame, as a
// state, and a click turns a number field into a text field only in the
// frame that sees the button go up. When frames are slow, a click and the
// keys typed after it are read together: given in the click's frame, the
// keys would reach no field (and Enter would reach whatever takes it outside
// a text field). So the toolkit gets these in the order they came, with one
// button change a frame, and what came after a button change waits for the
// next frame: the keys after a click come once the press frame and the
// release frame are drawn. A key that went down and up between two frames
// is given in two, or the toolkit never sees it down.
#include <cstdint>
#include <deque>
#include <variant>
#include <vector>

namespace quillmere::app {

// A key event as the window system gave it.
struct HeldKey {
    int key = 0;
    int scancode = 0;
    int action = 0;
    int mods = 0;
    bool down = true;  // pressed or repeated
    friend bool operator==(const HeldKey&, const HeldKey&) = default;
};
struct HeldCharacter {
    unsigned int codepoint = 0;
    friend bool operator==(const HeldCharacter&, const HeldCharacter&) = default;
};
struct HeldButton {
    int button = 0;
    bool down = true;
    friend bool operator==(const HeldButton&, const HeldButton&) = default;
};
using HeldInput = std::variant<HeldKey, HeldCharacter, HeldButton>;

class AfterClick {
public:
    // In the order the window system gives them.
    void add(HeldInput input) { queue_.push_back(input); }

    // At the start of a frame: what this frame gives the toolkit, in order.
    // It ends with the frame's one button change, or before a key that
    // already changed in this frame; the rest waits for the next frame.
    std::vector<HeldInput> frame();
    // Something waits: the next frame is wanted at once.
    bool waiting() const { return !queue_.empty(); }

private:
    std::deque<HeldInput> queue_;
};

// The pointer buttons as the toolkit sees them, following what the frames
// gave: a press shows for a whole frame however soon the release came.
struct GivenButtons {
    static constexpr int count = 5;
    std::uint8_t down = 0;  // by bit
    // Down in the frame whose inputs were these.
    std::uint8_t frame(const std::vector<HeldInput>& inputs);
};

}  // namespace quillmere::app
