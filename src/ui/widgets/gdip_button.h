#pragma once
// A push button that shows a picture instead of a text: a standard and an
// alternate image, a grey "disabled" version, a brighter one under the mouse
// and a one-pixel shift while pressed. Transparent parts show the parent.
//
// The disabled look is a look only: a button that wears it still clicks and
// sends its command, because the panels that use it check their own state in
// the command handler. The button's text is its window text (accessible
// name); it is never painted.

#include <QAbstractButton>
#include <QImage>
#include <QString>

#include <functional>

namespace wendax {

class CGdipButton : public QAbstractButton {
    Q_OBJECT
public:
    // Which image the button shows (the order is the one callers store).
    enum ImageState : int { kStdImage = 0, kAltImage = 1, kDisabledImage = 2 };

    // A picture drawn for a device pixel ratio; its logical size is
    // image.size() / dpr.
    using Picture = std::function<QImage(qreal dpr)>;

    CGdipButton(const QString& text, int id, QWidget* parent = nullptr);

    int Id() const { return m_id; }

    // The standard and the alternate image. A fixed image is used at every
    // device pixel ratio (its own devicePixelRatio() tells its logical size).
    void LoadStdImage(Picture picture);
    void LoadAltImage(Picture picture);
    void LoadStdImage(const QImage& image);
    void LoadAltImage(const QImage& image);

    // Disabled look on or off; the button keeps sending clicks either way.
    void EnableButton(bool enable = true);
    bool IsDisabledLook() const { return m_disabledLook; }

    // 0 standard, 1 alternate, 2 disabled (the standard image in grey). An
    // alternate state without an alternate image shows the standard one.
    void SetImage(int state);
    int ImageShown() const { return m_state; }

    // The picture as it is painted now (state, disabled look, hover, press),
    // at the given device pixel ratio; null when there is no image.
    QImage CurrentImage(qreal dpr) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage baseImage(qreal dpr) const;

    int m_id;
    Picture m_std;
    Picture m_alt;
    int m_state = kStdImage;
    bool m_disabledLook = false;
    bool m_hover = false;
};

// The grey version of a picture (same alpha, low contrast) and the brighter
// one shown under the mouse; both keep the device pixel ratio.
QImage GreyedImage(const QImage& image);
QImage BrightenedImage(const QImage& image);

} // namespace wendax
