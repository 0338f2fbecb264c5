// wendax-tool events: one drive's events as JSON, thresholds from the
// settings or the options, usage and input errors as the other commands.
#include "test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using wendax::test::ProcessResult;
using wendax::test::runProcess;
using wendax::test::runTool;

// Frames an NMEA sentence. The checksum is the XOR of the bytes between '$' and '*', written as
// two upper-case hex digits, so a sum of 7 must be padded to "07".
QByteArray sentence(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return '$' + body + '*' + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// A side file of a drive east along 31° N: at rest, up to `kmh`, a drop of
// `drop` km/h in one second at second 30, on, and back to rest. Positions
// move as the speeds say.
QByteArray sideFile(double kmh, double drop)
{
    // Index in this list is the second of the recording. sideFile(50, 20) gives 5 zeros, 4 to 48
    // in 12 steps, 50 up to index 29, ten times 30, then 26 down to 2 and 5 zeros: 52 samples.
    // Steps of 4 km/h are about 0.11 g, so only the drop can reach a braking threshold.
    std::vector<double> speeds(5, 0.0);
    for (double v = 4; v < kmh; v += 4)
        speeds.push_back(v);
    // Filling to exactly 30 samples puts the last full speed at index 29 and the first lower one
    // at 30, whatever `kmh` is, as long as the ramp fits. The tests rely on that 29.
    while (speeds.size() < 30)
        speeds.push_back(kmh);
    for (int i = 0; i < 10; ++i)
        speeds.push_back(kmh - drop);
    for (double v = kmh - drop - 4; v > 0; v -= 4)
        speeds.push_back(v);
    for (int i = 0; i < 5; ++i)
        speeds.push_back(0);
    QByteArray text;
    double lonMinutes = 30;
    // The index is printed as the seconds field of 08:00, so a list must stay at 60 samples or
    // fewer. The longest used here, a drop of 5 from 50, has 56.
    for (std::size_t s = 0; s < speeds.size(); ++s) {
        // km/h over 3.6 is metres in this second, and a minute of longitude at 31° N is about 1587
        // m (1852 m times the cosine of 31°).
        lonMinutes += speeds[s] / 3.6 / 1587.0;
        char body[128];
        // RMC wants longitude as degrees and minutes, hence the zero-padded seven characters after
        // 121, and speed in knots, hence the 1.852. The date is day, month, year.
        std::snprintf(body, sizeof body, "GPRMC,0800%02d.000,A,3100.0000,N,121%07.4f,E,%.2f,90.0,161226,,,A", int(s),
                      lonMinutes, speeds[s] / 1.852);
        text += sentence(body);
    }
    return text;
}

QJsonObject parse(const ProcessResult& run)
{
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the output is still parsed, and anything but a JSON object comes back as an
    // empty one.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

TEST(ToolEvents, PrintsTheEventsOfADriveWithTheirFields)
{
    QTemporaryDir dir;
    const QString first = wendax::test::writeFile(dir.path(), QStringLiteral("0001.NMEA"), sideFile(50, 20));
    // A drop of 5 km/h in a second is about 0.14 g, so this recording adds length to the drive but
    // no event.
    const QString second = wendax::test::writeFile(dir.path(), QStringLiteral("0002.NMEA"), sideFile(50, 5));
    const QJsonObject doc = parse(runTool({QStringLiteral("events"), first, second}));
    EXPECT_TRUE(doc.value(u"telemetry").toBool());
    const QJsonArray events = doc.value(u"events").toArray();
    ASSERT_EQ(events.size(), 1) << QJsonDocument(doc).toJson().toStdString();
    const QJsonObject e = events[0].toObject();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and also fails on
    // an added field.
    EXPECT_EQ(e.keys(), (QStringList{QStringLiteral("driveSecond"), QStringLiteral("duration"), QStringLiteral("kind"),
                                     QStringLiteral("lat"), QStringLiteral("lon"), QStringLiteral("peak"),
                                     QStringLiteral("recording"), QStringLiteral("recordingSecond"),
                                     QStringLiteral("start")}));
    EXPECT_EQ(e.value(u"kind").toString(), u"hard_braking");
    EXPECT_EQ(e.value(u"recording").toString(), first);
    // The event starts at the last sample before the drop, not at the first slower one.
    EXPECT_EQ(e.value(u"recordingSecond").toInt(), 29);
    EXPECT_EQ(e.value(u"driveSecond").toInt(), 29);
    EXPECT_EQ(e.value(u"duration").toInt(), 1);
    EXPECT_EQ(e.value(u"start").toString(), u"2026-12-16 08:00:29");
    // 20 km/h lost in one second, in g: 5.56 m/s² over 9.80665 is about 0.57.
    EXPECT_NEAR(e.value(u"peak").toDouble(), 20 / (9.80665 * 3.6), 0.01);
    EXPECT_NEAR(e.value(u"lat").toDouble(), 31, 1e-6);
    EXPECT_NEAR(e.value(u"lon").toDouble(), 121.5, 0.01);

    // The same drop in the second recording is found there, counted on in the drive.
    const QJsonArray later = parse(runTool({QStringLiteral("events"), second, first})).value(u"events").toArray();
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].toObject().value(u"recording").toString(), first);
    // Both files carry the same clock times, so a drive second taken from the clock alone would be
    // 29 again.
    EXPECT_GT(later[0].toObject().value(u"driveSecond").toInt(), 29);
    EXPECT_EQ(later[0].toObject().value(u"recordingSecond").toInt(), 29);
}

TEST(ToolEvents, ThresholdsComeFromTheSettingsAndTheOptionsOverrideThem)
{
    QTemporaryDir dir;
    const QString file = wendax::test::writeFile(dir.path(), QStringLiteral("a.NMEA"), sideFile(50, 10));
    // Lists the kinds in output order; going through parse, it also expects exit code 0 of each
    // run.
    const auto kinds = [](const ProcessResult& run) {
        QStringList found;
        for (const QJsonValue& e : parse(run).value(u"events").toArray())
            found << e.toObject().value(u"kind").toString();
        return found;
    };
    EXPECT_EQ(kinds(runTool({QStringLiteral("events"), file})), QStringList{}) << "10 km/h in a second is under 0.35 g";
    // 10 km/h in a second is about 0.28 g, between this 0.25 and the default 0.35.
    EXPECT_EQ(kinds(runTool({QStringLiteral("events"), QStringLiteral("--brake"), QStringLiteral("0.25"), file})),
              QStringList{QStringLiteral("hard_braking")});
    // The top speed of 50 is over the limit, while braking stays at its default and is not
    // reported. This also covers the --name=value form.
    EXPECT_EQ(kinds(runTool({QStringLiteral("events"), QStringLiteral("--speed-limit=45"), file})),
              QStringList{QStringLiteral("speeding")});

    // BrakeThreshold in thousandths of g, in the user's own settings.
    QTemporaryDir config;
    QDir(config.path()).mkpath(QStringLiteral("user/ZELMORINC"));
    wendax::test::writeFile(config.filePath(QStringLiteral("user/ZELMORINC")), QStringLiteral("Wendax.conf"),
                            "[General]\nBrakeThreshold=250\nEventKinds=255\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.filePath(QStringLiteral("user")));
    // This directory is never created, so settings installed on the machine running the test
    // cannot change the result.
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), config.filePath(QStringLiteral("machine")));
    const QString tool = wendax::test::binDir() + QStringLiteral("/wendax-tool");
    EXPECT_EQ(kinds(runProcess(tool, {QStringLiteral("events"), file}, 60000, env)), QStringList{QStringLiteral("hard_braking")});
    // The settings still put the drop over the threshold, but --kinds leaves braking out. The five
    // seconds at rest at either end are not reported as a stop.
    EXPECT_EQ(kinds(runProcess(tool, {QStringLiteral("events"), QStringLiteral("--kinds"), QStringLiteral("stop,impact"), file},
                               60000, env)),
              QStringList{});
}

TEST(ToolEvents, ReadsTheRecordingsOfTheDemoCard)
{
    const QString card = wendax::test::sharedDemoCard(QStringLiteral("events-demo-card"));
    // Stops here, since an empty path would turn the next one into "/REC" at the file system root.
    ASSERT_FALSE(card.isEmpty());
    const QDir rec(card + QStringLiteral("/REC"));
    QStringList drive;
    // Names begin with date and time, so sorting by name gives the order of recording.
    for (const QString& name : rec.entryList({QStringLiteral("20261216_0815*.MOV")}, QDir::Files, QDir::Name))
        drive << rec.filePath(name);
    ASSERT_EQ(drive.size(), 3);
    const QJsonObject calm = parse(runTool(QStringList{QStringLiteral("events")} + drive));
    // Without this, no events could also mean that no telemetry was read.
    EXPECT_TRUE(calm.value(u"telemetry").toBool());
    EXPECT_EQ(calm.value(u"events").toArray().size(), 0) << "the demo drive brakes at 0.31 g at most";

    // The emergency recording: the camera's mark at its start, and the knock in it.
    const QDir emc(card + QStringLiteral("/EMC"));
    const QJsonArray events =
        parse(runTool({QStringLiteral("events"), emc.filePath(emc.entryList(QDir::Files).value(0))})).value(u"events").toArray();
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].toObject().value(u"kind").toString(), u"camera");
    EXPECT_EQ(events[0].toObject().value(u"recordingSecond").toInt(), 0);
    EXPECT_EQ(events[1].toObject().value(u"kind").toString(), u"impact");
}

TEST(ToolEvents, SaysSoForUsageAndInputErrors)
{
    QTemporaryDir dir;
    const QString file = wendax::test::writeFile(dir.path(), QStringLiteral("a.NMEA"), sideFile(30, 0));
    const QString video = wendax::test::writeFile(dir.path(), QStringLiteral("plain.ts"), "not a video");
    // Exit code 2 is for wrong usage, 1 for input that cannot be read. `args` leaves out the
    // "events" word, which the loop puts in front. A stop of 0 is refused with the same message as
    // a word.
    struct {
        QStringList args;
        int exitCode;
        const char* says;
    } const cases[] = {
        {{}, 2, "usage: wendax-tool events"},
        {{QStringLiteral("--brake"), QStringLiteral("fast"), file}, 2, "--brake needs a number"},
        {{QStringLiteral("--stop"), QStringLiteral("0"), file}, 2, "--stop needs a number"},
        {{QStringLiteral("--kinds"), QStringLiteral("crash"), file}, 2, "unknown kind 'crash'"},
        {{QStringLiteral("--louder"), file}, 2, "unknown option '--louder'"},
        {{dir.filePath(QStringLiteral("missing.NMEA"))}, 1, "missing.NMEA"},
        {{dir.path()}, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ProcessResult run = runTool(QStringList{QStringLiteral("events")} + c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // Errors go to stderr as a single line, and stdout stays empty so that a reader of the
        // JSON gets no partial document.
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
    }
    // A video without a side file or telemetry inside: a drive that says it has none.
    const QJsonObject none = parse(runTool({QStringLiteral("events"), video}));
    // parse expects exit code 0 here, so unlike a missing file this is not an input error.
    EXPECT_FALSE(none.value(u"telemetry").toBool());
    EXPECT_TRUE(none.value(u"events").toArray().isEmpty());
}
