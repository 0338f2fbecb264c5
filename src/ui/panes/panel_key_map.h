#pragma once
// The playback panel's keys as data: which key, with which modifiers, does
// what, in a few words. The panel makes its window-wide shortcuts from this
// table (CXRKMoviePanelView::createShortcuts, in panel_key_map.cpp), and a
// list of the keys for the user is read from the same table, so the two
// cannot differ.

#include <QKeyCombination>
#include <Qt>

#include <span>

namespace wendax {

// What a key of the panel does.
enum class EPanelAction {
    PlayPause,
    Back,    // 5 s back (held: the picture follows, then lands exactly)
    Forward, // 5 s forward, the same
    VolumeUp,
    VolumeDown,
    Sound,
    Snapshot,
    SnapshotOfEachChannel,
    ChannelLayout,
    NextMainCamera, // the next camera of the recording becomes the main picture
    FullScreen,
    LeaveFullScreen,
    PreviousRecording, // with nothing open: the list's first
    NextRecording,     // the same
    SaveCopy,
    Settings,
    ClipStart,
    ClipEnd,
    ExportClip,
    NextEvent,     // of the open drive, played from a little before it
    PreviousEvent,
    Slower,      // while playing: the next slower rate
    Faster,      // the next faster one
    NormalSpeed, // back to 1x
    OpenFolder,  // what the play list's folder button does
    Quit,
    ShowKeys,    // the window that lists these keys
    KeepRecording,  // into the drive library
    KeepDrive,
    KeepEmergency,  // every emergency recording of the source
};

struct SPanelKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    EPanelAction action;
    // What the key does, for the keys window (CKeysDlg translates it; the
    // catalogs file it under that class).
    const char* description;

    QKeyCombination Combination() const { return QKeyCombination(modifiers, key); }
};

// Every key of the panel, once each, in the order a list of them shows; an
// action with two keys has two entries, one after the other.
std::span<const SPanelKey> PanelKeyMap();

} // namespace wendax
