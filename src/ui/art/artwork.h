#pragma once
// The program's own pictures, drawn by code so they stay crisp at any device
// pixel ratio: the application icon, source and file-type icons, the status
// bar's card and recording icons, the About background, the map pane's
// "no GPS" and "no internet" pictures and the map marker.
//
// One look for all of them: flat glyphs with even strokes, light panes in the
// grey gradient, a near-black stage for video, one accent colour for state.
// Later panes add their instruments here (dials, compass rings, graph frame,
// control bar, buttons, slider bitmaps) with the same palette.

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace wendax::art {

// Palette shared by every picture and pane.
inline constexpr QRgb kAccent = 0xff2f7bf5;       // state, selection marks, the track
inline constexpr QRgb kStage = 0xff1c1f24;        // video area and control bar
inline constexpr QRgb kStageLight = 0xff2b3038;   // raised parts on the stage
inline constexpr QRgb kGlyphOnStage = 0xffe8eaed; // light glyphs on the dark bar
inline constexpr QRgb kInk = 0xff3c4043;          // dark glyphs on light panes
inline constexpr QRgb kInkSoft = 0xff80868b;      // secondary glyphs, disabled look
inline constexpr QRgb kAlert = 0xffd93025;        // emergency recordings, recording dot
inline constexpr QRgb kPaneTop = 0xffeeeeee;      // pane gradient, top row
inline constexpr QRgb kPaneBottom = 0xffacacac;   // pane gradient, bottom row

// Resource numbers of the pictures, as the panes refer to them.
enum PictureId : int {
    kIconApp = 128,           // application icon
    kIconMov = 134,           // file type: MOV recording
    kIconCardRec = 137,       // source: camera card, normal recordings
    kIconLocalFolder = 138,   // source: local recordings folder
    kIconCardEmergency = 139, // source: camera card, emergency recordings
    kIconVideo = 140,         // file type: TS, MP4, AVI recording
    kIconLibrary = 141,       // source: the drive library
    kIconCardStatus = 142,    // status bar: a camera card is present
    kIconRecordingStatus = 143, // status bar: a recording is open
    kIconAppSmall = 157,      // snapshot rows
    kPngMarker = 144,         // map marker current.png
    kPngEmergencyMark = 175,  // emergency badge on list rows
    kBmpNoGps = 473,          // map pane without a position
    kBmpNoInternet = 474,     // map pane without a connection
    kBmpAboutBackground = 477 // About box, 446 x 316
};

// The map marker of the current position: a pin whose tip is the point, so
// the map's default bottom-centre anchor puts it on the position. PNG bytes,
// ready to be written as current.png.
QByteArray MarkerPng();
QImage MarkerImage(qreal dpr = 1.0);

// The application icon at the usual sizes (16 to 256).
QIcon AppIcon();

// The picture with that resource number drawn `size` logical pixels square
// (icons) at the device pixel ratio; a null pixmap for a number that is not
// an icon here. Standard icon size is 32, the status bar's 16.
QPixmap IconPixmap(int id, int size, qreal dpr = 1.0);

// Emergency badge of the list rows, 24 x 16 logical pixels, with alpha.
QImage EmergencyMark(qreal dpr = 1.0);

// The map pane's placeholders, 160 x 120 logical pixels with alpha, meant to
// sit centred on the pane gradient.
QImage NoGpsPicture(qreal dpr = 1.0);
QImage NoInternetPicture(qreal dpr = 1.0);

// The About box background, 446 x 316: a dark header band with the icon and
// the name above a light area for the dark version and notice text, which the
// dialog draws from (30, 125).
QImage AboutBackground(qreal dpr = 1.0);

} // namespace wendax::art
