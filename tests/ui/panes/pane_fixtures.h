#pragma once
// Shared by the map and info pane tests: telemetry records written as the
// camera writes them, a small demo card made once per build tree, a private
// temporary folder, and a local stand-in for the map service's host.

#include "core/files/folders.h"
#include "core/settings_sandbox.h"
#include "core/telemetry/gps_info.h"
#include "core/track_page.h"
#include "test_support.h"
#include "ui/panes/html_map_view.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMouseEvent>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace wendax::test {

// One second of telemetry: a $GPRMC sentence and five $GSENSOR sentences (the
// loader keeps the first of each five). lat/lon in degrees north/east.
inline void addSecond(CGPSInfo& info, bool valid, double latDeg, double lonDeg, double knots, double course,
                      double x = 0, double y = 0, double z = 0, bool withSample = true)
{
    const auto nmea = [](double deg, int degDigits) {
        const int whole = int(deg);
        const double minutes = (deg - whole) * 60.0;
        return QStringLiteral("%1%2").arg(whole, degDigits, 10, QLatin1Char('0')).arg(minutes, 7, 'f', 4, QLatin1Char('0'));
    };
    const QByteArray rmc = QStringLiteral("$GPRMC,081500.000,%1,%2,N,%3,E,%4,%5,161226,,,A*00")
                               .arg(valid ? QStringLiteral("A") : QStringLiteral("V"), nmea(latDeg, 2),
                                    nmea(lonDeg, 3))
                               .arg(knots, 0, 'f', 4)
                               .arg(course, 0, 'f', 2)
                               .toLatin1();
    info.ParseSentence(rmc.constData(), std::size_t(rmc.size()));
    if (!withSample)
        return;
    const QByteArray g = QStringLiteral("$GSENSOR,%1,%2,%3").arg(x).arg(y).arg(z).toLatin1();
    for (int i = 0; i < 5; ++i)
        info.ParseSentence(g.constData(), std::size_t(g.size()));
}

// A small card of one drive (two 14-second recordings with NMEA side files),
// written once per build tree; the tests only read it.
inline QString smallDemoCard()
{
    static const QString card = sharedDemoCard(
        QStringLiteral("ui-democard-1"),
        {QStringLiteral("--drives"), QStringLiteral("1"), QStringLiteral("--videos-per-drive"), QStringLiteral("2"),
         QStringLiteral("--seconds"), QStringLiteral("14"), QStringLiteral("--size"), QStringLiteral("64x48"),
         QStringLiteral("--fps"), QStringLiteral("5"), QStringLiteral("--emergency"), QStringLiteral("0"),
         QStringLiteral("--broken"), QStringLiteral("0")});
    return card;
}

// A tiny HTTP/1.0 server on 127.0.0.1 on the test's event loop: answers GET
// requests from a table of paths (query ignored), 404 otherwise.
class LocalWebServer : public QObject {
public:
    LocalWebServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    void serve(const QString& path, const QByteArray& type, const QByteArray& body) { m_files[path] = {type, body}; }
    int requests(const QString& pathPrefix) const
    {
        int n = 0;
        for (const QString& p : m_log)
            n += p.startsWith(pathPrefix) ? 1 : 0;
        return n;
    }
    void close() { m_server.close(); }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_buffers.remove(socket);
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]).section(u'?', 0, 0) : QString();
        m_log << path;
        const auto it = m_files.constFind(path);
        QByteArray reply;
        if (it == m_files.constEnd()) {
            reply = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            reply = "HTTP/1.0 200 OK\r\nContent-Type: " + it->first + "\r\nContent-Length: "
                + QByteArray::number(it->second.size()) + "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n"
                + it->second;
        }
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, std::pair<QByteArray, QByteArray>> m_files;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QStringList m_log;
};

// Plain map-coloured tiles with a faint grid around the drive's tenth
// record, at zoom 15, served by `server`.
inline void serveTilesAround(LocalWebServer& server, const STrackPoints& track)
{
    QByteArray tile;
    QImage img(256, 256, QImage::Format_RGB32);
    img.fill(qRgb(242, 239, 233));
    QPainter p(&img);
    p.setPen(QColor(225, 221, 212));
    for (int i = 0; i < 256; i += 32) {
        p.drawLine(i, 0, i, 255);
        p.drawLine(0, i, 255, i);
    }
    p.end();
    QBuffer b(&tile);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    const double lat = track.dbLatitudes[10] / 1e6, lon = track.dbLongitudes[10] / 1e6;
    const int n = 1 << 15;
    const int tx = int((lon + 180.0) / 360.0 * n);
    const int ty = int((1.0 - std::asinh(std::tan(lat * M_PI / 180.0)) / M_PI) / 2.0 * n);
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy)
            server.serve(QStringLiteral("/15/%1/%2.png").arg(tx + dx).arg(ty + dy), "image/png", tile);
}

// Runs `script` in the page and waits for its value (invalid when none came).
inline QVariant pageValue(QWebEnginePage& page, const QString& script)
{
    const auto answer = std::make_shared<std::optional<QVariant>>();
    page.runJavaScript(script, [answer](const QVariant& v) { *answer = v; });
    waitFor([&] { return answer->has_value(); }, 10000);
    return answer->value_or(QVariant());
}

// The open map page has drawn the drive: its tiles are in (faded in
// whole) and the marker stands at the fix the position file names.
inline bool openPageDrawn(CXRKHtmlMapView& view)
{
    if (!view.Browser())
        return false;
    const int index = readFile(QDir(GetTempFolder()).filePath(QStringLiteral("GMaplatlng.txt")), "-1").trimmed().toInt();
    return pageValue(*view.Browser()->page(),
                     QStringLiteral("typeof companyMarker !== 'undefined' && !!companyMarker"
                                    " && !!document.querySelector('.leaflet-tile-loaded')"
                                    " && !document.querySelector('.leaflet-tile:not(.leaflet-tile-loaded)')"
                                    " && [...document.querySelectorAll('.leaflet-tile')].every(t => getComputedStyle(t).opacity === '1')"
                                    " && companyMarker.getLatLng().equals(L.latLng(flightPlanCoordinates[%1]))")
                         .arg(index))
        .toBool();
}

// A click of the left button at `at` as the user's mouse makes it: a move
// there, a press and a release (the browser's own widget takes it so too).
inline void mouseClick(QWidget* target, QPoint at)
{
    const QPointF global = target->mapToGlobal(QPointF(at));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), global, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    }
}

// A port on 127.0.0.1 that nothing listens on.
inline quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Settings sandbox plus a private temporary folder, and the map service
// pointed at `mapsOrigin` (a closed local port unless a test says otherwise),
// so no test reaches the internet.
class PaneTest : public SettingsTest {
protected:
    PaneTest()
    {
        SetTempFolderBase(m_temp.path());
        setMapService(QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
    }
    ~PaneTest() override { SetTempFolderBase(QString()); }

    void setMapService(const QString& origin, const QString& provider = QStringLiteral("google"))
    {
        QSettings user(userFile(), QSettings::IniFormat);
        user.setValue(QStringLiteral("MapsHost"), origin);
        user.setValue(QStringLiteral("ScriptHost"), origin);
        user.setValue(QStringLiteral("TileHost"), origin);
        user.setValue(QStringLiteral("MapProvider"), provider);
    }

    QString tempFile(const QString& name) const { return QDir(GetTempFolder()).filePath(name); }

    QTemporaryDir m_temp;
};

} // namespace wendax::test
