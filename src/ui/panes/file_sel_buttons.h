#pragma once
// The play list's two image buttons (Open, play mode).

#include <QString>

class QAbstractButton;
class QWidget;

namespace wendax {

// A button showing list picture `image` (list_art.h), or `alternate` once
// switched with SetImageButtonAlternate (0: none).
QAbstractButton* MakeImageButton(QWidget* parent, const QString& caption, int image, int alternate);
void SetImageButtonAlternate(QAbstractButton* button, bool alternate);

} // namespace wendax
