/*
 * Makes flat tool buttons that can switch between two list pictures. Both picture numbers are kept
 * as dynamic properties on the button itself, so SetImageButtonAlternate needs nothing but the
 * button to draw the other icon.
 */
#include "ui/panes/file_sel_buttons.h"

#include "ui/art/list_art.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

namespace wendax {

namespace {
constexpr char kImageProperty[] = "wendaxImage";
constexpr char kAlternateProperty[] = "wendaxAlternate";

QIcon iconOf(int id, qreal dpr)
{
    return QIcon(QPixmap::fromImage(art::ListPicture(id, 32, dpr)));
}
} // namespace

QAbstractButton* MakeImageButton(QWidget* parent, const QString& caption, int image, int alternate)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(caption);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setIconSize(QSize(32, 32));
    button->setProperty(kImageProperty, image);
    button->setProperty(kAlternateProperty, alternate);
    button->setIcon(iconOf(image, parent->devicePixelRatioF()));
    return button;
}

void SetImageButtonAlternate(QAbstractButton* button, bool alternate)
{
    // A property that was never set reads as 0, the same as "no picture", and the icon then stays
    // as it was.
    const int image = button->property(alternate ? kAlternateProperty : kImageProperty).toInt();
    if (image)
        button->setIcon(iconOf(image, button->devicePixelRatioF()));
}

} // namespace wendax
