// wendax-make-icons: writes the pictures an installed player ships as files:
//   wendax-make-icons OUT_DIR ICON_NAME MARKER_PNG
// makes OUT_DIR/hicolor/<N>x<N>/apps/ICON_NAME.png, the application icon as
// the player draws it at the usual sizes, and MARKER_PNG, the map page's
// position marker that the program folder holds beside the executable.
#include "ui/art/artwork.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fputs("usage: wendax-make-icons OUT_DIR ICON_NAME MARKER_PNG\n", stderr);
        return 2;
    }
    const QDir out(args.at(1));
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = out.filePath(QStringLiteral("hicolor/%1x%1/apps").arg(size));
        const QString path = folder + QLatin1Char('/') + args.at(2) + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !wendax::art::IconPixmap(wendax::art::kIconApp, size).save(path)) {
            std::fprintf(stderr, "wendax-make-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    QFile marker(args.at(3));
    const QByteArray png = wendax::art::MarkerPng();
    if (png.isEmpty() || !marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(png) != png.size()) {
        std::fprintf(stderr, "wendax-make-icons: cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
