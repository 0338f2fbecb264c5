#pragma once
// The playback panel's pictures: the control bar, its time area, the idle
// logo, the twelve button glyphs and the two sliders' channel and thumb
// bitmaps. Each is drawn at its logical size for a device pixel ratio, in the
// palette of artwork.h: a near-black stage with light glyphs and the accent
// colour for state.

#include <QImage>
#include <QRgb>
#include <QSize>

class QPainter;
class QRect;
class QRectF;

namespace wendax::art {

enum ControlBarPictureId : int {
    kPngSetting = 173,      // 33 x 33, settings gear
    kBmpBar = 437,          // 1196 x 117, control bar background
    kBmpTimeArea = 439,     // 198 x 21, left end of the bar
    kBmpSeekChannel = 464,  // position slider, played part
    kBmpSeekThumb = 465,    // 9 x 9
    kBmpLogo = 472,         // 311 x 92, video area while nothing plays
    kBmpVolumeChannel = 475, // 90 x 4
    kBmpVolumeThumb = 476,  // 15 x 14
    kPngPlay = 500,         // 68 x 68
    kPngPause = 501,        // 68 x 68
    kPngNextFile = 502,     // 84 x 39
    kPngPrevFile = 503,     // 84 x 39
    kPngSpeedUp = 504,      // 84 x 39
    kPngSpeedDown = 505,    // 84 x 39
    kPngCapture = 506,      // 33 x 33
    kPngFullScreen = 507,   // 33 x 32
    kPngLeaveFullScreen = 508, // 33 x 32
    kPngSound = 509,        // 39 x 39
    kPngMuted = 510,        // 39 x 39
    kPngTrackUpload = 514,  // 35 x 35
    kPngBackupFile = 515,   // 33 x 32
    kPngAbout = 516,        // 31 x 31
};

// Colours that the panel's painting treats as "not painted" in these
// pictures: white in the bar (and the volume thumb), 0xE4FF00 in the bar's
// time slice and the position thumb, 0xBDBDBD around the logo.
inline constexpr QRgb kKeyWhite = 0xffffffff;
inline constexpr QRgb kKeyLime = 0xffe4ff00;
inline constexpr QRgb kKeyLogo = 0xffbdbdbd;

// Logical size of a picture; empty for a number that is not one of these.
QSize ControlBarPictureSize(int id);

// The picture drawn at its logical size for `dpr` (device pixels = size x
// dpr, devicePixelRatio() set); a null image for an unknown number.
QImage ControlBarPicture(int id, qreal dpr = 1.0);

// `image` with every pixel of colour `key` made transparent (the colour-key
// blit of the bitmaps): the result can be drawn with plain alpha blending.
QImage KeyedOut(const QImage& image, QRgb key);

} // namespace wendax::art
