// The lookup of a typed address's position, against a real HTTP server on
// 127.0.0.1 standing in for the service.
#include "core/reverse_geocoder.h"

#include "http_test_server.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace wendax;
using wendax::test::HttpTestServer;
using EOutcome = SGeocodeAnswer::EOutcome;

namespace {

// Each test sets a raw HTTP reply in the local server, calls ForwardGeocode through the client
// that SetUp pointed at it, then checks the answer, the recorded request, or both. A test that
// needs another key calls configure again before its lookup. This reply is shared: whole under
// HTTP 200 it gives a position, but cut short or sent with HTTP 500 it must not.
const QByteArray kFoundReply = R"({"status":0,"result":{"location":{"lng":116.30815063007148,"lat":40.056890127931279},)"
                               R"("precise":1,"confidence":80,"comprehension":100,"level":"门址"}})";

class ForwardGeocoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpTestServer::bypassProxyForLoopback();
        ASSERT_TRUE(server.isListening());
        // The key holds +, / and =, so the requests show whether the client escapes it.
        configure(QStringLiteral("k3y+/="));
    }

    void configure(const QString& key)
    {
        SGeocoderConfig config;
        // Even with this trailing slash the request must start with a single one, as in "GET
        // /geocoding/v3/".
        config.baseUrl = server.baseUrl() + u'/';
        config.accessKey = key;
        config.totalTimeoutMs = 3000;
        client.SetConfig(config);
    }

    // The query the server received, its values decoded.
    QUrlQuery receivedQuery() const
    {
        const QList<QByteArray> lines = server.requestLines();
        // With no request, or more than one, the result is an empty query, which fails the
        // caller's comparison of keys.
        if (lines.size() != 1)
            return {};
        // "GET target HTTP/1.1" splits into three words, and word 1 is the target. A space left
        // unescaped in the address would cut the query short here.
        const QList<QByteArray> words = lines.at(0).split(' ');
        const QByteArray target = words.value(1);
        return QUrlQuery(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
    }

    // Declared before the client, so it is destroyed after it.
    HttpTestServer server;
    CBaiduApiConvertWrapper client;
};

} // namespace

TEST_F(ForwardGeocoderTest, FoundAddressGivesItsPosition)
{
    server.setReply(HttpTestServer::response(200, kFoundReply));
    const SGeocodeAnswer answer = client.ForwardGeocode(QStringLiteral(u"北京市海淀区上地十街10号"));
    ASSERT_EQ(answer.outcome, EOutcome::Found);
    // The tolerance is four units in the last place, so a coordinate that passed through a float
    // would fail.
    EXPECT_DOUBLE_EQ(answer.lat, 40.056890127931279);
    EXPECT_DOUBLE_EQ(answer.lon, 116.30815063007148);
    ASSERT_EQ(server.requestLines().size(), 1);
    // Compared undecoded, because decoding would hide whether a character was escaped. The address
    // goes out as UTF-8, so 北 becomes %E5%8C%97 while the digits 10 stay plain.
    EXPECT_EQ(server.requestLines().at(0).toStdString(),
              "GET /geocoding/v3/?ak=k3y%2B%2F%3D&address=%E5%8C%97%E4%BA%AC%E5%B8%82%E6%B5%B7%E6%B7%80%E5%8C%BA"
              "%E4%B8%8A%E5%9C%B0%E5%8D%81%E8%A1%9710%E5%8F%B7&output=json HTTP/1.1");
}

TEST_F(ForwardGeocoderTest, AddressArrivesIntactAsOneParameter)
{
    server.setReply(HttpTestServer::response(200, kFoundReply));
    // Sent raw, & would start another parameter, # would end the query and % would begin an
    // escape.
    const QString address = QStringLiteral(u"Main St 5 & 7?output=xml#top, 100% 上海市 a+b=c");
    EXPECT_EQ(client.ForwardGeocode(address).outcome, EOutcome::Found);
    const QUrlQuery query = receivedQuery();
    QStringList keys;
    for (const auto& item : query.queryItems())
        keys << item.first;
    EXPECT_EQ(keys, (QStringList{QStringLiteral("ak"), QStringLiteral("address"), QStringLiteral("output")}));
    // The default decoding can leave some escapes, such as %25, in place, and a correct request
    // would then not match.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("address"), QUrl::FullyDecoded), address);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("output")), QStringLiteral("json"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ak"), QUrl::FullyDecoded), QStringLiteral("k3y+/="));
}

TEST_F(ForwardGeocoderTest, ServiceStatusComesBackWithItsMessage)
{
    // The HTTP status is 200 and only the body reports the failure, so the outcome must be
    // ServiceError, not NoAnswer.
    server.setReply(HttpTestServer::response(200, QStringLiteral(u"{\"status\":302,\"message\":\"天配额超限，限制访问\"}").toUtf8()));
    const SGeocodeAnswer answer = client.ForwardGeocode(QStringLiteral("Somewhere"));
    EXPECT_EQ(answer.outcome, EOutcome::ServiceError);
    EXPECT_EQ(answer.serviceStatus, 302);
    EXPECT_EQ(answer.message, QStringLiteral(u"天配额超限，限制访问"));
}

TEST_F(ForwardGeocoderTest, RepliesWithoutAPositionAreNotFoundOrNoAnswer)
{
    // NoAnswer is for replies without HTTP success or a numeric status in valid JSON; NotFound is
    // for status 0 without a usable location. The 40 bytes of "cut short" end right after "lng":,
    // so status 0 is readable there but the JSON is not valid.
    const struct {
        const char* name;
        QByteArray raw;
        EOutcome outcome;
    } cases[] = {
        {"not JSON", HttpTestServer::response(200, "renderOption&&renderOption({\"status\":0})"), EOutcome::NoAnswer},
        {"cut short", HttpTestServer::response(200, kFoundReply.left(40)), EOutcome::NoAnswer},
        {"no status", HttpTestServer::response(200, R"({"result":{"location":{"lng":1,"lat":2}}})"), EOutcome::NoAnswer},
        {"status as text", HttpTestServer::response(200, R"({"status":"0","result":{"location":{"lng":1,"lat":2}}})"),
         EOutcome::NoAnswer},
        {"HTTP error", HttpTestServer::response(500, kFoundReply, "Internal Server Error"), EOutcome::NoAnswer},
        {"no result", HttpTestServer::response(200, R"({"status":0})"), EOutcome::NotFound},
        {"latitude as text", HttpTestServer::response(200, R"({"status":0,"result":{"location":{"lng":1,"lat":"2"}}})"),
         EOutcome::NotFound},
        {"latitude off the globe", HttpTestServer::response(200, R"({"status":0,"result":{"location":{"lng":1,"lat":91}}})"),
         EOutcome::NotFound},
    };
    for (const auto& c : cases) {
        server.setReply(c.raw);
        EXPECT_EQ(client.ForwardGeocode(QStringLiteral("Somewhere")).outcome, c.outcome) << c.name;
    }
}

TEST_F(ForwardGeocoderTest, WithoutAccessKeyNothingIsSent)
{
    configure(QString());
    // A usable reply is ready, so a lookup that went out regardless would give Found.
    server.setReply(HttpTestServer::response(200, kFoundReply));
    EXPECT_EQ(client.ForwardGeocode(QStringLiteral("Somewhere")).outcome, EOutcome::NoKey);
    EXPECT_TRUE(server.requests().isEmpty());
}
