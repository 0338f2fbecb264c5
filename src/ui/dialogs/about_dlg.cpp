#include "ui/dialogs/about_dlg.h"

#include "ui/art/artwork.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace wendax {

namespace {
constexpr int kPictureWidth = 446;
constexpr int kPictureHeight = 316;
} // namespace

QString CAboutDlg::VersionText()
{
    // The compiler's build date reads "Jun 15 2015" (day padded with a space).
    return tr("Version: %1\nBuild: %2").arg(QStringLiteral(WENDAX_VERSION), QStringLiteral(__DATE__));
}

QString CAboutDlg::LegalNotice()
{
    return tr("Copyright \u00a9 ZELMORINC. All rights reserved. Wendax Player is provided as is, without "
              "warranty of any kind. Map tiles and street addresses come from online services under "
              "their own terms; recordings and positions stay on this computer.");
}

QString CAboutDlg::WebAddress() { return QStringLiteral("https://www.zelmor.example"); }

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Wendax"));
    // The client area is the picture; the window manager adds the frame.
    m_picture = art::AboutBackground(devicePixelRatioF());
    setFixedSize(kPictureWidth, kPictureHeight);

    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("webLink"));
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    m_link->setOpenExternalLinks(true);
    const QString address = WebAddress();
    m_link->setText(tr("Visit our website ") + QStringLiteral("<a href=\"%1\" style=\"color:#%2\">%1</a>")
                                                   .arg(address.toHtmlEscaped(),
                                                        QString::number(art::kAccent & 0xffffff, 16)));
    // The picture shows through behind the link.
    m_link->setAttribute(Qt::WA_TranslucentBackground);
    m_link->setAutoFillBackground(false);

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QRect client = rect();
    m_link->setGeometry(30, client.bottom() + 1 - 35, 300, 20);
    m_ok->setGeometry(client.right() + 1 - 70, client.bottom() + 1 - 35, 60, 25);
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QRect(0, 0, kPictureWidth, kPictureHeight), m_picture);
    QRect text = rect().adjusted(30, 125, -20, -20);
    p.setPen(QColor::fromRgba(art::kInk));
    p.setFont(font());
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, VersionText());
    text.setTop(text.top() + 50);
    QFont notice(QStringLiteral("Arial"), 8);
    p.setFont(notice);
    p.setPen(QColor::fromRgba(art::kInkSoft));
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, LegalNotice());
}

} // namespace wendax
