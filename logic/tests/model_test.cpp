#include "logic/model.h"

#include <gtest/gtest.h>

TEST(Model, Placeholder) {
    selka::Form f(selka::WindowId::Form1);
    EXPECT_EQ(f.objects().size(), 8u);
}
