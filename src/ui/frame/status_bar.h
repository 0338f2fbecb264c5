#pragma once
// CMMStatusBar: the main window's status bar. Each pane can carry a small icon
// and a tooltip; panes are updated through an extended command-update object
// (CMMStatusCmdUI) that can also set icon, tooltip and width; a double click
// on a pane becomes a command with the pane's id for the owner.

#include <QIcon>
#include <QPointer>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <vector>

namespace wendax {

// Ids of the main window's panes and the three lock indicators.
inline constexpr int ID_INDICATOR_CARD = 32775;
inline constexpr int ID_INDICATOR_INFO = 32776;
inline constexpr int ID_INDICATOR_RECORDING = 32777;
inline constexpr int ID_INDICATOR_CAPS = 59137;
inline constexpr int ID_INDICATOR_NUM = 59138;
inline constexpr int ID_INDICATOR_SCRL = 59139;
inline constexpr int kStatusBarId = 59393;

// Pane styles.
enum : unsigned {
    SBPS_NORMAL = 0x0000,
    SBPS_NOBORDERS = 0x0100,
    SBPS_POPOUT = 0x0200,
    SBPS_DISABLED = 0x0400,
    SBPS_STRETCH = 0x0800,
};

// Width of a small icon, added to a pane that shows one.
inline constexpr int kSmallIconWidth = 16;

class CStatusPaneWidget;

class CMMStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CMMStatusBar(QWidget* parent = nullptr);
    ~CMMStatusBar() override;

    // Sets the panes. `tooltips` and `icons` may be null or hold as many
    // entries as `ids`; an empty tooltip or a null icon gives the pane none.
    bool SetIndicators(const std::vector<int>& ids, const std::vector<QString>* tooltips = nullptr,
                       const std::vector<QIcon>* icons = nullptr);

    int GetCount() const { return int(m_panes.size()); }
    int CommandToIndex(int id) const;
    int GetItemID(int index) const;
    void SetPaneInfo(int index, int id, unsigned style, int width);
    void GetPaneInfo(int index, int& id, unsigned& style, int& width) const;
    unsigned GetPaneStyle(int index) const;
    void SetPaneStyle(int index, unsigned style);
    QString GetPaneText(int index) const;
    void SetPaneText(int index, const QString& text);
    QIcon GetPaneIcon(int index) const;
    void SetPaneIcon(int index, const QIcon& icon);
    QString GetPaneTooltip(int index) const;
    void SetPaneTooltip(int index, const QString& text);
    // Width of `text` in the bar's font.
    int TextWidth(const QString& text) const;
    // The pane's widget (its rectangle is the tool rectangle of its tooltip).
    QWidget* PaneWidget(int index) const;

    // Who answers the panes' updates and commands: the main frame.
    using UpdateHandler = std::function<void(class CMMStatusCmdUI&)>;
    using CommandHandler = std::function<void(int id)>;
    void SetUpdateHandler(UpdateHandler handler) { m_update = std::move(handler); }
    void SetCommandHandler(CommandHandler handler) { m_command = std::move(handler); }

    // The command-update pass: every pane gets an extended update object.
    void UpdateCmdUI();
    // A double click on pane `index` (the platform calls this from the pane).
    void OnPaneDoubleClick(int index);

private:
    std::vector<CStatusPaneWidget*> m_panes;
    UpdateHandler m_update;
    CommandHandler m_command;
};

// The update object for one pane. The status bar's own pass marks it with
// 9999 (as the extended object) so a handler knows icon, tooltip and width
// can be set too; a plain update only enables the item.
class CMMStatusCmdUI {
public:
    static constexpr int kExtendedMarker = 9999;

    CMMStatusCmdUI(CMMStatusBar* bar, int index, int marker = kExtendedMarker);

    int m_nID = 0;
    int m_nIndex = 0;
    int m_pMenu = 0; // kExtendedMarker for the extended object

    bool IsExtended() const { return m_pMenu == kExtendedMarker; }
    void Enable(bool on = true);
    void SetCheck(int check = 1);
    void SetText(const QString& text);
    void SetTooltip(const QString& text);
    void SetWidth(int width);
    void SetIcon(const QIcon& icon);

private:
    CMMStatusBar* m_bar;
};

} // namespace wendax
