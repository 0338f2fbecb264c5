#pragma once
// Where the pictures of a recording's camera channels go in a video area
// (the panel's, or a laid-out clip's frame): the main picture fills it, and
// the others are
//   - insets: a quarter of the area's width and height each (a sixteenth of
//     the picture), in one corner, the second one beside the first along the
//     area's side (above it in a bottom corner, below it in a top one), so
//     two insets never cover more than a quarter of the width;
//   - side by side: the area cut into equal columns, the main one first;
//   - or not shown (main only).

#include <QPoint>
#include <QRect>
#include <vector>

namespace wendax {

enum class EChannelLayout { Inset, SideBySide, MainOnly };

// The corner the insets sit in. The default keeps them off the clock a
// camera burns into the top left of its picture.
enum class EInsetCorner { BottomRight, BottomLeft, TopRight, TopLeft };

// The layout after `layout` in the order the C key steps through them.
EChannelLayout NextChannelLayout(EChannelLayout layout);

// A layout as stored (its number in the enum); Inset for any other number.
EChannelLayout ChannelLayoutFromStore(int stored);

// The corner of `area` nearest to `point` (where a dragged inset lands).
EInsetCorner NearestInsetCorner(const QRect& area, const QPoint& point);

struct SPicturePlace {
    int picture = 0; // 0 the recording's own file, k its channel k
    QRect box;       // the picture is fitted into it, its shape kept
};

// The places of `main` and `others` in `area`, in painting order (the main
// picture first, insets over it). The insets go in the corner of
// `insetArea`, the main picture as it shows in `area` (empty: all of it).
std::vector<SPicturePlace> PlaceChannelPictures(EChannelLayout layout, const QRect& area, int main, const std::vector<int>& others,
                                                EInsetCorner corner = EInsetCorner::BottomRight, QRect insetArea = {});

} // namespace wendax
