// The playback panel's key map: one entry per key, every action reachable,
// the panel's shortcuts made from it, and a key of it doing its action.
#include "ui/panes/panel_key_map.h"

#include "core/settings_sandbox.h"
#include "engine/playback/video_variants.h"
#include "test_support.h"
#include "ui/dialogs/keys_dlg.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/movie_panel_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace wendax;
using wendax::test::waitFor;

// Walks the table once to check each entry, then walks the enum itself, so an action that has no
// entry at all is found too. The second loop casts every int from PlayPause to ShowKeys to an
// action: a new action is checked only if its value lies between those two.
TEST(PanelKeyMap, EachKeyOnceEachActionReachableEachDescribed)
{
    std::set<int> keys;
    std::set<EPanelAction> actions;
    for (const SPanelKey& entry : PanelKeyMap()) {
        const QString name = QKeySequence(entry.Combination()).toString();
        // toCombined packs key and modifiers into one int, so K and Shift+K count as two keys.
        // insert gives false in second when the combination is already in the set.
        EXPECT_TRUE(keys.insert(entry.Combination().toCombined()).second) << name.toStdString() << " twice";
        actions.insert(entry.action);
        // qstrlen gives 0 for a null pointer, so a missing description fails here and does not
        // crash.
        EXPECT_GT(qstrlen(entry.description), 3u) << name.toStdString();
    }
    for (int a = int(EPanelAction::PlayPause); a <= int(EPanelAction::ShowKeys); ++a)
        EXPECT_EQ(actions.count(EPanelAction(a)), 1u) << "action " << a << " has no key";
}

// Takes the rows' key texts apart again at ", " and lays them end to end. The result must equal
// the table in its order, so the keys of one action have to stand next to each other in the table.
TEST(PanelKeyMap, TheKeysWindowListsEveryKeyOfTheTableOnceWithItsActionsKeysInOneRow)
{
    const std::vector<CKeysDlg::SRow> rows = CKeysDlg::Rows();
    QStringList listed;
    for (const CKeysDlg::SRow& row : rows) {
        EXPECT_FALSE(row.description.isEmpty()) << row.keys.toStdString();
        listed += row.keys.split(QStringLiteral(", "));
    }
    QStringList table;
    for (const SPanelKey& entry : PanelKeyMap())
        table << QKeySequence(entry.Combination()).toString(QKeySequence::NativeText);
    EXPECT_EQ(listed, table);
    const auto help = std::find_if(rows.begin(), rows.end(), [](const CKeysDlg::SRow& r) { return r.keys.startsWith(QStringLiteral("F1")); });
    // Stops the test before help is dereferenced if no row starts with F1.
    ASSERT_NE(help, rows.end());
    EXPECT_EQ(help->keys, QStringLiteral("F1, ?"));
    // The window shows those rows.
    CKeysDlg dlg;
    ASSERT_EQ(dlg.Table()->rowCount(), int(rows.size()));
    EXPECT_EQ(dlg.Table()->item(0, 1)->text(), rows.front().description);
}

namespace {

// The main frame as the panel sees it: counts what it is sent.
class CountingHub : public IMessageHub {
public:
    // Only messages handled at once land here; queued ones are kept apart below.
    std::vector<SHubMessage> sent;
    QStringList errors; // what each UM_REPORT_ERROR told
    std::int64_t HandleHubMessage(const SHubMessage& m) override
    {
        // Copies the message, but an error is only pointed to, so its text is taken during the
        // call.
        sent.push_back(m);
        if (m.nMessage == UM_REPORT_ERROR)
            errors << m.pError->UserText();
        return 0;
    }
    // Queued messages are stored and not handed on, so they show neither in sent nor in errors.
    std::vector<SHubMessage> queued;
    void QueueHubMessage(const SHubMessage& m) override { queued.push_back(m); }
    int posted(int number, std::int64_t lParam) const
    {
        int n = 0;
        for (const SHubMessage& m : queued)
            n += m.nMessage == number && m.lParam == lParam;
        return n;
    }
    int count(int number, std::int64_t lParam) const
    {
        int n = 0;
        for (const SHubMessage& m : sent)
            n += m.nMessage == number && m.lParam == lParam;
        return n;
    }
};

// Gives the panel a plain window and a counting hub instead of the main frame. The hub is set
// before the panel is made. The wait for the active window is not checked here, so the tests
// assert it first: window shortcuts need it.
class PanelKeysTest : public test::SettingsTest {
protected:
    PanelKeysTest()
    {
        SetMainWindowHub(&hub);
        g_bFullScreen = 0;
        panel = new CXRKMoviePanelView(&window, [] { return std::make_unique<cVideo9>(); });
        panel->setGeometry(0, 0, 800, 500);
        window.resize(800, 500);
        window.show();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(&window);
        QT_WARNING_POP
        waitFor([&] { return window.isActiveWindow(); }, 5000);
    }
    ~PanelKeysTest() override
    {
        // The panel goes first, while the hub and the window it was made in still exist.
        delete panel;
        SetMainWindowHub(nullptr);
    }

    // As the window system delivers a key: the window's shortcuts see it first.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        QApplication::sendEvent(panel, &override);
        // A ShortcutOverride event starts out ignored, so it is accepted only if a widget claims
        // the key. The key press, which sets off the shortcut, is sent only when none did.
        if (!override.isAccepted()) {
            QKeyEvent down(QEvent::KeyPress, key, modifiers);
            QApplication::sendEvent(panel, &down);
        }
    }

    CountingHub hub;
    QWidget window;
    CXRKMoviePanelView* panel = nullptr;
};

} // namespace

TEST_F(PanelKeysTest, TheShortcutsAreTheKeyMap)
{
    ASSERT_TRUE(window.isActiveWindow());
    std::vector<int> made;
    for (const QShortcut* s : panel->findChildren<QShortcut*>()) {
        EXPECT_EQ(s->context(), Qt::WindowShortcut);
        // A QKeySequence can hold several combinations; the map has one per entry, so the first is
        // compared.
        made.push_back(s->key()[0].toCombined());
    }
    std::vector<int> mapped;
    for (const SPanelKey& entry : PanelKeyMap())
        mapped.push_back(entry.Combination().toCombined());
    // Compares the order as well: the panel must make its shortcuts in the table's order and have
    // no others among its children.
    EXPECT_EQ(made, mapped);
}

// On the idle panel, keys whose actions show without a recording.
TEST_F(PanelKeysTest, AKeyDoesItsAction)
{
    ASSERT_TRUE(window.isActiveWindow());
    press(Qt::Key_M);
    EXPECT_TRUE(panel->Controller().bMute()) << "M: sound off";
    press(Qt::Key_Down);
    EXPECT_FALSE(panel->Controller().bMute()) << "Down: a volume step switches the sound back on";
    // Muting put the slider at 0, and a step down from there stays at 0. The next step up
    // therefore gives exactly 5, one step.
    EXPECT_EQ(panel->Controller().nVolume(), 0) << "Down: from the muted slider's 0";
    press(Qt::Key_Up);
    EXPECT_EQ(panel->Controller().nVolume(), 5);
    press(Qt::Key_PageDown);
    press(Qt::Key_PageUp);
    EXPECT_EQ(hub.count(UM_PLAY_FIRST, 0), 2) << "nothing open: the list's first";
    press(Qt::Key_F);
    EXPECT_EQ(hub.count(UM_FULL_SCREEN, 0), 1) << "F without a recording";
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(hub.count(UM_SAVE_RECORDING_AS, 0), 0) << "Ctrl+S saves nothing without a recording";
    EXPECT_TRUE(hub.errors.isEmpty());
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(hub.count(UM_OPEN_FOLDER, 0), 1) << "Ctrl+O: the play list asks for a folder";
    press(Qt::Key_K);
    press(Qt::Key_K, Qt::ShiftModifier);
    press(Qt::Key_K, Qt::ControlModifier);
    // The sum accepts the message sent or queued, but only once in total.
    EXPECT_EQ(hub.count(UM_KEEP_RECORDINGS, kKeepRecording) + hub.posted(UM_KEEP_RECORDINGS, kKeepRecording), 1) << "K";
    EXPECT_EQ(hub.count(UM_KEEP_RECORDINGS, kKeepDrive) + hub.posted(UM_KEEP_RECORDINGS, kKeepDrive), 1) << "Shift+K";
    EXPECT_EQ(hub.count(UM_KEEP_RECORDINGS, kKeepEmergency) + hub.posted(UM_KEEP_RECORDINGS, kKeepEmergency), 1) << "Ctrl+K";
    press(Qt::Key_Space);
    // The whole list is compared, so this also shows that none of the keys before Space reported
    // an error.
    EXPECT_EQ(hub.errors, QStringList{QStringLiteral("Click on left play list.")}) << "Space: Play, which asks for a recording";
}
