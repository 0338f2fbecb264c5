#include "ui/panes/panel_key_map.h"

#include "ui/frame/hub_messages.h"
#include "ui/dialogs/keys_dlg.h"
#include "ui/panes/movie_panel_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineView>

#include <algorithm>

namespace wendax {

namespace {

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;

// The descriptions are looked up under the keys window's context.
constexpr SPanelKey kPanelKeys[] = {
    {Qt::Key_Space, kNone, EPanelAction::PlayPause, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Play / pause")},
    {Qt::Key_Left, kNone, EPanelAction::Back, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "5 s back")},
    {Qt::Key_Right, kNone, EPanelAction::Forward, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "5 s forward")},
    {Qt::Key_Up, kNone, EPanelAction::VolumeUp, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Volume up")},
    {Qt::Key_Down, kNone, EPanelAction::VolumeDown, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Volume down")},
    {Qt::Key_M, kNone, EPanelAction::Sound, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Sound on / off")},
    {Qt::Key_S, kNone, EPanelAction::Snapshot, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Snapshot")},
    {Qt::Key_S, Qt::ShiftModifier, EPanelAction::SnapshotOfEachChannel, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Snapshot of each camera")},
    {Qt::Key_C, kNone, EPanelAction::ChannelLayout, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Next layout of the cameras' pictures")},
    {Qt::Key_X, kNone, EPanelAction::NextMainCamera, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Next camera as the main picture")},
    {Qt::Key_F, kNone, EPanelAction::FullScreen, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Full screen")},
    {Qt::Key_PageUp, kNone, EPanelAction::PreviousRecording, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Previous recording")},
    {Qt::Key_PageDown, kNone, EPanelAction::NextRecording, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Next recording")},
    {Qt::Key_S, Qt::ControlModifier, EPanelAction::SaveCopy, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Save a copy of the recording")},
    {Qt::Key_Comma, Qt::ControlModifier, EPanelAction::Settings, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Settings")},
    {Qt::Key_Escape, kNone, EPanelAction::LeaveFullScreen, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Leave full screen")},
    {Qt::Key_I, kNone, EPanelAction::ClipStart, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Start of the clip")},
    {Qt::Key_O, kNone, EPanelAction::ClipEnd, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "End of the clip")},
    {Qt::Key_E, Qt::ControlModifier, EPanelAction::ExportClip, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Export the clip")},
    {Qt::Key_N, kNone, EPanelAction::NextEvent, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Next event of the drive")},
    {Qt::Key_N, Qt::ShiftModifier, EPanelAction::PreviousEvent, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Previous event of the drive")},
    {Qt::Key_BracketLeft, kNone, EPanelAction::Slower, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Slower")},
    {Qt::Key_BracketRight, kNone, EPanelAction::Faster, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Faster")},
    {Qt::Key_Backspace, kNone, EPanelAction::NormalSpeed, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Normal speed")},
    {Qt::Key_O, Qt::ControlModifier, EPanelAction::OpenFolder, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Open a folder")},
    {Qt::Key_Q, Qt::ControlModifier, EPanelAction::Quit, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Quit")},
    {Qt::Key_F1, kNone, EPanelAction::ShowKeys, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "These keys")},
    {Qt::Key_Question, kNone, EPanelAction::ShowKeys, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "These keys")},
    {Qt::Key_K, kNone, EPanelAction::KeepRecording, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Keep the recording in the library")},
    {Qt::Key_K, Qt::ShiftModifier, EPanelAction::KeepDrive, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Keep the drive in the library")},
    {Qt::Key_K, Qt::ControlModifier, EPanelAction::KeepEmergency, QT_TRANSLATE_NOOP("wendax::CKeysDlg", "Keep every emergency recording of the card")},
};

// Whether `key` belongs to the widget with the focus rather than to
// playback: text fields and the map page take every key, the recordings list
// and the drive selector the arrows that move through them.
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
    // A button reached by Tab is pressed with Space, as any button.
    if (key == Qt::Key_Space && qobject_cast<const QAbstractButton*>(focus))
        return true;
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End;
    return arrow && (qobject_cast<const QAbstractItemView*>(focus) || qobject_cast<const QComboBox*>(focus));
}

} // namespace

std::span<const SPanelKey> PanelKeyMap() { return kPanelKeys; }

// ---- the panel's shortcuts, made from the table ----

void CXRKMoviePanelView::createShortcuts()
{
    // Window-wide, unless the key belongs to the widget with the focus: then
    // it goes on to that widget as if there were no shortcut.
    for (const SPanelKey& entry : PanelKeyMap()) {
        const QKeySequence seq(entry.Combination());
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, s, seq, action = entry.action] {
            QWidget* focus = window()->focusWidget();
            const QKeyCombination combination = seq[0];
            if (focus && KeyBelongsToFocus(focus, combination.key())) {
                qCDebug(lcPanel).noquote() << "key" << seq.toString() << "to" << focus->metaObject()->className();
                s->setEnabled(false);
                QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
                QApplication::sendEvent(focus, &press);
                s->setEnabled(true);
                return;
            }
            runKeyAction(action);
            traceState(QStringLiteral("key ") + seq.toString());
        });
    }
}

void CXRKMoviePanelView::runKeyAction(EPanelAction action)
{
    // Previous and next recording everywhere; with nothing open, the list's first.
    const auto fileKey = [this](int command) {
        if (IsRecordingOpen())
            OnCommand(command);
        else
            SendToMainFrame(UM_PLAY_FIRST);
    };
    switch (action) {
    case EPanelAction::PlayPause: OnCommand(IDC_PLAY); break;
    // Seeks only with a recording open: the slider's own message has no such
    // check, but a key pressed on the idle panel should not report a
    // position. A held key repeats: the picture follows on key frames and
    // lands exactly once the key is let go.
    case EPanelAction::Back:
        if (IsRecordingOpen())
            ScrubTo(std::max(0, m_ctl->SeekPos() - 5));
        break;
    case EPanelAction::Forward:
        if (IsRecordingOpen())
            ScrubTo(std::min(m_ctl->SeekMax(), m_ctl->SeekPos() + 5));
        break;
    // The volume: in the list these keys move the selection instead.
    case EPanelAction::VolumeUp:
        m_ctl->StepVolume(+5);
        updateLook();
        break;
    case EPanelAction::VolumeDown:
        m_ctl->StepVolume(-5);
        updateLook();
        break;
    case EPanelAction::Sound: OnCommand(IDC_SOUND); break;
    case EPanelAction::Snapshot: OnCommand(IDC_CAPTURE); break;
    case EPanelAction::SnapshotOfEachChannel: CaptureAllChannels(); break;
    case EPanelAction::ChannelLayout: CycleChannelLayout(); break;
    case EPanelAction::NextMainCamera: ShowNextAsMain(); break;
    case EPanelAction::FullScreen: OnCommand(IDC_FULL_SCREEN); break;
    case EPanelAction::LeaveFullScreen:
        m_ctl->LeaveFullScreen();
        updateLook();
        break;
    case EPanelAction::PreviousRecording: fileKey(IDC_PREV_FILE); break;
    case EPanelAction::NextRecording: fileKey(IDC_NEXT_FILE); break;
    case EPanelAction::SaveCopy: OnCommand(IDC_BACKUP_FILE); break;
    case EPanelAction::Settings: OnCommand(IDC_SETTING); break;
    // The clip's start and end, and its export (movie_panel_clip.cpp).
    case EPanelAction::ClipStart: MarkSpan(true); break;
    case EPanelAction::ClipEnd: MarkSpan(false); break;
    case EPanelAction::ExportClip: ExportSpan(); break;
    // The drive's events (movie_panel_events.cpp).
    case EPanelAction::NextEvent: StepEvent(+1); break;
    case EPanelAction::PreviousEvent: StepEvent(-1); break;
    case EPanelAction::Slower: m_ctl->StepRate(-1); break;
    case EPanelAction::Faster: m_ctl->StepRate(+1); break;
    case EPanelAction::NormalSpeed: m_ctl->NormalRate(); break;
    case EPanelAction::OpenFolder: SendToMainFrame(UM_OPEN_FOLDER); break;
    // From the event loop, as the settings dialog's reset closes it.
    case EPanelAction::Quit: QTimer::singleShot(0, window(), &QWidget::close); break;
    case EPanelAction::ShowKeys: {
        CKeysDlg dlg(this);
        dlg.exec();
        break;
    }
    case EPanelAction::KeepRecording: PostToMainFrame(UM_KEEP_RECORDINGS, kKeepRecording); break;
    case EPanelAction::KeepDrive: PostToMainFrame(UM_KEEP_RECORDINGS, kKeepDrive); break;
    case EPanelAction::KeepEmergency: PostToMainFrame(UM_KEEP_RECORDINGS, kKeepEmergency); break;
    }
    updateLook();
    DrawTimeText();
}

} // namespace wendax
