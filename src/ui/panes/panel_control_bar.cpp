#include "ui/panes/panel_control_bar.h"

#include "ui/art/artwork.h"
#include "ui/art/control_bar_art.h"
#include "ui/panes/movie_panel_controller.h"
#include "ui/panes/movie_panel_view.h"
#include "ui/widgets/bit_slider.h"
#include "ui/widgets/gdip_button.h"

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace wendax {

namespace {

constexpr int kB = CPanelControlBar::kHeight;
using V = CXRKMoviePanelView;

// The table's tooltips are filed in the catalogs under the context its
// QT_TRANSLATE_NOOP marks name; they are looked up under the same one.
constexpr char kTooltipContext[] = "CXRKMoviePanelView";

struct SButtonDef {
    int id;
    const char* text;    // the button's name (its accessible name), as the commands call it
    const char* tooltip; // what the user reads when hovering
    int image;
    int altImage;
};

// In the order the controls are created.
constexpr SButtonDef kButtons[] = {
    {V::IDC_PLAY, "Play", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Play (Space)"), art::kPngPlay, art::kPngPause},
    {V::IDC_SPEED_UP, "SpeedUp", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Faster"), art::kPngSpeedUp, 0},
    {V::IDC_SPEED_DOWN, "SpeedDown", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Slower"), art::kPngSpeedDown, 0},
    {V::IDC_NEXT_FILE, "Next File", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Next file (Page Down)"), art::kPngNextFile, 0},
    {V::IDC_PREV_FILE, "Prev File", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Previous file (Page Up)"), art::kPngPrevFile, 0},
    {V::IDC_CAPTURE, "Capture", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Take a snapshot (S)"), art::kPngCapture, 0},
    {V::IDC_SETTING, "Setting", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Settings (Ctrl+,)"), art::kPngSetting, 0},
    {V::IDC_FULL_SCREEN, "Full Screen", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Full screen (F)"), art::kPngFullScreen, art::kPngLeaveFullScreen},
    {V::IDC_TRACK_UPLOAD, "Track Upload", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Upload track"), art::kPngTrackUpload, 0},
    {V::IDC_BACKUP_FILE, "Backup File", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Save a copy of the recording (Ctrl+S)"), art::kPngBackupFile, 0},
    {V::IDC_ABOUT, "About", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "About"), art::kPngAbout, 0},
    {V::IDC_SOUND, "Sound", QT_TRANSLATE_NOOP("CXRKMoviePanelView", "Sound on/off (M)"), art::kPngSound, art::kPngMuted},
};

// The buttons whose look follows whether a recording is open.
constexpr int kTransportButtons[] = {
    V::IDC_PLAY,      V::IDC_SPEED_UP,    V::IDC_SPEED_DOWN,
    V::IDC_NEXT_FILE, V::IDC_PREV_FILE,   V::IDC_CAPTURE,
    V::IDC_FULL_SCREEN, V::IDC_BACKUP_FILE,
};

CGdipButton::Picture buttonPicture(int id)
{
    return [id](qreal dpr) { return art::ControlBarPicture(id, dpr); };
}

// Top of an item of height h centred in the bar (each half truncated).
int centredTop(int H, int h) { return H - kB / 2 - h / 2 + 16; }

} // namespace

CPanelControlBar::CPanelControlBar(QWidget* panel, int volume, std::function<void(int id)> command) : m_panel(panel)
{
    createControls(volume, command);
}

void CPanelControlBar::createControls(int volume, const std::function<void(int id)>& command)
{
    for (const SButtonDef& button : kButtons) {
        auto* b = new CGdipButton(QString::fromLatin1(button.text), button.id, m_panel);
        b->LoadStdImage(buttonPicture(button.image));
        if (button.altImage)
            b->LoadAltImage(buttonPicture(button.altImage));
        b->setToolTip(QCoreApplication::translate(kTooltipContext, button.tooltip));
        b->setGeometry(QRect());
        b->EnableButton(button.id == V::IDC_ABOUT || button.id == V::IDC_SOUND);
        QObject::connect(b, &QAbstractButton::clicked, m_panel, [command, id = button.id] { command(id); });
        m_buttons[button.id] = b;
    }
    m_buttons[V::IDC_TRACK_UPLOAD]->hide(); // keeps its place in the layout only
    // Tab goes from the panel along the bar as it is seen, left to right:
    // each button after the one on its left, Sound (made last) first.
    QWidget* previous = m_buttons[V::IDC_SOUND];
    for (int id : {V::IDC_PREV_FILE, V::IDC_SPEED_DOWN, V::IDC_PLAY, V::IDC_SPEED_UP, V::IDC_NEXT_FILE,
                   V::IDC_FULL_SCREEN, V::IDC_CAPTURE, V::IDC_BACKUP_FILE, V::IDC_SETTING, V::IDC_ABOUT}) {
        QWidget::setTabOrder(previous, m_buttons[id]);
        previous = m_buttons[id];
    }
    // Until they are placed (the tab order is made first: Qt leaves a
    // button without focus out of it).
    for (const auto& [id, button] : m_buttons)
        button->setFocusPolicy(Qt::NoFocus);

    m_seek = new CBitSlider(V::IDC_SEEK_SLIDER, CBitSlider::kPosition, m_panel);
    m_seek->SetRange(0, 0);
    m_volume = new CBitSlider(V::IDC_VOLUME_SLIDER, CBitSlider::kVolume, m_panel);
    m_volume->SetPageSize(0);
    m_volume->SetRange(0, 100);
    m_volume->SetPos(volume);
}

CGdipButton* CPanelControlBar::Button(int id) const
{
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

// ---- where the controls go ----

void CPanelControlBar::place(int id, int left, int top, int w, int h)
{
    CGdipButton* button = m_buttons[id];
    button->setGeometry(left, top, w, h);
    // Tab passes over a button that has no room in this layout.
    button->setFocusPolicy(w > 0 && h > 0 ? Qt::TabFocus : Qt::NoFocus);
}

void CPanelControlBar::placeSliders(int W, int H)
{
    m_seek->ResetBitmaps();
    m_seek->SetThumbBitmap(art::kBmpSeekThumb, 9, 9);
    m_seek->SetChannelBitmaps(art::kBmpSeekChannel, art::kBmpSeekThumb, W, 9);
    m_seek->setGeometry(QRect(QPoint(16, H - kB + 27), QPoint(W - 18 - 1, H - kB + 35 - 1)));
    m_seek->show();

    m_volume->ResetBitmaps();
    m_volume->SetThumbBitmap(art::kBmpVolumeThumb, 15, 14);
    m_volume->SetChannelBitmaps(art::kBmpVolumeChannel, art::kBmpVolumeThumb,
                                art::ControlBarPictureSize(art::kBmpVolumeChannel).width(), 14);
}

void CPanelControlBar::Layout(int W, int H)
{
    placeSliders(W, H);
    m_rcTime = QRect(QPoint(W - 150, H - kB + 1), QPoint(W - 15 - 1, H - kB + 20 - 1));
    m_rcRate = QRect(m_rcTime.left() - 44, m_rcTime.top(), 40, m_rcTime.height());

    const QRect play((W - 68) / 2, centredTop(H, 68), 68, 68);
    m_rcPlay = play;
    place(V::IDC_PLAY, play.left(), play.top(), 68, 68);
    place(V::IDC_SPEED_UP, play.left() + 68, centredTop(H, 39), 0, 0);
    place(V::IDC_SPEED_DOWN, play.left(), centredTop(H, 39), 0, 0);
    const int top39 = centredTop(H, 39);
    const QRect next(play.left() + 68, top39, 84, 39);
    const QRect prev(play.left() - 84, top39, 84, 39);
    place(V::IDC_NEXT_FILE, next.left(), next.top(), 84, 39);
    place(V::IDC_PREV_FILE, prev.left(), prev.top(), 84, 39);

    const int top31 = centredTop(H, 31), top33 = centredTop(H, 33);
    int x = W - 15 - 31;
    place(V::IDC_ABOUT, x, top31, 31, 31);
    for (int id : {V::IDC_TRACK_UPLOAD, V::IDC_BACKUP_FILE, V::IDC_CAPTURE, V::IDC_FULL_SCREEN}) {
        x -= 10 + 33;
        place(id, x, top33, 33, 33);
    }
    const int nextRight = next.left() + next.width();
    if (m_buttons[V::IDC_FULL_SCREEN]->x() <= nextRight + 30) {
        int left = nextRight + 30;
        for (int id : {V::IDC_FULL_SCREEN, V::IDC_CAPTURE, V::IDC_BACKUP_FILE, V::IDC_TRACK_UPLOAD}) {
            place(id, left, top33, 33, 33);
            left += 33 + 10;
        }
        place(V::IDC_ABOUT, left, top31, 40, 31);
    }

    const int soundTop = centredTop(H, 39);
    QRect sound(15, soundTop, 39, 39);
    QRect volume(sound.left() + 39 + 10, sound.top() + 39 / 2 - 7, 90, 14);
    if (volume.left() + volume.width() >= prev.left() - 30) {
        volume.moveLeft(prev.left() - 30 - 90);
        sound.moveLeft(volume.left() - 10 - 39);
    }
    place(V::IDC_SOUND, sound.left(), sound.top(), 39, 39);
    m_volume->setGeometry(volume);
    m_volume->show();
    // Where those rules leave a control outside the panel, the groups close up.
    if (sound.left() < 0 || m_buttons[V::IDC_ABOUT]->geometry().right() >= W)
        compactBar(W, H);
}

// The bar when even the narrow rules cut controls off: the right group at the
// right edge with small gaps, Sound at the left, the transport group centred
// in what is between, and the volume slider in the room left over (none when
// there is too little: the keys and the wheel still set the volume).
void CPanelControlBar::compactBar(int W, int H)
{
    constexpr int kEdge = 6, kGap = 4;
    const int top31 = centredTop(H, 31), top33 = centredTop(H, 33), top39 = centredTop(H, 39);
    int right = W - kEdge - 31;
    place(V::IDC_ABOUT, right, top31, 31, 31);
    place(V::IDC_TRACK_UPLOAD, right, top33, 0, 0); // never shown
    for (int id : {V::IDC_BACKUP_FILE, V::IDC_CAPTURE, V::IDC_FULL_SCREEN}) {
        right -= kGap + 33;
        place(id, right, top33, 33, 33);
    }
    place(V::IDC_SOUND, kEdge, top39, 39, 39);
    const int leftEnd = kEdge + 39 + kGap;
    const int transport = 84 + 68 + 84;
    const int room = right - kGap - leftEnd - transport;
    const int volumeWidth = std::clamp(room - 2 * kGap, 0, 90);
    const bool volumeShown = volumeWidth >= 30;
    m_volume->setVisible(volumeShown);
    if (volumeShown) {
        m_volume->SetChannelBitmaps(art::kBmpVolumeChannel, art::kBmpVolumeThumb, volumeWidth, 14);
        m_volume->setGeometry(leftEnd, top39 + 39 / 2 - 7, volumeWidth, 14);
    }
    const int start = volumeShown ? leftEnd + volumeWidth + kGap : leftEnd;
    const int prevLeft = start + std::max(0, (right - kGap - start - transport) / 2);
    place(V::IDC_PREV_FILE, prevLeft, top39, 84, 39);
    m_rcPlay = QRect(prevLeft + 84, centredTop(H, 68), 68, 68);
    place(V::IDC_PLAY, m_rcPlay.left(), m_rcPlay.top(), 68, 68);
    place(V::IDC_SPEED_DOWN, m_rcPlay.left(), top39, 0, 0);
    place(V::IDC_SPEED_UP, m_rcPlay.right() + 1, top39, 0, 0);
    place(V::IDC_NEXT_FILE, m_rcPlay.right() + 1, top39, 84, 39);
}

// ---- how they look ----

void CPanelControlBar::ShowPlayButton(int image) { m_buttons[V::IDC_PLAY]->SetImage(image); }

void CPanelControlBar::ShowState(const CMoviePanelController& ctl, bool fullScreen)
{
    const bool enabled = ctl.TransportEnabled();
    for (int id : kTransportButtons)
        m_buttons[id]->EnableButton(enabled);
    ShowPlayButton(ctl.PlayButtonImage());
    m_buttons[V::IDC_PLAY]->setToolTip(ctl.nPlayState() == 1
                                           ? QCoreApplication::translate("wendax::CXRKMoviePanelView", "Pause (Space)")
                                           : QCoreApplication::translate("wendax::CXRKMoviePanelView", "Play (Space)"));
    m_buttons[V::IDC_FULL_SCREEN]->SetImage(fullScreen ? CGdipButton::kAltImage : CGdipButton::kStdImage);
    m_buttons[V::IDC_FULL_SCREEN]->setToolTip(
        fullScreen ? QCoreApplication::translate("wendax::CXRKMoviePanelView", "Leave full screen (Esc)")
                   : QCoreApplication::translate("wendax::CXRKMoviePanelView", "Full screen (F)"));
    m_buttons[V::IDC_SOUND]->SetImage(ctl.bMute() ? CGdipButton::kAltImage : CGdipButton::kStdImage);
    // Like the position, the volume is left alone while the user holds it.
    if (!m_volume->IsDragging())
        m_volume->SetPos(ctl.VolumeSliderPos());
    m_volume->update();
    if (m_seek->maximum() != ctl.SeekMax())
        m_seek->SetRange(0, ctl.SeekMax());
    // While the user drags the position, the ticks leave the slider alone.
    if (!m_seek->IsDragging())
        m_seek->SetPos(ctl.SeekPos());
    m_seek->update();
}

// ---- painting ----

const QImage& CPanelControlBar::Picture(int id, QRgb key)
{
    const qreal dpr = m_panel->devicePixelRatioF();
    if (dpr != m_pictureDpr) {
        m_pictures.clear();
        m_pictureDpr = dpr;
    }
    const quint64 slot = (quint64(quint32(id)) << 32) | key;
    auto it = m_pictures.find(slot);
    if (it == m_pictures.end()) {
        QImage image = art::ControlBarPicture(id, dpr);
        if (key != 0)
            image = art::KeyedOut(image, key);
        it = m_pictures.emplace(slot, std::move(image)).first;
    }
    return it->second;
}

void CPanelControlBar::Paint(QPainter& painter, const QRegion& dirty, const QString& time, const QString& rate)
{
    const int W = m_panel->width(), H = m_panel->height();
    const QRect barRect(0, H - kB, W, kB);
    if (!dirty.intersects(barRect))
        return;
    painter.drawImage(barRect, Picture(art::kBmpBar, art::kKeyWhite));
    painter.drawImage(QPoint(10, H - kB + 3), Picture(art::kBmpTimeArea, 0));
    paintTimeText(painter, m_rcTime, time, Qt::white);
    // The rate area is the bar's own picture without a rate.
    if (!rate.isEmpty())
        paintTimeText(painter, m_rcRate, rate, QColor::fromRgba(art::kAccent).lighter(130));
}

void CPanelControlBar::paintTimeText(QPainter& painter, const QRect& where, const QString& text, const QColor& colour)
{
    if (where.width() <= 0 || where.height() <= 0)
        return;
    // A slice of the bar from under the time: 50 pixels wide, 100 before the
    // bar's right end, from the rows that lie under the time rectangle.
    const QImage& bar = Picture(art::kBmpBar, 0);
    const qreal dpr = bar.devicePixelRatio();
    const int barW = art::ControlBarPictureSize(art::kBmpBar).width();
    const int row = where.top() - (m_panel->height() - kB);
    const QRect slice(qRound((barW - 100) * dpr), qRound(std::max(0, row) * dpr), qRound(50 * dpr),
                      qRound(where.height() * dpr));
    QImage piece = art::KeyedOut(bar.copy(slice), art::kKeyLime);
    piece.setDevicePixelRatio(dpr);
    painter.drawImage(where, piece);

    // The platform's UI font has figures of one width: the text does not jiggle.
    painter.setFont(m_panel->font());
    painter.setPen(colour);
    painter.drawText(where, Qt::AlignRight | Qt::AlignVCenter, text);
}

} // namespace wendax
