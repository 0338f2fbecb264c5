#pragma once
// The playback panel's control bar: the image buttons and the two sliders
// along the bottom of the panel, where they go for the panel's size, how they
// look for the panel's state, and the bar's own painting (its picture, the
// time area and the time text). The controls are children of the panel,
// which paints the bar behind them; the panel connects the sliders and runs
// the buttons' commands.

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <map>

class QPainter;
class QRegion;
class QWidget;

namespace wendax {

class CBitSlider;
class CGdipButton;
class CMoviePanelController;

class CPanelControlBar {
public:
    static constexpr int kHeight = 117; // B, the bar picture's height

    // Creates the controls on `panel` in their idle look (only About and
    // Sound look enabled), the volume slider at `volume`; a click on a
    // button calls `command` with its control id.
    CPanelControlBar(QWidget* panel, int volume, std::function<void(int id)> command);

    CGdipButton* Button(int id) const;
    CBitSlider* SeekSlider() const { return m_seek; }
    CBitSlider* VolumeSlider() const { return m_volume; }
    QRect PlayRect() const { return m_rcPlay; }
    QRect TimeRect() const { return m_rcTime; }
    // Left of the time: the rate while it is not the normal one.
    QRect RateRect() const { return m_rcRate; }

    // Places every control for a panel W x H.
    void Layout(int W, int H);
    // The buttons' looks and tooltips and the sliders' ranges and positions
    // for the controller's state; a slider the user holds stays where the
    // hand put it.
    void ShowState(const CMoviePanelController& ctl, bool fullScreen);
    void ShowPlayButton(int image);
    // The bar along the bottom of the panel, where `dirty` touches it: its
    // picture, the time area, `time` and `rate` (none when empty).
    void Paint(QPainter& painter, const QRegion& dirty, const QString& time, const QString& rate);
    // A picture of the control bar's art (the bar, its time area, the
    // panel's logo) at the panel's pixel ratio, with `key` made transparent
    // (0: none); drawn once and kept.
    const QImage& Picture(int id, QRgb key);

private:
    void createControls(int volume, const std::function<void(int id)>& command);
    void placeSliders(int W, int H);
    void compactBar(int W, int H);
    void place(int id, int left, int top, int w, int h);
    void paintTimeText(QPainter& painter, const QRect& where, const QString& text, const QColor& colour);

    QWidget* m_panel;
    std::map<int, CGdipButton*> m_buttons;
    CBitSlider* m_seek = nullptr;
    CBitSlider* m_volume = nullptr;
    QRect m_rcPlay;
    QRect m_rcTime;
    QRect m_rcRate;
    std::map<quint64, QImage> m_pictures;
    qreal m_pictureDpr = 0;
};

} // namespace wendax
