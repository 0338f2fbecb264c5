#pragma once
// Where the pictures of a recording's camera channels go in the panel's
// video area: the main picture fills it, and the others are
//   - insets: a quarter of the area each (half its width and height), in
//     the bottom-right corner, then the bottom-left one;
//   - side by side: the area cut into equal columns, the main one first;
//   - or not shown (main only).

#include <QRect>
#include <vector>

namespace wendax {

enum class EChannelLayout { Inset, SideBySide, MainOnly };

// A layout as stored (its number in the enum); Inset for any other number.
EChannelLayout ChannelLayoutFromStore(int stored);

// The layout after `layout` in the order the C key steps through them.
EChannelLayout NextChannelLayout(EChannelLayout layout);

struct SPicturePlace {
    int picture = 0; // 0 the recording's own file, k its channel k
    QRect box;       // the picture is fitted into it, its shape kept
};

// The places of `main` and `others` in `area`, in painting order (the main
// picture first, insets over it).
std::vector<SPicturePlace> PlaceChannelPictures(EChannelLayout layout, const QRect& area, int main,
                                                const std::vector<int>& others);

} // namespace wendax
