#include "platforms/wayland/input_rules.h"

#include <gtest/gtest.h>

namespace selka::ui::wayland {
namespace {
TEST(ClickCounterTest, Placeholder) {
    ClickCounter c;
    EXPECT_EQ(c.press(WindowId::Form1, 1, 0, 0, 0), 1);
}
} // namespace
} // namespace selka::ui::wayland
