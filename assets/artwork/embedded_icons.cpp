/*
 * Draws the three icon images during compilation; the table only views the pixels of the named
 * constants above it, which must therefore stay at namespace scope.
 */
#include "assets/artwork/embedded.h"
#include "assets/artwork/icon_art.h"

#include <array>

namespace selka {
namespace {

constexpr auto mono_32 = icon_art::window_32_mono();
constexpr auto colour_32 = icon_art::window_32_colour();
constexpr auto colour_16 = icon_art::window_16_colour();

constexpr std::array<IconImage, 3> images = {
    IconImage{32, 32, mono_32.argb},
    IconImage{32, 32, colour_32.argb},
    IconImage{16, 16, colour_16.argb},
};

} // namespace

std::span<const IconImage> icon_images() {
    return images;
}

} // namespace selka
