#pragma once
// Shows a file the program wrote in the desktop's file manager: selected in
// its folder where the file manager offers that on the session bus
// (org.freedesktop.FileManager1), else the folder opened as the desktop opens
// folders.

#include <QString>

namespace wendax {

// Returns at once; the file manager answers on its own.
void ShowInFolder(const QString& file);

} // namespace wendax
