#include "ui/dialogs/setting_dlg.h"

#include "ui/dialogs/event_settings_dlg.h"

#include "core/settings_store.h"
#include "ui/dialogs/dialog_units.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextDocument>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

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

// A caption keeps its place and grows to the right when its text needs more
// room than the layout gave it (a longer language), up to `right`. Answers
// the caption's right edge.
int FitCaption(QLabel* label, int right)
{
    const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    if (needed > label->width())
        label->resize(std::min(needed, right - label->x()), label->height());
    return label->geometry().right();
}

} // namespace

QString CSettingDlg::ModeNameAutomatic() { return tr("Automatic"); }
QString CSettingDlg::ModeNameManual() { return tr("Manual"); }
QString CSettingDlg::SwitchModeFormat() { return tr("Switch to %1"); }
QString CSettingDlg::ForeignPathRefused()
{
    return tr("This is not a folder of this computer. Enter a folder name such as Images, and snapshots are "
              "saved in that folder beside each recording, or the full path of a folder here, such as %1.")
        .arg(QDir::toNativeSeparators(QDir::home().filePath(QStringLiteral("Pictures"))));
}
QString CSettingDlg::TooLongRefused()
{
    return tr("The snapshot folder can have at most %1 characters.").arg(kMaxSnapShotPathLength);
}
QString CSettingDlg::RestoreQuestion()
{
    return tr("Restore all settings to their defaults? The player closes afterwards.");
}
QString CSettingDlg::RestoreCaption() { return tr("Restore defaults"); }

QString CSettingDlg::SaveFailedText()
{
    return tr("The settings could not be saved: the settings file cannot be written (it may be read-only). "
              "They apply until the program ends.");
}

QString CSettingDlg::RestoreFailedText()
{
    return tr("The settings could not be restored to their defaults: the settings file cannot be written "
              "(it may be read-only). Nothing was changed.");
}
QString CSettingDlg::LanguageAtNextStart()
{
    return tr("The player speaks the chosen language from its next start.");
}
QString CSettingDlg::ForeignPathPreview() { return tr("Not a folder of this computer"); }

CSettingDlg::CSettingDlg(SHost host, QWidget* parent) : QDialog(parent), m_host(std::move(host))
{
    setWindowTitle(tr("Settings"));
    const CDialogUnits du(font());
    setFixedSize(du.x(160), du.y(154));

    const int rightMargin = du.x(153);
    QLabel* caption = MakeLabel(tr("Snapshot folder"), this);
    du.place(caption, 7, 7, 33, 8);
    FitCaption(caption, rightMargin);
    m_preview = MakeLabel(tr("<path preview>"), this);
    m_preview->setObjectName(QStringLiteral("previewPath"));
    m_preview->setForegroundRole(QPalette::PlaceholderText);
    du.place(m_preview, 7, 18, 145, 8);
    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("snapshotPath"));
    du.place(m_pathEdit, 7, 28, 95, 14);

    caption = MakeLabel(tr("Video decoding"), this);
    du.place(caption, 7, 52, 49, 8);
    FitCaption(caption, rightMargin);
    caption = MakeLabel(tr("Current:"), this);
    du.place(caption, 7, 63, 25, 8);
    const int currentRight = FitCaption(caption, rightMargin);
    m_mode = MakeLabel(tr("<mode>"), this);
    m_mode->setObjectName(QStringLiteral("decodingMode"));
    du.place(m_mode, 35, 63, 70, 8);
    if (m_mode->x() <= currentRight + 3)
        m_mode->move(currentRight + 4, m_mode->y());
    // The language, in the free column beside the decoding mode: the
    // desktop's, or one with a catalog, each named in its own language.
    caption = MakeLabel(tr("Language"), this);
    du.place(caption, 107, 52, 46, 8);
    FitCaption(caption, rightMargin);
    m_language = new QComboBox(this);
    m_language->setObjectName(QStringLiteral("language"));
    m_language->addItem(tr("System"), QString());
    m_language->addItem(QStringLiteral("English"), QStringLiteral("en"));
    m_language->addItem(QStringLiteral("Deutsch"), QStringLiteral("de"));
    m_language->addItem(QStringLiteral(u"简体中文"), QStringLiteral("zh_CN"));
    du.place(m_language, 107, 62, 46, 14);

    m_switch = new QPushButton(tr("Switch decoding mode"), this);
    m_switch->setObjectName(QStringLiteral("switchMode"));
    m_switch->setAutoDefault(false);
    du.place(m_switch, 7, 74, 95, 14);

    caption = MakeLabel(RestoreCaption(), this);
    du.place(caption, 7, 98, 49, 8);
    FitCaption(caption, du.x(103));
    m_restore = new QPushButton(RestoreCaption(), this);
    m_restore->setObjectName(QStringLiteral("restoreDefaults"));
    m_restore->setAutoDefault(false);
    du.place(m_restore, 7, 108, 95, 14);

    // The unit of speeds and distances, in the free column beside the reset.
    caption = MakeLabel(tr("Speed unit"), this);
    du.place(caption, 107, 98, 46, 8);
    FitCaption(caption, rightMargin);
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("speedUnit"));
    m_unit->addItem(tr("km/h"), int(ESpeedUnit::Kmh));
    m_unit->addItem(tr("mph"), int(ESpeedUnit::Mph));
    du.place(m_unit, 107, 108, 46, 14);

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    du.place(m_ok, 50, 133, 50, 14);
    // The events' settings have a dialog of their own, from the free place
    // left of OK.
    m_events = new QPushButton(tr("Events..."), this);
    m_events->setObjectName(QStringLiteral("events"));
    m_events->setAutoDefault(false);
    du.place(m_events, 7, 133, 40, 14);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setAutoDefault(false);
    du.place(m_cancel, 103, 133, 50, 14);

    // The keys go down the left column as they always did, then through the
    // right one: folder, decoding switch, reset, language, unit, OK, Cancel.
    setTabOrder(m_pathEdit, m_switch);
    setTabOrder(m_switch, m_restore);
    setTabOrder(m_restore, m_language);
    setTabOrder(m_language, m_unit);
    setTabOrder(m_unit, m_ok);
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_events);

    connect(m_pathEdit, &QLineEdit::textChanged, this, &CSettingDlg::RefreshPreview);
    connect(m_switch, &QPushButton::clicked, this, &CSettingDlg::OnSwitchMode);
    connect(m_restore, &QPushButton::clicked, this, &CSettingDlg::OnRestoreDefaults);
    connect(m_ok, &QPushButton::clicked, this, &CSettingDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CSettingDlg::reject);
    connect(m_events, &QPushButton::clicked, this, &CSettingDlg::OnEventSettings);

    LoadFromSettings();
}

void CSettingDlg::LoadFromSettings()
{
    bAutoRender = RenderSettings().AutoRender;
    RefreshModeTexts();
    m_pathEdit->setText(RenderSettings().SnapShotPath);
    m_unit->setCurrentIndex(m_unit->findData(int(RenderSettings().SpeedUnit)));
    // A stored name the list does not hold stays as it is unless another is chosen.
    const QString language = RenderSettings().Language;
    if (m_language->findData(language) < 0)
        m_language->addItem(language, language);
    m_language->setCurrentIndex(m_language->findData(language));
    RefreshPreview();
}

QString CSettingDlg::language() const { return m_language->currentData().toString(); }

ESpeedUnit CSettingDlg::speedUnit() const
{
    return m_unit->currentData().toInt() == int(ESpeedUnit::Mph) ? ESpeedUnit::Mph : ESpeedUnit::Kmh;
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

bool CSettingDlg::IsForeignFolder(const QString& folder)
{
    // A drive-letter or network path that is not a full path here belongs to
    // another system: taken as a folder name it would become an odd folder
    // below the recordings.
    static const QRegularExpression windowsAbsolute(QStringLiteral(R"(^([A-Za-z]:|[\\/]{2}))"));
    return !QDir::isAbsolutePath(QDir::fromNativeSeparators(folder)) && windowsAbsolute.match(folder).hasMatch();
}

QString CSettingDlg::GetPreviewPath(bool create) const
{
    const QString folder = m_pathEdit->text().left(kMaxEditLength);
    if (IsForeignFolder(folder))
        return ForeignPathPreview();
    const QString source = m_host.sourcePath ? m_host.sourcePath() : QString();
    // A full path is the folder itself, as the snapshots and the scanner take it.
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
    if (IsForeignFolder(folder))
        return Refuse(ForeignPathRefused());
    // A longer text would be stored but never read back.
    if (folder.size() > kMaxSnapShotPathLength)
        return Refuse(TooLongRefused());
    SRenderSettings& settings = RenderSettings();
    settings.SpeedUnit = speedUnit();
    if (language() != settings.Language) {
        settings.Language = language();
        QMessageBox box(QMessageBox::Information, windowTitle(), LanguageAtNextStart(), QMessageBox::Ok, this);
        box.exec();
    }
    if (folder != settings.SnapShotPath) {
        settings.SnapShotPath = folder;
        Send(kReselectOpened);
    }
    if (bAutoRender != settings.AutoRender) {
        settings.AutoRender = bAutoRender;
        Send(kReopenRecording);
    }
    // What could not be stored still holds until the program ends; the user
    // hears that it will not come back.
    if (Send(kSaveRenderSettings) != 1 && m_host.sendMessage) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), SaveFailedText(), QMessageBox::Ok, this);
        box.exec();
    }
    QDialog::accept();
}

void CSettingDlg::Refuse(const QString& why)
{
    QMessageBox box(QMessageBox::Information, windowTitle(), why, QMessageBox::Ok, this);
    box.exec();
    m_pathEdit->setFocus();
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

void CSettingDlg::OnEventSettings()
{
    const SEventSettings before = ReadEventSettings();
    CEventSettingsDlg dialog(before, speedUnit(), this);
    if (dialog.exec() != QDialog::Accepted || dialog.Settings() == before)
        return;
    if (!WriteEventSettings(dialog.Settings())) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), SaveFailedText(), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Send(kEventSettingsChanged);
}

std::int64_t CSettingDlg::Send(int message) const { return m_host.sendMessage ? m_host.sendMessage(message) : 0; }

} // namespace wendax
