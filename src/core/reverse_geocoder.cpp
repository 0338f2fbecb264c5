#include "core/reverse_geocoder.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <array>
#include <cmath>
#include <memory>

namespace wendax {

Q_LOGGING_CATEGORY(lcGeocoder, "wendax.geocoder", QtWarningMsg)

namespace {

// libcurl's global state is set up once and never torn down: other code in
// the process (or a later client) may still use it, and some TLS back-ends
// cannot be started again after a clean-up.
bool StartCurl()
{
    static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return started;
}

struct SCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
using CurlPtr = std::unique_ptr<CURL, SCurlDeleter>;

// Keeps the first kReplyCapacity bytes and swallows the rest, so the whole
// reply is still read and the connection ends cleanly.
size_t KeepReplyHead(char* data, size_t size, size_t count, void* user)
{
    auto* reply = static_cast<QByteArray*>(user);
    const size_t length = size * count;
    const size_t room = CBaiduApiConvertWrapper::kReplyCapacity - static_cast<size_t>(reply->size());
    reply->append(data, static_cast<qsizetype>(length < room ? length : room));
    return length;
}

// Cuts text to the characters a fixed field of `capacity` (terminator
// included) can hold, without leaving half of a surrogate pair behind.
QString CutToField(const QString& text, std::size_t capacity)
{
    qsizetype keep = static_cast<qsizetype>(capacity) - 1;
    if (text.size() <= keep)
        return text;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep);
}

struct SMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// Runs the transfer of `h`, looking at `abandon` at least every 100 ms while
// it waits on the network, so an owner that no longer wants the answer is
// not kept waiting for the server.
CURLcode Perform(CURL* h, const std::atomic<bool>* abandon)
{
    if (!abandon)
        return curl_easy_perform(h);
    const std::unique_ptr<CURLM, SMultiDeleter> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), h) != CURLM_OK)
        return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (int running = 1; running > 0;) {
        if (abandon->load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            result = CURLE_RECV_ERROR;
            while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == h)
                    result = msg->data.result;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi.get(), h);
    return result;
}

bool HasHttpScheme(const QString& url)
{
    return url.startsWith(u"https://", Qt::CaseInsensitive) || url.startsWith(u"http://", Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------- address fields

void SAddressInfo::Clear()
{
    tszFormattedAddress.clear();
    tszProvince.clear();
    tszCity.clear();
    tszDistrict.clear();
    tszStreet.clear();
}

bool SAddressInfo::IsEmpty() const
{
    return tszFormattedAddress.isEmpty() && tszProvince.isEmpty() && tszCity.isEmpty() && tszDistrict.isEmpty()
        && tszStreet.isEmpty();
}

QString AddressText(const SAddressInfo& info)
{
    if (!info.tszFormattedAddress.isEmpty())
        return info.tszFormattedAddress;
    QString first;
    for (const QString* part : {&info.tszStreet, &info.tszDistrict, &info.tszCity, &info.tszProvince}) {
        if (part->isEmpty())
            continue;
        if (first.isEmpty())
            first = *part;
        else
            return *part + first; // the wider area leads: district then street
    }
    return first;
}

// ---------------------------------------------------------------- reply parsing

// One key the parser looks for, in the order the keys are tried on a piece.
struct CBaiduApiConvertWrapper::SBaiduCoordTokenValue {
    const char16_t* key;
    QString SAddressInfo::*field;
    std::size_t capacity;
    qsizetype minLength; // shorter values are ignored
    bool last; // the parse ends after this key's value
};

// A reply looks like this (cut short here):
//   renderReverse&&renderReverse({"status":0,"result":{"location":{"lng":116.32,
//   "lat":39.98},"formatted_address":"...","business":"...","addressComponent":
//   {"city":"...","district":"...","province":"...","street":"...",
//   "street_number":"..."},"cityCode":131}})
// Split at the quotes (empty pieces dropped), a key is followed by its ":"
// piece and then by its value piece. Keys match as substrings, so the first
// key that merely contains "city" or "street" counts as that key, and an empty
// value lets the piece after it (such as ",") stand in as the value.
bool CBaiduApiConvertWrapper::ParseReply(const QString& reply, SAddressInfo& info)
{
    static const std::array<SBaiduCoordTokenValue, 5> keys = {{
        {u"formatted_address", &SAddressInfo::tszFormattedAddress, SAddressInfo::kFormattedAddressCapacity, 4, false},
        {u"city", &SAddressInfo::tszCity, SAddressInfo::kFieldCapacity, 1, false},
        {u"district", &SAddressInfo::tszDistrict, SAddressInfo::kFieldCapacity, 1, false},
        {u"province", &SAddressInfo::tszProvince, SAddressInfo::kFieldCapacity, 1, false},
        {u"street", &SAddressInfo::tszStreet, SAddressInfo::kFieldCapacity, 4, true},
    }};

    const QStringList pieces = reply.split(u'"', Qt::SkipEmptyParts);
    const qsizetype count = pieces.size();
    const SBaiduCoordTokenValue* current = nullptr; // key named by the previous piece
    bool filled = false;
    for (qsizetype i = 0; i < count;) {
        if (current) {
            i += 2; // over the ":" piece to the value
            if (i >= count)
                break;
            const QString& value = pieces.at(i);
            if (value.size() >= current->minLength) {
                info.*(current->field) = CutToField(value, current->capacity);
                filled = true;
            }
            if (current->last)
                break;
        }
        if (++i >= count)
            break;
        current = nullptr;
        for (const SBaiduCoordTokenValue& key : keys) {
            if (pieces.at(i).contains(QStringView(key.key))) {
                current = &key;
                break;
            }
        }
    }
    return filled;
}

// ---------------------------------------------------------------- the client

CBaiduApiConvertWrapper::CBaiduApiConvertWrapper()
    : m_ready(StartCurl())
{
    if (!m_ready)
        qCWarning(lcGeocoder) << "HTTP library did not start; address lookups are off";
}

CBaiduApiConvertWrapper& CBaiduApiConvertWrapper::Instance()
{
    // Never destroyed: a detached address worker may still be in a request
    // while the process exits.
    static auto* instance = new CBaiduApiConvertWrapper;
    return *instance;
}

void CBaiduApiConvertWrapper::SetConfig(const SGeocoderConfig& config)
{
    QMutexLocker lock(&m_mutex);
    m_config = config;
}

SGeocoderConfig CBaiduApiConvertWrapper::Config() const
{
    QMutexLocker lock(&m_mutex);
    return m_config;
}

CBaiduApiConvertWrapper::EFetch CBaiduApiConvertWrapper::Fetch(const QString& servicePath, const QByteArray& query,
                                                               QByteArray& reply, const std::atomic<bool>* abandon)
{
    if (!m_ready)
        return EFetch::Failed;
    const SGeocoderConfig config = Config();
    if (config.accessKey.isEmpty()) {
        qCDebug(lcGeocoder) << "no access key configured: no lookup";
        return EFetch::NoKey;
    }
    QString base = config.baseUrl.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    // Without a scheme libcurl would guess plain http and send the key in the clear.
    if (!HasHttpScheme(base)) {
        qCWarning(lcGeocoder) << "service address" << base << "is not an http(s) URL: no lookup";
        return EFetch::Failed;
    }

    const QByteArray encodedKey = QUrl::toPercentEncoding(config.accessKey);
    const QByteArray path = (base + servicePath).toUtf8();
    const QByteArray url = path + "?ak=" + encodedKey + '&' + query;
    // The key is a secret of the installation: logs only ever see this form.
    const QString shownUrl = QString::fromUtf8(path + "?ak=***&" + query);

    CurlPtr curl(curl_easy_init());
    if (!curl) {
        qCWarning(lcGeocoder) << "no HTTP handle for" << shownUrl;
        return EFetch::Failed;
    }
    reply.clear();
    reply.reserve(static_cast<qsizetype>(kReplyCapacity) + 1);
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, "HttpClient");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeoutMs));
    if (config.totalTimeoutMs > 0)
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(config.totalTimeoutMs));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &KeepReplyHead);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    qCDebug(lcGeocoder) << "GET" << shownUrl;
    const CURLcode result = Perform(h, abandon);
    if (result != CURLE_OK) {
        QString why = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result));
        why.replace(config.accessKey, QStringLiteral("***"));
        why.replace(QString::fromLatin1(encodedKey), QStringLiteral("***"));
        qCDebug(lcGeocoder) << "lookup failed:" << why;
        return EFetch::Failed;
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        qCDebug(lcGeocoder) << "lookup answered with status" << status;
        return EFetch::Failed;
    }
    qCDebug(lcGeocoder) << "lookup read" << reply.size() << "bytes";
    return EFetch::Ok;
}

bool CBaiduApiConvertWrapper::ReverseGeocode(const SGeoPoint& point, SAddressInfo* info, const std::atomic<bool>* abandon)
{
    if (info)
        info->Clear();
    // The service wants latitude first; no datum conversion, the fixes are WGS 84.
    const double lat = point.nLat / 1000000.0;
    const double lon = point.nLon / 1000000.0;
    const QByteArray query = QString::asprintf("coordtype=wgs84ll&callback=renderReverse&location=%f,%f&output=json&poTis=0", lat, lon)
                                 .toLatin1();
    QByteArray reply;
    if (Fetch(QStringLiteral("/geocoder/v2/"), query, reply, abandon) != EFetch::Ok || !info)
        return false;
    const bool filled = ParseReply(QString::fromUtf8(reply), *info);
    qCDebug(lcGeocoder) << "address found:" << filled;
    return filled;
}

SGeocodeAnswer CBaiduApiConvertWrapper::ForwardGeocode(const QString& address, const std::atomic<bool>* abandon)
{
    // The address is one query value: every byte that could end it or start
    // another part of the URL ('&', '#', '?', '=', spaces...) is encoded.
    const QByteArray query = "address=" + QUrl::toPercentEncoding(address.trimmed()) + "&output=json";
    QByteArray reply;
    const EFetch fetched = Fetch(QStringLiteral("/geocoding/v3/"), query, reply, abandon);
    if (fetched == EFetch::Ok)
        return ParseForwardReply(reply);
    SGeocodeAnswer answer;
    if (fetched == EFetch::NoKey)
        answer.outcome = SGeocodeAnswer::EOutcome::NoKey;
    return answer;
}

SGeocodeAnswer CBaiduApiConvertWrapper::ParseForwardReply(const QByteArray& reply)
{
    using EOutcome = SGeocodeAnswer::EOutcome;
    SGeocodeAnswer answer;
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    const QJsonValue status = document.object().value(u"status");
    if (!document.isObject() || !status.isDouble()) {
        qCDebug(lcGeocoder) << "forward lookup reply does not read:" << reply.left(200);
        return answer;
    }
    if (status.toInt() != 0) {
        answer.outcome = EOutcome::ServiceError;
        answer.serviceStatus = status.toInt();
        answer.message = document.object().value(u"message").toString();
        return answer;
    }
    const QJsonValue location = document.object().value(u"result").toObject().value(u"location");
    const QJsonValue lat = location.toObject().value(u"lat"), lon = location.toObject().value(u"lng");
    if (!location.isObject() || !lat.isDouble() || !lon.isDouble() || std::abs(lat.toDouble()) > 90
        || std::abs(lon.toDouble()) > 180) {
        answer.outcome = EOutcome::NotFound;
        return answer;
    }
    answer.outcome = EOutcome::Found;
    answer.lat = lat.toDouble();
    answer.lon = lon.toDouble();
    return answer;
}

} // namespace wendax
