#include "ui/dialogs/setting_dlg.h"

#include "core/settings_store.h"
#include "ui/dialogs/dialog_units.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace wendax {

namespace {

// Longest folder text the dialog takes from its edit field.
constexpr qsizetype kMaxEditLength = 260;

QLabel* MakeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString CSettingDlg::ModeNameAutomatic() { return tr("Automatic"); }
QString CSettingDlg::ModeNameManual() { return tr("Manual"); }
QString CSettingDlg::SwitchModeFormat() { return tr("Switch to %1"); }
QString CSettingDlg::AbsolutePathRefused()
{
    return tr("Please enter a folder name such as Images, not a full path. "
              "Snapshots are saved in that folder beside each recording.");
}
QString CSettingDlg::RestoreQuestion()
{
    return tr("Restore all settings to their defaults? The player closes afterwards.");
}
QString CSettingDlg::RestoreCaption() { return tr("Restore defaults"); }

QString CSettingDlg::RestoreFailedText()
{
    return tr("The settings could not be restored to their defaults: the settings file cannot be written "
              "(it may be read-only). Nothing was changed.");
}
QString CSettingDlg::AbsolutePreviewText() { return QStringLiteral(u"繚噤渣昫"); }

CSettingDlg::CSettingDlg(SHost host, QWidget* parent) : QDialog(parent), m_host(std::move(host))
{
    setWindowTitle(QStringLiteral(u"设置"));
    const CDialogUnits du(font());
    setFixedSize(du.x(160), du.y(154));

    du.place(MakeLabel(QStringLiteral(u"截图路径"), this), 7, 7, 33, 8);
    m_preview = MakeLabel(QStringLiteral(u"<路径预览>"), this);
    m_preview->setObjectName(QStringLiteral("previewPath"));
    m_preview->setForegroundRole(QPalette::PlaceholderText);
    du.place(m_preview, 7, 18, 145, 8);
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("snapshotPath"));
    du.place(m_pathEdit, 7, 28, 95, 14);

    du.place(MakeLabel(QStringLiteral(u"视频解码方式"), this), 7, 52, 49, 8);
    du.place(MakeLabel(QStringLiteral(u"当前："), this), 7, 63, 25, 8);
    m_mode = MakeLabel(QStringLiteral(u"<方式>"), this);
    m_mode->setObjectName(QStringLiteral("decodingMode"));
    du.place(m_mode, 35, 63, 82, 8);
    m_switch = new QPushButton(QStringLiteral(u"切换解码方式"), this);
    m_switch->setObjectName(QStringLiteral("switchMode"));
    m_switch->setAutoDefault(false);
    du.place(m_switch, 7, 74, 95, 14);

    du.place(MakeLabel(QStringLiteral(u"恢复默认设置"), this), 7, 98, 49, 8);
    m_restore = new QPushButton(QStringLiteral(u"恢复默认设置"), this);
    m_restore->setObjectName(QStringLiteral("restoreDefaults"));
    m_restore->setAutoDefault(false);
    du.place(m_restore, 7, 108, 95, 14);

    m_ok = new QPushButton(QStringLiteral(u"确认"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    du.place(m_ok, 50, 133, 50, 14);
    m_cancel = new QPushButton(QStringLiteral(u"取消"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    du.place(m_cancel, 103, 133, 50, 14);

    connect(m_pathEdit, &QLineEdit::textChanged, this, &CSettingDlg::RefreshPreview);
    connect(m_switch, &QPushButton::clicked, this, &CSettingDlg::OnSwitchMode);
    connect(m_restore, &QPushButton::clicked, this, &CSettingDlg::OnRestoreDefaults);
    connect(m_ok, &QPushButton::clicked, this, &CSettingDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSettingDlg::reject);

    LoadFromSettings();
}

void CSettingDlg::LoadFromSettings()
{
    bAutoRender = RenderSettings().AutoRender;
    RefreshModeTexts();
    m_pathEdit->setText(RenderSettings().SnapShotPath);
    RefreshPreview();
}

void CSettingDlg::RefreshModeTexts()
{
    m_mode->setText(bAutoRender ? ModeNameAutomatic() : ModeNameManual());
    m_switch->setText(SwitchModeFormat().arg(bAutoRender ? ModeNameManual() : ModeNameAutomatic()));
}

void CSettingDlg::RefreshPreview()
{
    const QString preview = GetPreviewPath(false);
    // A folder name is text, never markup.
    m_preview->setToolTip(Qt::convertFromPlainText(preview, Qt::WhiteSpaceNormal));
    // Long paths keep both ends readable: the source's start and the folder.
    m_preview->setText(m_preview->fontMetrics().elidedText(preview, Qt::ElideMiddle, m_preview->width()));
}

bool CSettingDlg::IsAbsoluteFolder(const QString& folder)
{
    // A drive-letter or network path is a full path on any system: taken as
    // relative here it would become an odd folder name below the recordings.
    static const QRegularExpression windowsAbsolute(QStringLiteral(R"(^([A-Za-z]:|[\\/]{2}))"));
    return QDir::isAbsolutePath(QDir::fromNativeSeparators(folder)) || windowsAbsolute.match(folder).hasMatch();
}

QString CSettingDlg::GetPreviewPath(bool create) const
{
    const QString folder = m_pathEdit->text().left(kMaxEditLength);
    if (IsAbsoluteFolder(folder))
        return AbsolutePreviewText();
    const QString source = m_host.sourcePath ? m_host.sourcePath() : QString();
    QString path = QDir::cleanPath(QDir(source).filePath(QDir::fromNativeSeparators(folder)));
    if (create) {
        QDir().mkpath(path);
        if (!QFileInfo(path).isDir())
            path = source;
    }
    return QDir::toNativeSeparators(path);
}

void CSettingDlg::OnSwitchMode()
{
    bAutoRender = !bAutoRender;
    RefreshModeTexts();
}

void CSettingDlg::accept()
{
    const QString folder = m_pathEdit->text().left(kMaxEditLength);
    if (IsAbsoluteFolder(folder)) {
        QMessageBox box(QMessageBox::Information, windowTitle(), AbsolutePathRefused(), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    SRenderSettings& settings = RenderSettings();
    if (folder != settings.SnapShotPath) {
        settings.SnapShotPath = folder;
        Send(kReselectOpened);
    }
    if (bAutoRender != settings.AutoRender) {
        settings.AutoRender = bAutoRender;
        Send(kReopenRecording);
    }
    Send(kSaveRenderSettings);
    QDialog::accept();
}

void CSettingDlg::OnRestoreDefaults()
{
    QMessageBox box(QMessageBox::Question, RestoreCaption(), RestoreQuestion(),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    if (box.exec() != QMessageBox::Ok)
        return;
    const bool autoRenderBefore = RenderSettings().AutoRender;
    Send(kResetSettings);
    // The main frame marks the settings as reset only when the store could
    // be written; otherwise nothing changed and the program stays.
    if (!RenderSettings().bSettingsReset) {
        QMessageBox::warning(this, RestoreCaption(), RestoreFailedText());
        return;
    }
    if (RenderSettings().AutoRender != autoRenderBefore)
        Send(kReopenRecording);
    LoadFromSettings();
    // The program ends now. The dialog ends first, so the panel that runs it
    // is out of its modal loop before the main window goes away.
    QDialog::reject();
    if (m_host.closeMainWindow) {
        m_host.closeMainWindow();
    } else if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
        QTimer::singleShot(0, main, &QWidget::close);
    }
}

void CSettingDlg::Send(int message) const
{
    if (m_host.sendMessage)
        m_host.sendMessage(message);
}

} // namespace wendax
