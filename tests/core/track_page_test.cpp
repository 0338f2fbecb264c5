// The map page text, its coordinate array and the position file the page polls.
#include "core/track_page.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <sys/resource.h>

using namespace wendax;

namespace {

// Coordinates in degrees, stored as the track holds them (millionths).
STrackPoints trackOf(std::initializer_list<std::pair<double, double>> degrees)
{
    STrackPoints track;
    for (const auto& [lat, lon] : degrees) {
        track.dbLatitudes.push_back(lat * 1000000.0);
        track.dbLongitudes.push_back(lon * 1000000.0);
    }
    track.nCount = std::int32_t(track.dbLatitudes.size());
    return track;
}

STrackPoints exampleTrack() { return trackOf({{0, 0}, {0, 0}, {22.5, 114.1}, {0, 0}, {22.6, 114.2}}); }

QByteArray goldenPage()
{
    return test::readFile(test::sourceDir() + QStringLiteral("/tests/core/data/track_page_example.html"));
}

} // namespace

TEST(TrackPage, ExampleTrackGivesTheGoldenPage)
{
    const QByteArray golden = goldenPage();
    ASSERT_GT(golden.size(), 1000);
    EXPECT_EQ(TrackPageText(exampleTrack(), 1000), golden);

    QTemporaryDir dir;
    const QString path = WriteTrackPage(dir.path(), exampleTrack(), 1000);
    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("Track.html")));
    EXPECT_EQ(test::readFile(path), golden);
}

TEST(TrackPage, CoordinateArrayFillsRecordsWithoutAFix)
{
    const auto el = [](const char* latLon) { return QByteArray("new google.maps.LatLng(") + latLon + ')'; };
    const QByteArray a = el("22.500000,114.100000");
    const QByteArray b = el("22.600000,114.200000");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        STrackPoints track;
        QList<QByteArray> elements;
    } cases[] = {
        {"example: leading records take the first fix, later ones the previous", exampleTrack(), {a, a, a, a, b}},
        {"trailing records repeat the last fix", trackOf({{22.5, 114.1}, {0, 0}, {0, 0}}), {a, a, a}},
        {"no fix at all gives an empty array", trackOf({{0, 0}, {0, 0}}), {}},
        {"empty track", trackOf({}), {}},
        {"a record needs both coordinates", trackOf({{22.5, 0}, {0, 114.1}, {22.6, 114.2}}), {b, b, b}},
        {"south and west", trackOf({{-33.8688, -151.2093}}), {el("-33.868800,-151.209300")}},
        // 0.0001 millionths lies on the band's edge and so is a position.
        {"band edge", STrackPoints{{0.0001, 0.00009}, {0.0001, 1e6}, 2, {}}, {el("0.000000,0.000000"), el("0.000000,0.000000")}},
        {"not a number is no fix", STrackPoints{{nan, 22.5e6}, {114.1e6, 114.1e6}, 2, {}}, {a, a}},
        {"only nCount entries are read", STrackPoints{{22.5e6, 22.6e6}, {114.1e6, 114.2e6}, 1, {}}, {a}},
        {"nCount beyond the arrays is clamped", STrackPoints{{22.5e6}, {114.1e6}, 5, {}}, {a}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TrackCoordinateArray(c.track), c.elements.join(",\n"));
    }
}

TEST(TrackPage, EmptyTrackStillGivesACompletePage)
{
    const QByteArray page = TrackPageText(STrackPoints{}, 1000);
    EXPECT_TRUE(page.contains("flightPlanCoordinates = [\n\n];\n"));
    EXPECT_TRUE(page.endsWith("</html>\n"));
}

TEST(TrackPage, PollingPeriodIsWrittenInDecimal)
{
    for (const std::uint16_t period : {std::uint16_t(1), std::uint16_t(250), std::uint16_t(65535)}) {
        const QByteArray page = TrackPageText(exampleTrack(), period);
        EXPECT_TRUE(page.contains("setTimeout(\"StartTime()\"," + QByteArray::number(period) + ");\n}\n</script>"));
    }
}

TEST(TrackPage, ScriptHostsAndMapsKeyChangeOnlyTheScriptAddresses)
{
    const QByteArray golden = goldenPage();
    const QByteArray jqueryLine = "src=\"https://ajax.googleapis.com/ajax/libs/jquery/1.6.2/jquery.min.js\"";
    const QByteArray mapsLine = "src=\"https://maps.googleapis.com/maps/api/js?sensor=false\"";
    const auto pageWith = [](const QString& scriptHost, const QString& mapsHost, const QString& key) {
        return TrackPageText(exampleTrack(), 1000, STrackPageConfig{scriptHost, mapsHost, key});
    };
    const QString defaultScript = QString::fromLatin1(kDefaultScriptHost);
    const QString defaultMaps = QString::fromLatin1(kDefaultMapsHost);

    QByteArray expected = golden;
    expected.replace(mapsLine, "src=\"https://maps.googleapis.com/maps/api/js?sensor=false&key=Ab-9_%2B%26%22%20z\"");
    EXPECT_EQ(pageWith(defaultScript, defaultMaps, QStringLiteral("Ab-9_+&\" z")), expected);
    // A key of blanks counts as no key.
    EXPECT_EQ(pageWith(defaultScript, defaultMaps, QStringLiteral("  ")), golden);

    expected = golden;
    expected.replace(jqueryLine, "src=\"http://127.0.0.1:8080/ajax/libs/jquery/1.6.2/jquery.min.js\"");
    expected.replace(mapsLine, "src=\"https://maps.example.org/maps/api/js?sensor=false\"");
    EXPECT_EQ(pageWith(QStringLiteral("http://127.0.0.1:8080/"), QStringLiteral("HTTPS://Maps.Example.org"), {}),
              expected);

    // Anything but a bare http(s) origin could break out of the attribute or
    // load scripts from elsewhere: the default is used instead.
    for (const char* bad : {"", "maps.example.org", "javascript:alert(1)", "file:///tmp", "https://a.org/x",
                            "https://a.org?q", "https://user@a.org", "https://a.org\"><script>", "https://a.org#f"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pageWith(QString::fromLatin1(bad), QString::fromLatin1(bad), {}), golden);
    }
}

TEST(TrackPage, OpenProviderWritesThePageOnTheOpenMapLibrary)
{
    STrackPageConfig config;
    config.provider = QStringLiteral("OSM");
    config.tileHost = QStringLiteral("http://127.0.0.1:8081");
    const QByteArray page = TrackPageText(exampleTrack(), 750, config);
    EXPECT_EQ(page, OpenTrackPageText(exampleTrack(), 750, config));
    EXPECT_TRUE(page.contains("var flightPlanCoordinates = [\n[22.500000,114.100000],\n[22.500000,114.100000],\n"
                              "[22.500000,114.100000],\n[22.500000,114.100000],\n[22.600000,114.200000]\n];\n"));
    EXPECT_TRUE(page.contains("<script type=\"text/javascript\" src=\"leaflet.js\"></script>"));
    EXPECT_TRUE(page.contains("<link rel=\"stylesheet\" href=\"leaflet.css\">"));
    EXPECT_TRUE(page.contains("L.tileLayer(\"http://127.0.0.1:8081/{z}/{x}/{y}.png\""));
    EXPECT_TRUE(page.contains("OpenStreetMap</a> contributors"));
    EXPECT_TRUE(page.contains("color: \"#0033FF\",\nopacity: 1.0,\nweight: 5"));
    EXPECT_TRUE(page.contains("iconUrl: \"current.png\""));
    EXPECT_TRUE(page.contains("request.open(\"GET\", \"GMaplatlng.txt\");"));
    EXPECT_TRUE(page.contains("setTimeout(StartTime, 750);"));
    EXPECT_FALSE(page.contains("google"));
    for (const char c : page)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "pure ASCII";

    // A tile host that is not a bare origin falls back to the public one.
    config.tileHost = QStringLiteral("https://a.org/\"><script>");
    EXPECT_TRUE(TrackPageText(exampleTrack(), 750, config).contains("L.tileLayer(\"https://tile.openstreetmap.org/{z}/{x}/{y}.png\""));
    // A track without a fix gives an empty array and a world view.
    EXPECT_TRUE(TrackPageText(trackOf({{0, 0}}), 750, config).contains("var flightPlanCoordinates = [\n\n];"));
    // Any other provider text is the maps service's page.
    config.provider = QStringLiteral("bing");
    EXPECT_EQ(TrackPageText(exampleTrack(), 1000, config), TrackPageText(exampleTrack(), 1000));
}

TEST(TrackPage, ConnectionCheckTriesTheHostThePageNeedsFirst)
{
    const auto origin = [](const char* provider, const char* maps, const char* tiles) {
        STrackPageConfig c;
        c.provider = QString::fromLatin1(provider);
        if (*maps)
            c.mapsHost = QString::fromLatin1(maps);
        if (*tiles)
            c.tileHost = QString::fromLatin1(tiles);
        const SMapOrigin o = MapServiceOrigin(c);
        return o.host + u':' + QString::number(o.port);
    };
    EXPECT_EQ(origin("google", "", ""), QStringLiteral("maps.googleapis.com:443"));
    EXPECT_EQ(origin("osm", "", ""), QStringLiteral("tile.openstreetmap.org:443"));
    EXPECT_EQ(origin("google", "http://127.0.0.1:8080", "http://tiles.test"), QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(origin("osm", "http://127.0.0.1:8080", "http://tiles.test"), QStringLiteral("tiles.test:80"));
    EXPECT_EQ(origin("google", "ftp://x", ""), QStringLiteral("maps.googleapis.com:443"));
}

TEST(TrackPage, NewPageReplacesTheOldOne)
{
    QTemporaryDir dir;
    WriteTrackPage(dir.path(), trackOf({{30, 120}, {30.1, 120.1}, {30.2, 120.2}}), 500);
    const QString path = WriteTrackPage(dir.path(), exampleTrack(), 1000);
    EXPECT_EQ(test::readFile(path), goldenPage());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Track.html")});
}

TEST(TrackPage, FullDiskKeepsTheOldPageWhole)
{
    QTemporaryDir dir;
    const QString path = WriteTrackPage(dir.path(), exampleTrack(), 1000);
    bool written = true;
    {
        const test::FileSizeLimit limit(200); // far less than a page
        written = WriteTrackPageTo(path, trackOf({{30, 120}, {30.1, 120.1}}), 1000).ok();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(path), goldenPage());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Track.html")});
}

TEST(TrackPage, NoFolderMeansNothingIsWritten)
{
    QTemporaryDir cwd;
    const QString old = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    EXPECT_EQ(WriteTrackPage(QString(), exampleTrack(), 1000), QString());
    EXPECT_FALSE(WritePositionFile(QString(), 3));
    QDir::setCurrent(old);
    EXPECT_TRUE(QDir(cwd.path()).isEmpty());
}

TEST(PositionFile, HoldsTheIndexAsBareDecimalText)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("GMaplatlng.txt"));
    const struct {
        std::int32_t index;
        QByteArray text;
    } cases[] = {{12345, "12345"}, {0, "0"}, {65, "65"}, {-1, "-1"}, {2147483647, "2147483647"}};
    for (const auto& c : cases) { // each shorter or longer than the one before
        EXPECT_TRUE(WritePositionFile(dir.path(), c.index));
        EXPECT_EQ(test::readFile(path), c.text);
    }
}

TEST(PositionFile, FailedWriteKeepsThePreviousIndex)
{
    QTemporaryDir dir;
    ASSERT_TRUE(WritePositionFile(dir.path(), 5));
    bool written = true;
    {
        const test::FileSizeLimit limit(1);
        written = WritePositionFile(dir.path(), 65);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(QDir(dir.path()).filePath(QStringLiteral("GMaplatlng.txt"))), "5");
    EXPECT_FALSE(WritePositionFile(dir.path() + QStringLiteral("/missing"), 6));
}

TEST(TrackPage, EventPinsStandBesideTheTrackOnBothPages)
{
    STrackPoints track = exampleTrack();
    const QByteArray plain = TrackPageText(track, 1000);
    track.pins = {{22500000, 114100000, "#e53935", QStringLiteral("Hard braking 08:15:59")},
                  {0, 0, "#e53935", QStringLiteral("No GPS: no place, no pin")},
                  {22600000, 114200000, "red\"", QStringLiteral("Stop \"</script><b>\u00e9")}};
    STrackPageConfig open;
    open.provider = QStringLiteral("osm");
    for (const STrackPageConfig& config : {STrackPageConfig{}, open}) {
        SCOPED_TRACE(config.provider.toStdString());
        const QByteArray page = TrackPageText(track, 1000, config);
        EXPECT_TRUE(page.contains("var pins = [\n[22.500000,114.100000,\"#e53935\",\"Hard braking 08:15:59\"],\n"
                                  "[22.600000,114.200000,\"#ff0000\",\"Stop \\u0022\\u003c/script\\u003e\\u003cb\\u003e\\u00e9\"]\n];"))
            << page.toStdString();
        EXPECT_FALSE(page.contains("no place"));
        EXPECT_TRUE(page.contains("popup.textContent = p[3];")) << "labels are text, never markup";
        for (const char c : page)
            ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << "pure ASCII";
    }
    EXPECT_TRUE(TrackPageText(track, 1000).contains("new google.maps.InfoWindow({content: popup})"));
    EXPECT_TRUE(TrackPageText(track, 1000, open).contains("bindPopup(popup)"));
    // Pins without a place change nothing.
    track.pins = {{0, 0, "#e53935", QStringLiteral("No GPS")}};
    EXPECT_EQ(TrackPageText(track, 1000), plain);
}
