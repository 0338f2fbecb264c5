#pragma once
// Client of the geocoding web service: asks for the street address of one
// position and picks the address fields out of the reply (the scanner's
// address worker titles each drive after its start and end with it), and
// asks for the position of a typed address (the library's place search).

#include "core/telemetry/geo_distance.h" // SGeoPoint

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace wendax {

Q_DECLARE_LOGGING_CATEGORY(lcGeocoder)

// Address fields of one reply. Capacities count the terminator of the
// original fixed fields: a longer value is cut to capacity - 1 characters.
struct SAddressInfo {
    static constexpr std::size_t kFormattedAddressCapacity = 256;
    static constexpr std::size_t kFieldCapacity = 64;

    QString tszFormattedAddress; // "formatted_address"
    QString tszProvince; // "province"
    QString tszCity; // "city"
    QString tszDistrict; // "district"
    QString tszStreet; // "street"

    void Clear();
    bool IsEmpty() const;
};

// Where the service lives and the installation's access key. There is no
// built-in key: without one nothing is sent.
struct SGeocoderConfig {
    // Scheme and host (optionally port). https by default because the key
    // travels in the query string.
    QString baseUrl = QStringLiteral("https://api.map.baidu.com");
    QString accessKey;
    // Upper bound for a whole request, so a server that accepts and then
    // stays silent cannot hold the address worker for ever.
    int totalTimeoutMs = 5000;
};

// The title text of one lookup: the formatted address when there is one,
// otherwise the first two non-empty of street, district, city and province,
// the second written first ("district" + "street"), or the only one.
QString AddressText(const SAddressInfo& info);

// The answer to a lookup of a typed address.
struct SGeocodeAnswer {
    enum class EOutcome {
        Found, // lat and lon hold the position
        NoKey, // no access key configured: nothing was sent
        NoAnswer, // network failure, time-out, HTTP error or a reply that does not read
        ServiceError, // the service answered with a status other than 0 (serviceStatus, message)
        NotFound, // the service answered, without a position
    };
    EOutcome outcome = EOutcome::NoAnswer;
    double lat = 0; // degrees, north positive
    double lon = 0; // degrees, east positive
    int serviceStatus = 0;
    QString message; // the service's own words for a status other than 0
};

class CBaiduApiConvertWrapper {
public:
    static constexpr int kConnectTimeoutMs = 500;
    // Bytes of a reply that are kept; the rest is read and thrown away.
    static constexpr std::size_t kReplyCapacity = 2047;

    CBaiduApiConvertWrapper();
    ~CBaiduApiConvertWrapper() = default;
    CBaiduApiConvertWrapper(const CBaiduApiConvertWrapper&) = delete;
    CBaiduApiConvertWrapper& operator=(const CBaiduApiConvertWrapper&) = delete;

    // The process-wide client, created on first use.
    static CBaiduApiConvertWrapper& Instance();

    void SetConfig(const SGeocoderConfig& config);
    SGeocoderConfig Config() const;

    // Asks the service for the address at point (millionths of a degree), synchronously on the calling
    // thread. info (may be null) is cleared first. True when at least one
    // address field was filled; false without an access key (nothing is
    // sent), on a network failure or time-out, or for a status other than 200.
    // When `abandon` is given and becomes true, the request is given up
    // within about 100 ms and the answer is false.
    bool ReverseGeocode(const SGeoPoint& point, SAddressInfo* info, const std::atomic<bool>* abandon = nullptr);

    // Asks the service where `address` is, synchronously on the calling
    // thread; `abandon` as for ReverseGeocode (the answer is then NoAnswer).
    SGeocodeAnswer ForwardGeocode(const QString& address, const std::atomic<bool>* abandon = nullptr);

    // Reads a reply of the forward lookup:
    //   {"status":0,"result":{"location":{"lng":116.3,"lat":39.9},...}}
    static SGeocodeAnswer ParseForwardReply(const QByteArray& reply);

    // Picks the address fields out of a reply text (JSON wrapped in the
    // callback name, read as quote-separated pieces, not as JSON). Returns
    // whether a field was filled. Fields that are not found are left as they are.
    static bool ParseReply(const QString& reply, SAddressInfo& info);

private:
    struct SBaiduCoordTokenValue;
    enum class EFetch { Ok, NoKey, Failed };

    // GETs servicePath + "?ak=<key>&" + query from the configured service
    // into reply (its first kReplyCapacity bytes). query is sent as it
    // stands: values in it are percent-encoded by the caller. Ok only for an
    // HTTP 200; without a key nothing is sent.
    EFetch Fetch(const QString& servicePath, const QByteArray& query, QByteArray& reply, const std::atomic<bool>* abandon);

    bool m_ready = false; // false when the HTTP library could not start
    mutable QMutex m_mutex;
    SGeocoderConfig m_config;
};

} // namespace wendax
