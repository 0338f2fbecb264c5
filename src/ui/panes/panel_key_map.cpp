#include "ui/panes/panel_key_map.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWebEngineView>

namespace wendax {

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

constexpr SPanelKey kPanelKeys[] = {
    {Qt::Key_Space, kNone, EPanelAction::PlayPause, "Play / pause"},
    {Qt::Key_Left, kNone, EPanelAction::Back, "5 s back"},
    {Qt::Key_Right, kNone, EPanelAction::Forward, "5 s forward"},
    {Qt::Key_Up, kNone, EPanelAction::VolumeUp, "Volume up"},
    {Qt::Key_Down, kNone, EPanelAction::VolumeDown, "Volume down"},
    {Qt::Key_M, kNone, EPanelAction::Sound, "Sound on / off"},
    {Qt::Key_S, kNone, EPanelAction::Snapshot, "Snapshot"},
    {Qt::Key_S, Qt::ShiftModifier, EPanelAction::SnapshotOfEachChannel, "Snapshot of each camera"},
    {Qt::Key_C, kNone, EPanelAction::ChannelLayout, "Next layout of the cameras' pictures"},
    {Qt::Key_F, kNone, EPanelAction::FullScreen, "Full screen"},
    {Qt::Key_PageUp, kNone, EPanelAction::PreviousRecording, "Previous recording"},
    {Qt::Key_PageDown, kNone, EPanelAction::NextRecording, "Next recording"},
    {Qt::Key_S, Qt::ControlModifier, EPanelAction::SaveCopy, "Save a copy of the recording"},
    {Qt::Key_Comma, Qt::ControlModifier, EPanelAction::Settings, "Settings"},
    {Qt::Key_Escape, kNone, EPanelAction::LeaveFullScreen, "Leave full screen"},
    {Qt::Key_I, kNone, EPanelAction::ClipStart, "Start of the clip"},
    {Qt::Key_O, kNone, EPanelAction::ClipEnd, "End of the clip"},
    {Qt::Key_E, Qt::ControlModifier, EPanelAction::ExportClip, "Export the clip"},
};

} // namespace

std::span<const SPanelKey> PanelKeyMap() { return kPanelKeys; }

bool KeyBelongsToFocus(const QWidget* focus, int key)
{
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QWebEngineView*>(w))
            return true;
        if (w->isWindow())
            break;
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
    return arrow && (qobject_cast<const QAbstractItemView*>(focus) || qobject_cast<const QComboBox*>(focus));
}

} // namespace wendax
