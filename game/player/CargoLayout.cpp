/*
 * Turns a box's index into a grid slot and the slot into a local offset, filling columns, then
 * rows, then layers, by arithmetic alone without shared state.
 */
#include "game/player/CargoLayout.hpp"

#include <algorithm>

namespace floe {

namespace {
int LayerSize(int columnsX, int rowsZ) {
    return std::max(columnsX, 1) * std::max(rowsZ, 1);
}
}  // namespace

CargoSlot CargoSlotOf(int index, int columnsX, int rowsZ) {
    int x = std::max(columnsX, 1);
    int z = std::max(rowsZ, 1);
    int i = std::max(index, 0);
    // With 2 columns and 3 rows, index 9 gives column 1, row (9 / 2) % 3 = 1 and layer 9 / 6 = 1.
    return {i % x, (i / x) % z, i / (x * z)};
}

Vec3 CargoSlotPosition(int index, int columnsX, int rowsZ, float distanceEachBox, float distanceY) {
    CargoSlot s = CargoSlotOf(index, columnsX, rowsZ);
    const Vec3 left{-1, 0, 0};
    const Vec3 back{0, 0, -1};
    return left * (distanceEachBox * static_cast<float>(s.column)) +
           back * (distanceEachBox * static_cast<float>(s.row)) +
           kUp * (distanceY * static_cast<float>(s.layer));
}

float CargoJumpPower(int boxCount, int columnsX, int rowsZ) {
    int layers = std::max(boxCount, 0) / LayerSize(columnsX, rowsZ);
    return std::min(0.5f * static_cast<float>(layers + 1), 1.0f);
}

int CargoLayerSpan(int boxCount, int columnsX, int rowsZ) {
    // Exactly 6 boxes in layers of 6 already span 2.
    return std::max(boxCount, 0) / LayerSize(columnsX, rowsZ) + 1;
}

}  // namespace floe
