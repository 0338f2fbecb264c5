// CPU that the telemetry strip and the map cost during playback, beside the
// CPU of playback alone, all measured in the same run:
//   - playback alone: the engine playing a 720p H.264 recording at normal rate;
//   - the strip: one repaint per second (what playback asks of it), measured
//     over many repaints of a one-hour drive and given per second;
//   - the map: the open page on local tiles polling the position file every
//     second while the file changes every second, against the same page
//     polling once a minute (browser processes included).
// Figures are percent of one core.
#include "core/files/folders.h"
#include "core/scan/recording_records.h"
#include "core/telemetry/gps_info.h"
#include "core/telemetry/track_merge.h"
#include "core/track_page.h"
#include "engine/playback/video_variants.h"
#include "run_measure.h"
#include "ui/frame/web_assets.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <memory>

using namespace wendax;
using wendax::bench::cpuSeconds;
using wendax::bench::spin;

namespace {

// CPU seconds of another process so far (0 when it is gone).
double processCpu(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

bool makeVideo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
             QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc2=size=1280x720:rate=30:duration=25"), QStringLiteral("-c:v"),
             QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// A one-hour drive: one fix and one G-sensor sample per second.
void fillHour(CGPSInfo& info)
{
    for (int i = 0; i < 3600; ++i) {
        const double minutes = 7.0 + i * 0.0005;
        const QByteArray rmc = QStringLiteral("$GPRMC,081500.000,A,2230.%1,N,11406.000,E,30.0,%2,161226,,,A*00")
                                   .arg(int(minutes * 1000) % 10000, 4, 10, QLatin1Char('0'))
                                   .arg(i % 360)
                                   .toLatin1();
        info.ParseSentence(rmc.constData(), std::size_t(rmc.size()));
        const QByteArray g = QStringLiteral("$GSENSOR,%1,%2,%3").arg(i % 400 - 200).arg(i % 300 - 150).arg(1000).toLatin1();
        for (int k = 0; k < 5; ++k)
            info.ParseSentence(g.constData(), std::size_t(g.size()));
    }
}

// Serves one tile for every request, on the event loop.
class TileServer : public QObject {
public:
    TileServer()
    {
        QImage img(256, 256, QImage::Format_RGB32);
        img.fill(qRgb(242, 239, 233));
        QBuffer b(&m_tile);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\nContent-Length: "
                             + QByteArray::number(m_tile.size()) + "\r\nConnection: close\r\n\r\n" + m_tile);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
    QByteArray m_tile;
};

// Percent of one core that the map costs over `seconds` with the position
// file rewritten every second and the page polling every `period` ms.
double mapCpu(const STrackPoints& track, quint16 period, const QString& programFolder, int seconds)
{
    QFile ini(QDir(programFolder).filePath(QStringLiteral("zelmor.ini")));
    ini.open(QIODevice::WriteOnly | QIODevice::Truncate);
    ini.write("[Setting]\nUpdateFrequency=" + QByteArray::number(period) + "\n");
    ini.close();
    CXRKHtmlMapView view;
    view.resize(420, 300);
    view.show();
    bool loaded = false;
    QObject::connect(&view, &CXRKHtmlMapView::pageLoaded, [&](bool) { loaded = true; });
    view.ShowTrack(track);
    wendax::test::waitFor([&] { return loaded; }, 30000);
    spin(3000); // tiles in, the page settled
    const qint64 renderer = view.Browser()->page()->renderProcessPid();
    const double before = cpuSeconds() + processCpu(renderer);
    QElapsedTimer wall;
    wall.start();
    for (int s = 0; s < seconds; ++s) {
        view.SetState(0);
        WritePositionFile(GetTempFolder(), s % track.nCount);
        spin(1000);
    }
    return 100.0 * (cpuSeconds() + processCpu(renderer) - before) / (double(wall.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("program")));
    const QString programFolder = dir.filePath(QStringLiteral("program"));
    SetProgramFolderOverride(programFolder);
    QDir().mkpath(dir.filePath(QStringLiteral("temp")));
    SetTempFolderBase(dir.filePath(QStringLiteral("temp")));
    // Private settings: the open page on a local tile host.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("user")));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, dir.filePath(QStringLiteral("machine")));
    TileServer tiles;
    {
        QSettings user(QSettings::UserScope, QStringLiteral("ZELMORINC"), QStringLiteral("Wendax"));
        user.setValue(QStringLiteral("MapProvider"), QStringLiteral("osm"));
        user.setValue(QStringLiteral("TileHost"), tiles.origin());
        user.setValue(QStringLiteral("MapsHost"), tiles.origin());
    }
    EnsureWebAssets();

    // Playback alone.
    const QString video = dir.filePath(QStringLiteral("drive_720p.mp4"));
    if (!makeVideo(video)) {
        std::fprintf(stderr, "ffmpeg could not make the recording\n");
        return 1;
    }
    constexpr int kSeconds = 20;
    double playback = 0;
    {
        cVideo9 engine;
        if (!engine.OpenManual(video, 0, QRect(0, 0, 1280, 720))) {
            std::fprintf(stderr, "the engine could not open the recording\n");
            return 1;
        }
        const double before = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        engine.Play();
        spin(kSeconds * 1000);
        playback = 100.0 * (cpuSeconds() - before) / (double(wall.elapsed()) / 1000.0);
        engine.Close();
    }

    // The strip: many repaints of an hour's drive, one per playback second.
    SXRKExtItem ext;
    ext.szExt = QStringLiteral("MOV");
    SXRKVideoExtItem item(&ext, dir.path(), QStringLiteral("drive"), QString(), false);
    fillHour(item.gpsInfo);
    SXRKSegmentExtItem segment(&item);
    item.pSegment = &segment;
    CXRKMovieInfoView strip;
    strip.resize(1060, 130);
    strip.LoadTrack(&segment, &item);
    QImage canvas(strip.size(), QImage::Format_ARGB32_Premultiplied);
    constexpr int kRepaints = 2000;
    const double stripBefore = cpuSeconds();
    for (int i = 0; i < kRepaints; ++i) {
        strip.SetCurrentIndex(i % 3600);
        QPainter p(&canvas);
        strip.render(&p);
    }
    const double perRepaintMs = 1000.0 * (cpuSeconds() - stripBefore) / kRepaints;

    STrackPoints track;
    AppendGpsRecords(track, item.gpsInfo);
    const double polling = mapCpu(track, 1000, programFolder, kSeconds);
    const double quiet = mapCpu(track, 60000, programFolder, kSeconds);

    std::printf("playback alone (720p H.264, engine): %.1f %% of one core\n", playback);
    std::printf("info strip: %.2f ms per repaint, one per second = %.2f %% of one core (%.3fx playback)\n",
                perRepaintMs, perRepaintMs / 10.0, perRepaintMs / 10.0 / playback);
    std::printf("map, page polling every second with the file changing: %.1f %% of one core; "
                "the same page polling once a minute: %.1f %%; polling costs %.1f %% (%.3fx playback)\n",
                polling, quiet, polling - quiet, (polling - quiet) / playback);
    RemoveWebAssets();
    SetProgramFolderOverride({});
    return 0;
}
