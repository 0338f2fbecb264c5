/*
 * Builds a one-line strip from a label and two buttons, turns two counts into its text, and paints
 * the frame and the alert dot itself. Clicks are only passed on as signals: nothing here keeps a
 * recording or hides the strip, so that is left to the owner. The label is empty until SetCounts
 * is called.
 */
#include "ui/panes/library_keep_notice.h"

#include "ui/art/artwork.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>

namespace wendax {

CLibraryKeepNotice::CLibraryKeepNotice(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("keepNotice"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("keepNoticeText"));
    m_text->setWordWrap(false);
    m_keep = new QPushButton(tr("Keep them"), this);
    m_keep->setObjectName(QStringLiteral("keepNoticeKeep"));
    m_dismiss = new QPushButton(QStringLiteral("\u00d7"), this);
    m_dismiss->setObjectName(QStringLiteral("keepNoticeDismiss"));
    m_dismiss->setToolTip(tr("Not now"));
    m_dismiss->setFlat(true);
    connect(m_keep, &QPushButton::clicked, this, &CLibraryKeepNotice::keepRequested);
    connect(m_dismiss, &QPushButton::clicked, this, &CLibraryKeepNotice::dismissed);
}

void CLibraryKeepNotice::SetCounts(int emergency, int eventDrives)
{
    // A kind is named only when its count is above zero: 2 and 1 give "Not kept yet: 2 emergency
    // recordings, 1 drive with an event". With both at zero only the lead-in remains.
    QStringList what;
    if (emergency > 0)
        what << (emergency == 1 ? tr("1 emergency recording") : tr("%1 emergency recordings").arg(emergency));
    if (eventDrives > 0)
        what << (eventDrives == 1 ? tr("1 drive with an event") : tr("%1 drives with an event").arg(eventDrives));
    const QString text = tr("Not kept yet: %1").arg(what.join(QStringLiteral(", ")));
    m_text->setText(text);
    // The label does not wrap, so the tooltip carries the whole line when a narrow strip cuts it.
    m_text->setToolTip(text);
}

QString CLibraryKeepNotice::Text() const { return m_text->text(); }

void CLibraryKeepNotice::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(QColor(0xd0, 0xd7, 0xe6));
    p.setBrush(QColor(0xf4, 0xf7, 0xfd));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(art::kAlert));
    p.drawEllipse(QRectF(7, height() / 2.0 - 3, 6, 6));
}

void CLibraryKeepNotice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int h = height(), w = width();
    // At a width of 300 and a hint of up to 80 the button is 80 wide, from 194 to 274. The text
    // then runs from 18, clear of the dot, to 192.
    const int button = std::min(std::max(80, m_keep->sizeHint().width()), w / 3);
    m_dismiss->setGeometry(w - 24, 3, 21, h - 6);
    m_keep->setGeometry(w - 24 - button - 2, 3, button, h - 6);
    m_text->setGeometry(18, 0, std::max(0, w - 24 - button - 22), h);
}

} // namespace wendax
