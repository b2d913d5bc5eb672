/*
 * Pins the zoom ladder of 0.25, 0.5 and the whole numbers 1 to 32, and checks that setting,
 * stepping and labelling a zoom agree with it.
 */
#include "quillmere_app/canvas/zoom.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "quillmere_app/canvas/canvas.hpp"

namespace quillmere::app {
namespace {

TEST(Zoom, SnapsToTheLadder) {
    // A value halfway between two rungs goes up: 0.375 lies midway between 0.25 and 0.5 and gives
    // 0.5. NaN lands on the lowest rung.
    const std::vector<std::pair<float, float>> cases{{0.1f, 0.25f}, {0.37f, 0.25f}, {0.375f, 0.5f}, {0.74f, 0.5f},
                                                    {0.75f, 1},     {2.5f, 3},      {99, 32},       {NAN, 0.25f}};
    for (auto [z, snapped] : cases) EXPECT_EQ(snap_zoom(z), snapped) << z;
}

TEST(Zoom, SetZoomSnapsAndScalesThePan) {
    const std::pair<float, float> cases[] = {{0.1f, 0.25f}, {0.3f, 0.25f}, {0.4f, 0.5f}, {0.8f, 1.0f},
                                             {2.4f, 2.0f},  {2.5f, 3.0f},  {100.0f, 32.0f}};
    for (const auto& [requested, expected] : cases) {
        CanvasState view;
        view.zoom = 1.0f;
        view.pan = {10.0f, -4.0f};
        EXPECT_EQ(set_zoom(view, requested), expected) << requested;
        // The pan grows by the snapped zoom, not the requested one: 0.3 becomes 0.25, so 10 turns
        // into 2.5.
        EXPECT_EQ(view.pan.x, 10.0f * expected);
        EXPECT_EQ(view.pan.y, -4.0f * expected);
    }
}

TEST(Zoom, StepsSnapFirst) {
    struct Case {
        float from, in, out;
    };
    // The start is snapped before the step, so 2.5 becomes 3 and then gives 4 or 2. At the ends
    // the step stays put.
    for (const Case& c : std::vector<Case>{{2.5f, 4, 2}, {0.3f, 0.5f, 0.25f}, {0.8f, 2, 0.5f}, {100, 32, 31},
                                           {0.1f, 0.5f, 0.25f}, {1, 2, 0.5f}, {NAN, 0.5f, 0.25f}}) {
        EXPECT_EQ(zoom_in_step(c.from), c.in) << c.from;
        EXPECT_EQ(zoom_out_step(c.from), c.out) << c.from;
    }
}

TEST(Zoom, LabelsAndLevels) {
    EXPECT_EQ(zoom_label(0.25f), "\u00BC\u00D7");
    EXPECT_EQ(zoom_label(0.5f), "\u00BD\u00D7");
    EXPECT_EQ(zoom_label(0.75f), "0.75\u00D7");
    EXPECT_EQ(zoom_label(1.5f), "1.5\u00D7");
    const auto levels = zoom_levels();
    ASSERT_EQ(levels.size(), 34u);
    EXPECT_EQ(levels[0], "\u00BC\u00D7");
    EXPECT_EQ(levels[2], "1\u00D7");
    EXPECT_EQ(levels[33], "32\u00D7");
}

}  // namespace
}  // namespace quillmere::app
