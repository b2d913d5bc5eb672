// Where a frame shows the pointer to the toolkit: where the events read so
// far leave it, not where the window system has it already.
#include "quillmere_app/shell/gui_host.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace quillmere::app {
namespace {

struct PointerCase {
    const char* what;
    std::optional<ui::Point> live, read, button_at;
    std::optional<ui::Point> seen;
    bool at_button;
};

TEST(FramePointer, TheFrameSeesWhereTheEventsItReadLeaveThePointer) {
    const ui::Point handle{400, 200}, past{421, 200}, rest{5, 795};
    const PointerCase cases[] = {
        {"out of reach", std::nullopt, handle, handle, std::nullopt, false},
        {"no event yet", rest, std::nullopt, std::nullopt, rest, false},
        {"at rest", handle, handle, std::nullopt, handle, false},
        // The press on the handle and the move past it are still to be read.
        {"live ahead of the events", past, handle, std::nullopt, handle, false},
        {"a click where it rests", handle, handle, handle, handle, false},
        {"a press and moves read together", past, past, handle, handle, true},
    };
    for (const PointerCase& c : cases) {
        const auto seen = frame_pointer(c.live, c.read, c.button_at);
        EXPECT_EQ(seen.has_value(), c.seen.has_value()) << c.what;
        if (!seen || !c.seen) continue;
        EXPECT_EQ(seen->at, *c.seen) << c.what;
        EXPECT_EQ(seen->at_button, c.at_button) << c.what;
    }
}

}  // namespace
}  // namespace quillmere::app
