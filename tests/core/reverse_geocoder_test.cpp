#include "core/reverse_geocoder.h"

#include "http_test_server.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <gtest/gtest.h>

using namespace wendax;
using wendax::test::HttpTestServer;

namespace {

// What the service answers for a point in Beijing (addressComponent keys in
// the service's alphabetical order).
const QByteArray kBeijingReply = QStringLiteral(
    u"renderReverse&&renderReverse({\"status\":0,\"result\":{\"location\":{\"lng\":116.32298703399,"
    u"\"lat\":39.983424051248},\"formatted_address\":\"北京市海淀区中关村大街27号1101-08室\","
    u"\"business\":\"中关村,人民大学,苏州街\",\"addressComponent\":{\"adcode\":\"110108\",\"city\":\"北京市\","
    u"\"country\":\"中国\",\"direction\":\"附近\",\"distance\":\"7\",\"district\":\"海淀区\","
    u"\"province\":\"北京市\",\"street\":\"中关村大街\",\"street_number\":\"27号1101-08室\","
    u"\"country_code\":0},\"pois\":[],\"roads\":[],\"poiRegions\":[],"
    u"\"sematic_description\":\"北京远景大厦附近0米\",\"cityCode\":131}})")
                                      .toUtf8();

const SGeoPoint kBeijing{116322987, 39983424};

QByteArray wrapped(const QByteArray& json) { return "renderReverse&&renderReverse(" + json + ")"; }

std::string show(const SAddressInfo& a)
{
    return QStringList{a.tszFormattedAddress, a.tszProvince, a.tszCity, a.tszDistrict, a.tszStreet}
        .join(u" | ")
        .toStdString();
}

bool sameFields(const SAddressInfo& a, const SAddressInfo& b)
{
    return a.tszFormattedAddress == b.tszFormattedAddress && a.tszProvince == b.tszProvince && a.tszCity == b.tszCity
        && a.tszDistrict == b.tszDistrict && a.tszStreet == b.tszStreet;
}

SAddressInfo filled()
{
    SAddressInfo info;
    info.tszFormattedAddress = info.tszProvince = info.tszCity = info.tszDistrict = info.tszStreet =
        QStringLiteral("left over");
    return info;
}

class ReverseGeocoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpTestServer::bypassProxyForLoopback();
        ASSERT_TRUE(server.isListening());
        configure(QStringLiteral("0123456789abcdefABCDEF0123456789"));
    }

    void configure(const QString& key, int totalTimeoutMs = 3000)
    {
        SGeocoderConfig config;
        config.baseUrl = server.baseUrl();
        config.accessKey = key;
        config.totalTimeoutMs = totalTimeoutMs;
        client.SetConfig(config);
    }

    HttpTestServer server;
    CBaiduApiConvertWrapper client;
};

} // namespace

TEST_F(ReverseGeocoderTest, NormalReplyFillsEveryAddressField)
{
    server.setReply(HttpTestServer::response(200, kBeijingReply, "OK"));
    SAddressInfo info = filled();
    ASSERT_TRUE(client.ReverseGeocode(kBeijing, &info));

    EXPECT_EQ(info.tszFormattedAddress, QStringLiteral(u"北京市海淀区中关村大街27号1101-08室"));
    EXPECT_EQ(info.tszProvince, QStringLiteral(u"北京市"));
    EXPECT_EQ(info.tszCity, QStringLiteral(u"北京市"));
    EXPECT_EQ(info.tszDistrict, QStringLiteral(u"海淀区"));
    EXPECT_EQ(info.tszStreet, QStringLiteral(u"中关村大街"));

    const QList<QByteArray> heads = server.requests();
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(server.requestLines().at(0).toStdString(),
              "GET /geocoder/v2/?ak=0123456789abcdefABCDEF0123456789&coordtype=wgs84ll&callback=renderReverse"
              "&location=39.983424,116.322987&output=json&poTis=0 HTTP/1.1");
    EXPECT_TRUE(heads.at(0).contains("\r\nUser-Agent: HttpClient\r\n")) << heads.at(0).toStdString();
}

TEST_F(ReverseGeocoderTest, SendsLatitudeThenLongitudeInDegrees)
{
    const struct {
        SGeoPoint point;
        const char* location;
    } cases[] = {
        {{116322987, 39983424}, "location=39.983424,116.322987&"},
        {{-43172000, -22906000}, "location=-22.906000,-43.172000&"},
        {{1, -1}, "location=-0.000001,0.000001&"},
        {{-180000000, 90000000}, "location=90.000000,-180.000000&"},
    };
    server.setReply(HttpTestServer::response(200, kBeijingReply));
    for (const auto& c : cases) {
        server.clearRecords();
        SAddressInfo info;
        EXPECT_TRUE(client.ReverseGeocode(c.point, &info));
        ASSERT_EQ(server.requestLines().size(), 1);
        EXPECT_TRUE(server.requestLines().at(0).contains(c.location)) << server.requestLines().at(0).toStdString();
    }
}

TEST_F(ReverseGeocoderTest, WithoutResultRecordTheRequestIsSentButFails)
{
    server.setReply(HttpTestServer::response(200, kBeijingReply));
    EXPECT_FALSE(client.ReverseGeocode(kBeijing, nullptr));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ReverseGeocoderTest, ReplyPiecesFollowTheKeyRules)
{
    const QString longAddress(300, u'A');
    const QString longStreet(100, u'S');
    const struct {
        const char* name;
        QByteArray body;
        bool found;
        SAddressInfo expected;
    } cases[] = {
        {"three-character formatted address alone is dropped",
         wrapped(R"({"status":0,"result":{"formatted_address":"ABC","business":""}})"), false, {}},
        {"three-character formatted address, other fields still count",
         wrapped(R"({"result":{"formatted_address":"ABC","addressComponent":{"city":"Bonn"}}})"), true,
         {{}, {}, QStringLiteral("Bonn"), {}, {}}},
        {"empty street takes the comma after it, which is too short, and ends the parse",
         wrapped(R"({"addressComponent":{"district":"Mitte","street":"","street_number":"12","province":"Berlin"}})"),
         true, {{}, {}, {}, QStringLiteral("Mitte"), {}}},
        {"street under four characters is ignored",
         wrapped(R"({"addressComponent":{"city":"Bonn","street":"Rd1"}})"), true,
         {{}, {}, QStringLiteral("Bonn"), {}, {}}},
        {"first key containing street ends the parse",
         wrapped(R"({"addressComponent":{"street_number":"27 Main","street":"Main Street","city":"Bonn"}})"), true,
         {{}, {}, {}, {}, QStringLiteral("27 Main")}},
        {"an empty city value lets the next piece stand in",
         wrapped(R"({"addressComponent":{"city":"","district":"Mitte"}})"), true,
         {{}, {}, QStringLiteral(","), QStringLiteral("Mitte"), {}}},
        {"service error without address keys", wrapped(R"({"status":200,"message":"APP not exist, AK check error"})"),
         false, {}},
        {"values longer than their field are cut",
         wrapped(R"({"formatted_address":")" + longAddress.toUtf8() + R"(","addressComponent":{"street":")"
                 + longStreet.toUtf8() + R"("}})"),
         true, {longAddress.left(255), {}, {}, {}, longStreet.left(63)}},
    };
    for (const auto& c : cases) {
        server.setReply(HttpTestServer::response(200, c.body));
        SAddressInfo info = filled();
        EXPECT_EQ(client.ReverseGeocode(kBeijing, &info), c.found) << c.name;
        EXPECT_TRUE(sameFields(info, c.expected)) << c.name << ": " << show(info);
    }
}

TEST_F(ReverseGeocoderTest, StatusOtherThan200FailsAndRedirectsAreNotFollowed)
{
    const QByteArray redirectTo = "Location: " + server.baseUrl().toUtf8() + "/elsewhere\r\n";
    const struct {
        int status;
        QByteArray extraHeaders;
    } cases[] = {{404, {}}, {500, {}}, {503, {}}, {302, redirectTo}, {201, {}}};
    for (const auto& c : cases) {
        server.clearRecords();
        // The body is a good reply: only the status may reject it.
        server.setReply(HttpTestServer::response(c.status, kBeijingReply, "Status", c.extraHeaders));
        SAddressInfo info = filled();
        EXPECT_FALSE(client.ReverseGeocode(kBeijing, &info)) << c.status;
        EXPECT_TRUE(info.IsEmpty()) << c.status << ": " << show(info);
        EXPECT_EQ(server.requests().size(), 1) << c.status;
    }
}

TEST_F(ReverseGeocoderTest, SilentServerTimesOut)
{
    configure(QStringLiteral("key"), 1000);
    server.setSilent();
    SAddressInfo info = filled();
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(client.ReverseGeocode(kBeijing, &info));
    // Bounded by the configured total time-out; the server would hold on for 30 s.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ReverseGeocoderTest, FieldsBeyondTheFirst2047BytesAreNotFound)
{
    const QByteArray head = R"(renderReverse&&renderReverse({"result":{"addressComponent":{"city":"Bonn",)";
    // The district's closing quote is the last byte kept; the province's key comes after it.
    QByteArray body = head + R"("padding":")";
    const QByteArray tail = R"(","district":"Mitte)";
    body += QByteArray(2047 - body.size() - tail.size() - 1, 'x') + tail + "\"";
    ASSERT_EQ(body.size(), 2047);
    body += R"(,"province":"Nordrhein-Westfalen","street":"Main Street"}}})" + QByteArray(4000, ' ') + ")";

    server.setReply(HttpTestServer::response(200, body));
    SAddressInfo info;
    EXPECT_TRUE(client.ReverseGeocode(kBeijing, &info));
    EXPECT_EQ(info.tszCity, QStringLiteral("Bonn"));
    EXPECT_EQ(info.tszDistrict, QStringLiteral("Mitte"));
    EXPECT_TRUE(info.tszProvince.isEmpty());
    EXPECT_TRUE(info.tszStreet.isEmpty());

    // Everything after the cut: nothing found.
    server.setReply(HttpTestServer::response(200, QByteArray(2100, ' ') + kBeijingReply));
    EXPECT_FALSE(client.ReverseGeocode(kBeijing, &info));
    EXPECT_TRUE(info.IsEmpty()) << show(info);
}

TEST_F(ReverseGeocoderTest, WithoutAccessKeyNothingIsSent)
{
    configure(QString());
    server.setReply(HttpTestServer::response(200, kBeijingReply));
    SAddressInfo info = filled();
    EXPECT_FALSE(client.ReverseGeocode(kBeijing, &info));
    EXPECT_TRUE(info.IsEmpty());
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(ReverseGeocoderTest, ServiceAddressWithoutHttpSchemeSendsNothing)
{
    SGeocoderConfig config = client.Config();
    for (const QString& base : {QStringLiteral("127.0.0.1:%1").arg(server.port()),
                                QStringLiteral("ftp://127.0.0.1:%1").arg(server.port())}) {
        config.baseUrl = base;
        client.SetConfig(config);
        EXPECT_FALSE(client.ReverseGeocode(kBeijing, nullptr)) << base.toStdString();
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

namespace {

QMutex g_logMutex;
QStringList g_log;

void captureMessage(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker lock(&g_logMutex);
    g_log.append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + text);
}

} // namespace

TEST_F(ReverseGeocoderTest, AccessKeyIsUrlEncodedAndNeverLogged)
{
    const QString key = QStringLiteral(u"Ab1 &x=y+/%é#");
    const QByteArray encoded = "Ab1%20%26x%3Dy%2B%2F%25%C3%A9%23";
    configure(key, 1000);

    g_log.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("wendax.geocoder.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    server.setReply(HttpTestServer::response(200, kBeijingReply));
    SAddressInfo info;
    const bool found = client.ReverseGeocode(kBeijing, &info);
    const QList<QByteArray> lines = server.requestLines();
    server.setReply(HttpTestServer::response(500, "failed"));
    client.ReverseGeocode(kBeijing, &info);
    server.setSilent();
    client.ReverseGeocode(kBeijing, &info);

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_TRUE(found);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.at(0).startsWith("GET /geocoder/v2/?ak=" + encoded + "&coordtype=wgs84ll&"))
        << lines.at(0).toStdString();

    QMutexLocker lock(&g_logMutex);
    ASSERT_FALSE(g_log.isEmpty()) << "the geocoder logged nothing, so the check below proves nothing";
    for (const QString& message : std::as_const(g_log)) {
        EXPECT_FALSE(message.contains(key)) << message.toStdString();
        EXPECT_FALSE(message.contains(QString::fromLatin1(encoded))) << message.toStdString();
        EXPECT_FALSE(message.contains(u"Ab1")) << message.toStdString();
    }
}

TEST(ReverseGeocoder, ClosedPortFails)
{
    HttpTestServer::bypassProxyForLoopback();
    const quint16 port = HttpTestServer::unusedPort();
    ASSERT_NE(port, 0);
    CBaiduApiConvertWrapper client;
    SGeocoderConfig config;
    config.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    config.accessKey = QStringLiteral("key");
    client.SetConfig(config);
    SAddressInfo info = filled();
    EXPECT_FALSE(client.ReverseGeocode(kBeijing, &info));
    EXPECT_TRUE(info.IsEmpty());
}

TEST(ReverseGeocoder, ProcessWideClientDefaultsToHttpsWithoutKey)
{
    CBaiduApiConvertWrapper& client = CBaiduApiConvertWrapper::Instance();
    EXPECT_EQ(&client, &CBaiduApiConvertWrapper::Instance());
    // The key travels in the query: by default it only ever goes over TLS.
    const SGeocoderConfig config;
    EXPECT_TRUE(config.baseUrl.startsWith(u"https://")) << config.baseUrl.toStdString();
    EXPECT_TRUE(config.accessKey.isEmpty());
}

TEST(AddressText, PicksFormattedAddressElseTwoSmallestAreasWiderFirst)
{
    const QString F = QStringLiteral("Formatted"), S = QStringLiteral("Street"), D = QStringLiteral("District"),
                  C = QStringLiteral("City"), P = QStringLiteral("Province");
    const struct {
        SAddressInfo info; // formatted, province, city, district, street
        QString text;
    } cases[] = {
        {{F, P, C, D, S}, F},
        {{F, {}, {}, {}, {}}, F},
        {{{}, P, C, D, S}, D + S},
        {{{}, P, C, {}, S}, C + S},
        {{{}, P, {}, {}, S}, P + S},
        {{{}, P, C, D, {}}, C + D},
        {{{}, P, C, {}, {}}, P + C},
        {{{}, {}, {}, D, {}}, D},
        {{{}, P, {}, {}, {}}, P},
        {{{}, {}, {}, {}, {}}, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressText(c.info), c.text) << show(c.info);
}
