#include "platforms/wayland/input_rules.h"

#include <gtest/gtest.h>
#include <vector>

namespace selka::ui::wayland {
namespace {

TEST(InputCodesTest, KeysButtonsAndModifiers) {
    EXPECT_EQ(key_for_code(28), Key::enter); // KEY_ENTER
    EXPECT_EQ(key_for_code(96), Key::enter); // KEY_KPENTER
    EXPECT_EQ(key_for_code(57), Key::space); // KEY_SPACE
    EXPECT_EQ(key_for_code(1), Key::escape); // KEY_ESC
    EXPECT_EQ(key_for_code(30), Key::other); // KEY_A
    EXPECT_EQ(key_for_code(42), Key::other); // KEY_LEFTSHIFT
    EXPECT_EQ(key_for_code(0), Key::other);

    EXPECT_EQ(button_for_code(0x110), 1); // BTN_LEFT
    EXPECT_EQ(button_for_code(0x112), 2); // BTN_MIDDLE
    EXPECT_EQ(button_for_code(0x111), 3); // BTN_RIGHT
    EXPECT_EQ(button_for_code(0x113), 0); // BTN_SIDE
    EXPECT_EQ(held_bit(1) | held_bit(2) | held_bit(3), 7);
    EXPECT_EQ(held_bit(3), 2);
    EXPECT_EQ(held_bit(2), 4);

    EXPECT_EQ(shift_for_mods(0, 0), 0);
    EXPECT_EQ(shift_for_mods(1u << 0, 0), 1);                 // Shift
    EXPECT_EQ(shift_for_mods(1u << 1, 0), 0);                 // Lock is no shift
    EXPECT_EQ(shift_for_mods(1u << 2, 0), 2);                 // Control
    EXPECT_EQ(shift_for_mods(0, 1u << 3), 4);                 // Mod1, latched
    EXPECT_EQ(shift_for_mods(1u << 0 | 1u << 4, 1u << 2), 3); // Mod2 (Num Lock) ignored
}

// A window's two buffers played through: what the program draws into and what it copies.
class BufferPairTest : public ::testing::Test {
protected:
    static constexpr PixelRect bounds{0, 0, 100, 50};
    BufferPair pair;
    void SetUp() override { pair.reset(bounds); }
    std::vector<PixelRect> begin() {
        const auto rects = pair.begin_drawing();
        return {rects.begin(), rects.end()};
    }
};

TEST_F(BufferPairTest, TheOtherBufferCatchesUpWithWhatItMissed) {
    ASSERT_EQ(pair.next(), 0);
    EXPECT_TRUE(begin().empty());
    const PixelRect whole[] = {bounds};
    pair.presented(whole);
    EXPECT_EQ(pair.front(), 0);
    EXPECT_TRUE(pair.busy(0));

    // Buffer 1 has never shown anything: it takes the whole picture from buffer 0.
    ASSERT_EQ(pair.next(), 1);
    EXPECT_EQ(begin(), std::vector<PixelRect>{bounds});
    const PixelRect first[] = {{10, 10, 5, 5}};
    pair.presented(first);
    pair.released(0);

    // Buffer 0 lacks only the change shown in buffer 1, clipped to the window.
    ASSERT_EQ(pair.next(), 0);
    EXPECT_EQ(begin(), std::vector<PixelRect>{first[0]});
    EXPECT_TRUE(begin().empty()) << "the copy is handed out once";
    const PixelRect second[] = {{90, 40, 20, 20}};
    pair.presented(second);
    pair.released(1);
    ASSERT_EQ(pair.next(), 1);
    EXPECT_EQ(begin(), (std::vector<PixelRect>{{90, 40, 10, 10}}));
}

TEST_F(BufferPairTest, ABusyBufferIsNeverDrawnInto) {
    const PixelRect whole[] = {bounds};
    pair.presented(whole); // 0 held
    pair.presented(whole); // 1 held
    EXPECT_EQ(pair.next(), std::nullopt);
    EXPECT_TRUE(begin().empty());
    // The one on screen released while the other is held: drawn into again, with nothing to copy.
    pair.released(1);
    ASSERT_EQ(pair.next(), 1);
    EXPECT_TRUE(begin().empty());
}

TEST_F(BufferPairTest, TheBufferChosenStaysChosenUntilPresented) {
    const PixelRect whole[] = {bounds};
    pair.presented(whole); // 0 held, on screen
    pair.presented(whole); // 1 held, on screen
    pair.released(1);
    ASSERT_EQ(pair.next(), 1);
    begin();
    // The compositor lets go of the other while the program draws: still the same one.
    pair.released(0);
    EXPECT_EQ(pair.next(), 1);
    const PixelRect change[] = {{0, 0, 1, 1}};
    pair.presented(change);
    EXPECT_EQ(pair.front(), 1);
    // Buffer 0 missed the second whole picture, which holds the change.
    ASSERT_EQ(pair.next(), 0);
    EXPECT_EQ(begin(), std::vector<PixelRect>{bounds});
}

TEST_F(BufferPairTest, ACompositorThatLetsGoInTimeNeedsOneBuffer) {
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(pair.next(), 0) << frame;
        EXPECT_TRUE(begin().empty()) << frame;
        const PixelRect change[] = {{frame, frame, 2, 2}};
        pair.presented(change);
        pair.released(0);
    }
    // Held at last when the program draws: buffer 1 then takes the whole picture.
    const PixelRect change[] = {{5, 5, 1, 1}};
    pair.presented(change);
    ASSERT_EQ(pair.next(), 1);
    EXPECT_EQ(begin(), std::vector<PixelRect>{bounds});
}

TEST_F(BufferPairTest, AForgottenBufferTakesTheWholePictureWhenNextNeeded) {
    const PixelRect whole[] = {bounds};
    pair.presented(whole); // 0 held
    const PixelRect change[] = {{1, 1, 2, 2}};
    pair.presented(change); // 1 held, on screen
    pair.released(0);
    pair.released(1);
    pair.forget(0);
    ASSERT_EQ(pair.next(), 1) << "the one on screen is drawn into again";
    EXPECT_TRUE(begin().empty());
    pair.presented(change);
    // Held when the program draws: buffer 0 lacks everything, not only the last changes.
    ASSERT_EQ(pair.next(), 0);
    EXPECT_EQ(begin(), std::vector<PixelRect>{bounds});
}

TEST_F(BufferPairTest, AResetStartsBlank) {
    const PixelRect whole[] = {bounds};
    pair.presented(whole);
    pair.reset({0, 0, 200, 100});
    EXPECT_EQ(pair.front(), std::nullopt);
    EXPECT_FALSE(pair.busy(0));
    ASSERT_EQ(pair.next(), 0);
    EXPECT_TRUE(begin().empty());
}

} // namespace
} // namespace selka::ui::wayland
