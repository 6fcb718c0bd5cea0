/*
 * Feeds rectangles to a DirtyRects one at a time and compares what it holds afterwards with a
 * hand-computed list. The table cases run through one parameterized body with a fresh object per
 * case, clipped to a small client area. A separate test replays five overlapping rectangles on a
 * full-size screen and then clears the set.
 */
#include "ui/dirty_rects.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace selka::ui {
namespace {

constexpr PixelRect client{0, 0, 100, 80};

// Orders a copy by top, then left, so the comparison does not depend on the order in which merging
// leaves the rectangles. Expected lists must be written in that order.
std::vector<PixelRect> sorted(std::span<const PixelRect> rects) {
    std::vector<PixelRect> v(rects.begin(), rects.end());
    std::ranges::sort(v, {}, [](const PixelRect& r) { return std::pair(r.y, r.x); });
    return v;
}

struct Case {
    const char* name;
    std::vector<PixelRect> added;
    std::vector<PixelRect> expected; // sorted by top, then left
};

class DirtyRectsCases : public testing::TestWithParam<Case> {};

TEST_P(DirtyRectsCases, KeepsDisjointCoverOfWhatWasMarked) {
    DirtyRects dirty;
    for (const PixelRect& r : GetParam().added)
        dirty.add(r, client);
    EXPECT_EQ(sorted(dirty.rects()), GetParam().expected);
}

// Clipping cuts {-10, -5, 30, 20} to its part from 0 to 20 across and 0 to 15 down. The names
// become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyRectsCases,
    testing::Values(
        Case{"clipped_to_client",
             {{-10, -5, 30, 20}, {90, 70, 50, 50}},
             {{0, 0, 20, 15}, {90, 70, 10, 10}}},
        Case{"empty_and_outside_dropped",
             {{10, 10, 0, 5}, {10, 10, 5, -1}, {-40, 0, 40, 10}, {100, 0, 5, 5}},
             {}},
        Case{"contained_skipped",
             {{10, 10, 50, 50}, {20, 20, 5, 5}, {10, 10, 50, 50}},
             {{10, 10, 50, 50}}},
        Case{"container_swallows_earlier",
             {{20, 20, 5, 5}, {30, 30, 5, 5}, {10, 10, 50, 50}},
             {{10, 10, 50, 50}}},
        Case{"overlapping_merged", {{10, 10, 20, 20}, {25, 25, 20, 20}}, {{10, 10, 35, 35}}},
        // Touching edges do not overlap: half-open rectangles.
        Case{"touching_kept_apart",
             {{10, 10, 10, 10}, {20, 10, 10, 10}},
             {{10, 10, 10, 10}, {20, 10, 10, 10}}},
        // The union of the first two grows into the third, which it did not meet before.
        Case{"merge_cascades",
             {{60, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 10, 10}, {12, 12, 50, 2}},
             {{0, 0, 70, 15}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DirtyRects, RideTickMergesIntoOneRectangleOnTheScreen) {
    DirtyRects dirty;
    constexpr PixelRect screen{0, 0, 1024, 768};
    // The union runs from 554 to 584 + 51 = 635 across and from 264 to 312 + 35 = 347 down, hence
    // 81 x 83.
    for (PixelRect r :
         {PixelRect{584, 312, 51, 35}, PixelRect{592, 264, 31, 65}, PixelRect{562, 264, 31, 65},
          PixelRect{584, 312, 51, 35}, PixelRect{554, 312, 51, 35}})
        dirty.add(r, screen);
    // Stops the test here on a mismatch, since the next line indexes the first element.
    ASSERT_EQ(dirty.rects().size(), 1u);
    EXPECT_EQ(dirty.rects()[0], (PixelRect{554, 264, 81, 83}));
    dirty.clear();
    EXPECT_TRUE(dirty.empty());
}

} // namespace
} // namespace selka::ui
