#include "ui/form_view.h"
#include "ui/geometry.h"

#include <functional>
#include <gtest/gtest.h>

namespace selka::ui {
namespace {

using enum ObjectId;

void initial(selka::Form&) {}

void board_taken(selka::Form& f) {
    f.object(Image4)->visible = false;
}

// Four ticks of the ride: the board under the character's feet is shown, and both have moved
// 4 * 450 twips to the left, into the water.
void riding(selka::Form& f) {
    board_taken(f);
    f.object(Image5)->visible = true;
    f.object(Image5)->rect.left -= 4 * 450;
    f.object(Image1)->rect.left -= 4 * 450;
}

struct Case {
    const char* name;
    std::function<void(selka::Form&)> state;
    Twips x;
    Twips y;
    ObjectId expected;
};

class HitTest : public testing::TestWithParam<Case> {};

TEST_P(HitTest, FindsTheTopmostVisibleObjectContainingThePoint) {
    selka::Form form(WindowId::Form1);
    GetParam().state(form);
    EXPECT_EQ(hit_test(form, GetParam().x, GetParam().y), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scene, HitTest,
    testing::Values(
        // Inside both Label1 and Image2: Image2 is higher.
        Case{"image2_over_label1", initial, 8000, 3000, Image2},
        // Inside both Image3 and Image2: Image3 is higher, and has no reaction.
        Case{"image3_over_image2", initial, 1250, 3000, Image3},
        // Half-open: Image4 spans 8400..9090 x 3480..3930.
        Case{"image4_last_column", initial, 9089, 3600, Image4},
        Case{"image4_right_edge", initial, 9090, 3600, Form},
        Case{"image4_last_row", initial, 8500, 3929, Image4},
        Case{"image4_bottom_edge", initial, 8500, 3930, Form},
        // On Image2's right edge Label1 beneath it gets the mouse.
        Case{"image2_right_edge", initial, 8295, 3000, Label1},
        Case{"label3_over_image2", initial, 3500, 6500, Label3},
        Case{"beyond_background", initial, 12000, 9000, Form},
        Case{"hidden_image4_old_place", board_taken, 8500, 3600, Form},
        // Image1 at 7080..7545 passes beneath Image2; Image5 at 6960..7725 x 4680..5205 above.
        Case{"ride_character_beneath_image2", riding, 7300, 4200, Image2},
        Case{"ride_board_above_image2", riding, 7300, 5000, Image5},
        Case{"ride_character_old_place", riding, 9000, 4200, Form}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HitTestInventory, BoardOnlyWhileVisible) {
    selka::Form form(WindowId::Form2);
    EXPECT_EQ(hit_test(form, 500, 500), Form);
    form.object(Image1)->visible = true;
    EXPECT_EQ(hit_test(form, 120, 240), Image1);
    EXPECT_EQ(hit_test(form, 1410, 500), Form); // right edge at 120 + 1290
    EXPECT_EQ(hit_test(form, 5000, 1000), Form);
}

// A rectangle in twips covers every pixel that any of its points lies in, also left of and
// above the client area, where integer division would round the wrong way.
TEST(TwipsToPixels, CoversEveryPixelTouched) {
    struct Case {
        Rect twips;
        PixelRect pixels;
    };
    for (const Case& c : {
             Case{{8880, 3960, 465, 975}, {592, 264, 31, 65}},
             Case{{-120, 0, 465, 15}, {-8, 0, 31, 1}},
             Case{{-1, -16, 2, 2}, {-1, -2, 2, 2}},
             Case{{7, 14, 1, 1}, {0, 0, 1, 1}},
             Case{{14, 0, 2, 15}, {0, 0, 2, 1}},
             Case{{-30, 0, 15, 15}, {-2, 0, 1, 1}},
         })
        EXPECT_EQ(to_pixels(c.twips), c.pixels) << c.twips.left << ", " << c.twips.top;
}

} // namespace
} // namespace selka::ui
