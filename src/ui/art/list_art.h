#pragma once
// Pictures of the play list: the Open button's folder glyph and the two
// faces of the play-mode button (play on through the list, or stop at its
// end). Same palette and stroke rules as artwork.h.

#include <QImage>

namespace wendax::art {

enum ListPictureId : int {
    kPngOpenFolder = 511,   // Open button
    kPngPlayModeCycle = 512, // play-mode button, standard image: wrap around
    kPngPlayModeOnce = 513,  // play-mode button, alternate image: stop at the end
};

// The picture with that number, `size` logical pixels square at the device
// pixel ratio, with alpha; a null image for a number that is not one of these.
QImage ListPicture(int id, int size, qreal dpr = 1.0);

} // namespace wendax::art
