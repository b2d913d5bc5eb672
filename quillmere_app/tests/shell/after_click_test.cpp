// What the window system read between two frames reaches the toolkit in
// order, one button change a frame: keys read with a click come out after
// its press frame and release frame, and a key that went down and up
// between two frames comes out in two.
#include "quillmere_app/shell/after_click.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quillmere::app {
namespace {

constexpr int key_1 = 49, key_2 = 50, key_a = 65, key_b = 66, key_enter = 257;

HeldKey down(int key) { return {key, 0, 1, 0, true}; }
HeldKey again(int key) { return {key, 0, 2, 0, true}; }
HeldKey up(int key) { return {key, 0, 0, 0, false}; }
HeldCharacter typed(char c) { return {static_cast<unsigned int>(c)}; }
constexpr HeldButton press{0, true}, release{0, false};

using Frame = std::vector<HeldInput>;

struct Case {
    const char* what;
    std::vector<HeldInput> read;  // in one go, between two frames
    std::vector<Frame> frames;
    std::vector<std::uint8_t> buttons;  // the toolkit's buttons in each frame
};

TEST(AfterClick, WhatIsReadTogetherComesOutInTheFramesItNeeds) {
    const Case cases[] = {
        {"a click, then digits and Enter",
         {press, release, down(key_1), typed('1'), up(key_1), down(key_2), typed('2'), up(key_2), down(key_enter),
          up(key_enter)},
         {{press}, {release}, {down(key_1), typed('1')}, {up(key_1), down(key_2), typed('2')},
          {up(key_2), down(key_enter)}, {up(key_enter)}},
         {1, 0, 0, 0, 0, 0}},
        {"keys without a click share a frame",
         {down(key_a), typed('a'), down(key_b), typed('b')},
         {{down(key_a), typed('a'), down(key_b), typed('b')}},
         {0}},
        {"Enter down and up", {down(key_enter), up(key_enter)}, {{down(key_enter)}, {up(key_enter)}}, {0, 0}},
        {"a held key's repeats stay with its press",
         {down(key_a), again(key_a), up(key_a)},
         {{down(key_a), again(key_a)}, {up(key_a)}},
         {0, 0}},
        {"keys before the click come with its press",
         {down(key_a), typed('a'), press, release, down(key_b)},
         {{down(key_a), typed('a'), press}, {release}, {down(key_b)}},
         {1, 0, 0}},
        {"a button still held", {press, down(key_a), typed('a')}, {{press}, {down(key_a), typed('a')}}, {1, 1}},
        {"Enter for a text field, then a click elsewhere",
         {down(key_enter), up(key_enter), HeldButton{1, true}, HeldButton{1, false}},
         {{down(key_enter)}, {up(key_enter), HeldButton{1, true}}, {HeldButton{1, false}}},
         {0, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AfterClick after;
        GivenButtons given;
        for (const HeldInput& input : c.read) after.add(input);
        std::vector<Frame> frames;
        std::vector<std::uint8_t> buttons;
        while (after.waiting() && frames.size() < 20) {
            frames.push_back(after.frame());
            buttons.push_back(given.frame(frames.back()));
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_TRUE(after.frame().empty()) << "nothing is given twice";
    }
}

}  // namespace
}  // namespace quillmere::app
