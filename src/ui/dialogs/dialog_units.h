#pragma once
// Dialog units: the dialogs are laid out in units of the dialog font, so
// they keep their proportions with any UI font and size. A horizontal unit is
// a quarter of the font's average character width, a vertical one an eighth
// of its height, as dialog templates measure them.

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cmath>

namespace wendax {

class CDialogUnits {
public:
    explicit CDialogUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_cx = (fm.horizontalAdvance(alphabet) / 26.0 + 1.0) / 2.0;
        m_cy = fm.height();
    }

    int x(int du) const { return int(std::lround(du * m_cx / 4.0)); }
    int y(int du) const { return int(std::lround(du * m_cy / 8.0)); }
    QRect rect(int left, int top, int width, int height) const
    {
        return {x(left), y(top), x(left + width) - x(left), y(top + height) - y(top)};
    }
    void place(QWidget* w, int left, int top, int width, int height) const
    {
        w->setGeometry(rect(left, top, width, height));
    }

private:
    double m_cx;
    double m_cy;
};

} // namespace wendax
