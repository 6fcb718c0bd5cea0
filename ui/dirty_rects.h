#pragma once

// The parts of one window that must be repainted before the next present.

#include "assets/canvas.h"

#include <span>
#include <vector>

namespace selka::ui {

class DirtyRects {
public:
    // Marks `rect` (client pixels). It is clipped to `client`; an empty result is dropped, one
    // inside a marked rectangle is skipped, and one that overlaps marked rectangles is merged
    // with them into their bounding rectangle, so the list never holds two that overlap.
    void add(PixelRect rect, PixelRect client);

    // The marked rectangles, pairwise disjoint, in no particular order.
    std::span<const PixelRect> rects() const { return m_rects; }
    bool empty() const { return m_rects.empty(); }
    void clear() { m_rects.clear(); }

private:
    std::vector<PixelRect> m_rects;
};

} // namespace selka::ui
