#pragma once
// Where the boxes of the cargo sit: a plain function of the box's index.
//
//   seen from above (+Z up the page, +X to the right), X = 2 columns, Z = 3 rows:
//
//        1 0      row 0: box 0 sits at the cargo point, columns go leftward (-X)
//        3 2      row 1: one distanceEachBox behind (-Z)
//        5 4      row 2
//
//   box 6 starts layer 1, distanceY higher, again at column 0, row 0.
#include "engine/core/math.hpp"

namespace floe {

struct CargoSlot {
    int column = 0;  // along the cargo point's left axis
    int row = 0;     // along its backward axis
    int layer = 0;   // upward
};

// Column, row and layer of slot `index` in a grid of columnsX x rowsZ per layer. Counts below 1
// count as 1 (the scene validator rejects them); a negative index counts as 0.
CargoSlot CargoSlotOf(int index, int columnsX, int rowsZ);

// Local position of slot `index` relative to the cargo point:
// (-distanceEachBox * column, distanceY * layer, -distanceEachBox * row).
Vec3 CargoSlotPosition(int index, int columnsX, int rowsZ, float distanceEachBox, float distanceY);

// Jump power of a box flying into its slot while the cargo holds `boxCount` boxes:
// 0.5 while fewer than a full layer are held, 1.0 from a full layer on (integer division).
float CargoJumpPower(int boxCount, int columnsX, int rowsZ);

// Number of layers the stack reaches for the alert box: boxCount / (X * Z) + 1.
int CargoLayerSpan(int boxCount, int columnsX, int rowsZ);

}  // namespace floe
