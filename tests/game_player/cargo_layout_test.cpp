#include <gtest/gtest.h>

#include "game/player/CargoLayout.hpp"

using namespace floe;

namespace {

TEST(CargoLayout, SlotsFillRowsThenRowsBehindThenLayersAbove) {
    struct Case {
        int x, z, index;
        CargoSlot slot;
    } cases[] = {
        {2, 3, 0, {0, 0, 0}}, {2, 3, 1, {1, 0, 0}}, {2, 3, 2, {0, 1, 0}}, {2, 3, 3, {1, 1, 0}},
        {2, 3, 4, {0, 2, 0}}, {2, 3, 5, {1, 2, 0}}, {2, 3, 6, {0, 0, 1}}, {2, 3, 13, {1, 0, 2}},
        {3, 3, 0, {0, 0, 0}}, {3, 3, 2, {2, 0, 0}}, {3, 3, 3, {0, 1, 0}}, {3, 3, 8, {2, 2, 0}},
        {3, 3, 9, {0, 0, 1}}, {1, 1, 4, {0, 0, 4}},  // a one-box layer is a tower
        {0, 0, 2, {0, 0, 2}},  // counts below 1 count as 1 instead of dividing by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "X=" << c.x << " Z=" << c.z << " i=" << c.index);
        CargoSlot s = CargoSlotOf(c.index, c.x, c.z);
        EXPECT_EQ(s.column, c.slot.column);
        EXPECT_EQ(s.row, c.slot.row);
        EXPECT_EQ(s.layer, c.slot.layer);
    }
}

TEST(CargoLayout, PositionsGoLeftBackAndUp) {
    // X = 2, Z = 3, spacing 0.5, layer height 0.25.
    EXPECT_EQ(CargoSlotPosition(0, 2, 3, 0.5f, 0.25f), Vec3(0, 0, 0));
    EXPECT_EQ(CargoSlotPosition(1, 2, 3, 0.5f, 0.25f), Vec3(-0.5f, 0, 0));
    EXPECT_EQ(CargoSlotPosition(5, 2, 3, 0.5f, 0.25f), Vec3(-0.5f, 0, -1.0f));
    EXPECT_EQ(CargoSlotPosition(6, 2, 3, 0.5f, 0.25f), Vec3(0, 0.25f, 0));
    EXPECT_EQ(CargoSlotPosition(9, 3, 3, 0.5f, 0.25f), Vec3(0, 0.25f, 0));
}

TEST(CargoLayout, JumpPowerRisesOnceALayerIsFull) {
    // The count is raised before the layout: the k-th box flies while k boxes are held.
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(CargoJumpPower(k, 3, 3), k < 9 ? 0.5f : 1.0f);
    }
    EXPECT_FLOAT_EQ(CargoJumpPower(5, 2, 3), 0.5f);
    EXPECT_FLOAT_EQ(CargoJumpPower(6, 2, 3), 1.0f);
    EXPECT_FLOAT_EQ(CargoJumpPower(40, 2, 3), 1.0f);  // capped
}

}  // namespace
