// The desktop icon of the game in every size a desktop asks for, drawn from
// the game's own art.
#pragma once

#include "tools/assetgen/canvas.h"

namespace assetgen {

// The sizes installed under share/icons/hicolor (square, in pixels).
extern const int kIconSizes[6];

// The 32x32 picture every size is made from: the player's craft on a dark
// rounded square, a bullet passing close to its nose.
Canvas makeIconBase();
// The base resampled to size x size pixels by area: each new pixel averages
// exactly the part of the base it covers (alpha-weighted), so whole-number
// enlargements keep the craft's pixels sharp and 16 px averages 2x2.
Canvas makeIcon(int size);

}  // namespace assetgen
