/*
 * Turns a layout choice and a video area into rectangles to paint, one for each picture shown.
 * ChannelLayoutFromStore and NextChannelLayout yield the layout, NearestInsetCorner the corner,
 * and PlaceChannelPictures works out the boxes from both. Nothing is kept between calls: the same
 * arguments give the same places.
 */
#include "core/channel_layout.h"

namespace wendax {

EChannelLayout ChannelLayoutFromStore(int stored)
{
    switch (stored) {
    case int(EChannelLayout::SideBySide): return EChannelLayout::SideBySide;
    case int(EChannelLayout::MainOnly): return EChannelLayout::MainOnly;
    default: return EChannelLayout::Inset;
    }
}

EChannelLayout NextChannelLayout(EChannelLayout layout)
{
    switch (layout) {
    case EChannelLayout::Inset:
        return EChannelLayout::SideBySide;
    case EChannelLayout::SideBySide:
        return EChannelLayout::MainOnly;
    case EChannelLayout::MainOnly:
        return EChannelLayout::Inset;
    }
    // Reached only by a number cast to the enum that names none of its layouts.
    return EChannelLayout::Inset;
}

EInsetCorner NearestInsetCorner(const QRect& area, const QPoint& point)
{
    // Doubling the offset avoids halving an odd size: at width 5, offset 2 gives 4 (left) and
    // offset 3 gives 6 (right). A point exactly on the middle counts as right, or bottom.
    const bool right = 2 * (point.x() - area.left()) >= area.width();
    const bool bottom = 2 * (point.y() - area.top()) >= area.height();
    if (bottom)
        return right ? EInsetCorner::BottomRight : EInsetCorner::BottomLeft;
    return right ? EInsetCorner::TopRight : EInsetCorner::TopLeft;
}

std::vector<SPicturePlace> PlaceChannelPictures(EChannelLayout layout, const QRect& area, int main, const std::vector<int>& others,
                                                EInsetCorner corner, QRect insetArea)
{
    std::vector<SPicturePlace> places;
    if (area.isEmpty())
        return places;
    if (layout == EChannelLayout::SideBySide && !others.empty()) {
        const int columns = int(others.size()) + 1;
        for (int c = 0; c < columns; ++c) {
            // Both edges come from the full width, so a column ends where the next begins and
            // rounding leaves no gap: 100 pixels in three columns cut at 0, 33, 66 and 100.
            const int left = area.left() + area.width() * c / columns;
            const int right = area.left() + area.width() * (c + 1) / columns;
            places.push_back({c == 0 ? main : others[std::size_t(c - 1)], QRect(left, area.top(), right - left, area.height())});
        }
        return places;
    }
    // Side by side with no other picture also ends up here and shows the main one alone.
    places.push_back({main, area});
    if (layout != EChannelLayout::Inset)
        return places;
    const QRect& in = insetArea.isEmpty() ? area : insetArea;
    const QSize inset(in.width() / 4, in.height() / 4);
    const bool right = corner == EInsetCorner::BottomRight || corner == EInsetCorner::TopRight;
    const bool bottom = corner == EInsetCorner::BottomRight || corner == EInsetCorner::BottomLeft;
    // QRect::right() is the last pixel inside, hence the + 1: a 400 wide area from 0 has right()
    // 399 and puts a 100 wide inset at 300.
    const int left = right ? in.right() + 1 - inset.width() : in.left();
    for (std::size_t i = 0; i < others.size() && i < 2; ++i) {
        const int step = int(i) * inset.height();
        const int top = bottom ? in.bottom() + 1 - inset.height() - step : in.top() + step;
        places.push_back({others[i], QRect(QPoint(left, top), inset)});
    }
    return places;
}

} // namespace wendax
