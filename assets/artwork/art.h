#pragma once

// The three built-in pictures, drawn procedurally. Every function is deterministic: integer
// arithmetic only, and the same picture on every run and with every compiler.

#include "assets/artwork/gif_encoder.h"

namespace selka::artwork {

inline constexpr int background_width = 640;
inline constexpr int background_height = 480;
inline constexpr int character_width = 56;
inline constexpr int character_height = 114;
inline constexpr int surfboard_width = 118;
inline constexpr int surfboard_height = 62;

inline constexpr std::uint8_t character_transparent = 12;
inline constexpr std::uint8_t surfboard_transparent = 14;

// The scene: water between two sandy banks, dithered into the fixed 256-colour palette.
IndexedImage draw_background();

// The player character, standing, facing left, on a transparent ground.
IndexedImage draw_character();

// The surfboard seen from above: a navy oval with a black outline on a transparent ground.
IndexedImage draw_surfboard();

// The columns where the water begins and ends (both inclusive) on row `y` of the background,
// before clipping to the picture: the left one may be negative and the right one past 639.
int water_left(int y);
int water_right(int y);

} // namespace selka::artwork
