#include "ui/dirty_rects.h"

#include <algorithm>

namespace selka::ui {

namespace {

bool contains(const PixelRect& outer, const PixelRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

PixelRect bounding(const PixelRect& a, const PixelRect& b) {
    int l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    int r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
    return {l, t, r - l, btm - t};
}

} // namespace

void DirtyRects::add(PixelRect rect, PixelRect client) {
    rect = rect.intersect(client);
    if (rect.empty())
        return;
    if (std::any_of(m_rects.begin(), m_rects.end(),
                    [&](const PixelRect& r) { return contains(r, rect); }))
        return;
    // Growing the rectangle can make it meet ones it missed before, so merge until it is
    // disjoint from all that remain.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = m_rects.begin(); it != m_rects.end();) {
            if (!it->intersect(rect).empty()) {
                rect = bounding(rect, *it);
                it = m_rects.erase(it);
                merged = true;
            } else {
                ++it;
            }
        }
    }
    m_rects.push_back(rect);
}

} // namespace selka::ui
