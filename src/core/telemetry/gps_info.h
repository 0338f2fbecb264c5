#pragma once
// Telemetry of one recording: one GPS fix per second of video and the
// G-sensor samples, read from an NMEA side file or from the telemetry blocks
// inside a MOV/MP4 container. Record i belongs to second i of the recording.

#include "core/telemetry/nmea_sentence.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QIODevice;

namespace wendax {

// Calendar time as the camera wrote it, in the field order of a SYSTEMTIME.
// No time-zone conversion is applied anywhere.
struct SSystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0; // never filled
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0; // never filled
};

// A coordinate strictly between -0.0001 and 0.0001 (in whatever unit it is
// kept: millionths of a degree in fixes and tracks) means "no position".
inline bool IsNoPosition(double v) { return v > -0.0001 && v < 0.0001; }

// One GPS fix. Coordinates are signed millionths of a degree (north and east
// positive) and 0 when the fix is not valid.
struct S_GPSINFO {
    SSystemTime stTime;
    char cStatus = 0; // 'A' valid
    double dbLatitude = 0;
    double dbLongitude = 0;
    double dbLatDeg = 0, dbLatMin = 0, dbLatSec = 0; // unsigned, split from ddmm.mmmm
    double dbLonDeg = 0, dbLonMin = 0, dbLonSec = 0; // unsigned, split from dddmm.mmmm
    char cNS = 0;
    char cEW = 0;
    double dbSpeed = 0; // km/h
    std::int32_t nAngle = 0; // course in whole degrees
};

// One acceleration sample in thousandths of g.
struct S_GSENSOR {
    double dbX = 0;
    double dbY = 0;
    double dbZ = 0;
};

// Size of the part of a container telemetry block that is read (its bytes 16 to 103).
inline constexpr std::size_t kMovBlockPayloadSize = 88;

// The reader that filled a container.
enum class ETelemetrySource {
    None,
    Nmea, // RMC and G-sensor sentences of a side file
    Container, // blocks after the sound chunks of a MOV/MP4
    Novatek, // GPS blocks found through the `gps ` index or in `free` atoms
    Gpmf, // a GPMF metadata track
};
// "nmea", "container", "novatek", "gpmf"; empty for None.
const char* TelemetrySourceName(ETelemetrySource source);

class CGPSInfo {
public:
    // Side files are read in pieces of this size; the reader holds no more of
    // the file than one piece and the line being read (a 1 GB file costs what
    // a small one does, besides its records).
    static constexpr std::size_t kNmeaReadSize = 64 * 1024;

    void Clear();

    // Reads an NMEA text file (RMC of any talker and $GSENSOR), piece by
    // piece. False for an empty path, a file that cannot be opened or read,
    // or an empty file; true otherwise, also when no sentence was found.
    bool LoadNmeaFile(const QString& path);
    // The same from a device open for reading, up to its end or its first
    // zero byte; never asks it for more than kNmeaReadSize bytes at a time.
    // False when nothing could be read or a read failed (what was read
    // before the failure is kept).
    bool LoadNmeaDevice(QIODevice& device);
    // The same reading rules over text already in memory (up to its first
    // zero byte).
    void LoadNmeaText(std::string_view text);
    // Reads the telemetry inside a MOV/MP4 container: the blocks after the
    // sound chunks when the marker is set and there are any; else a GPMF
    // track, else GPS blocks found through the `gps ` index or in top-level
    // `free` atoms, else what the sound-chunk walk found. False only when the
    // file cannot be opened.
    bool LoadMovFile(const QString& path);

    // Tokenizes one line (without its line end) and adds what it describes.
    // RMC sentences of several talkers for one second make one record (see
    // AddRMC). A wrong checksum is noted here and acted on when a load ends
    // (the loads above), as the verdict needs the whole file.
    bool ParseSentence(const char* line, std::size_t length);
    // Adds one container block payload: a G-sensor sample, then a GPS fix.
    void AddMovRecord(const unsigned char (&payload)[kMovBlockPayloadSize]);
    // Adds records a container reader has decoded itself.
    void AddGPSInfo(const S_GPSINFO& info)
    {
        m_gps.push_back(info);
        m_rmc = {};
    }
    void AddGSensorSample(const S_GSENSOR& sample) { m_gsensor.push_back(sample); }
    // Drops the records but keeps the marker: a reader that knows the file
    // better replaces what the block walk found.
    void ClearRecords();

    const S_GPSINFO* GetGPSInfo(std::size_t index) const;
    const S_GSENSOR* GetGSensor(std::size_t index) const;
    std::size_t GetGPSCount() const { return m_gps.size(); }
    std::size_t GetGSensorCount() const { return m_gsensor.size(); }

    void SetTelemetryMarker(bool marker) { m_telemetryMarker = marker; }
    bool HasTelemetryMarker() const { return m_telemetryMarker; }
    ETelemetrySource GetSource() const { return m_source; }

private:
    // The record the last RMC sentence went into, while the next one may
    // still belong to the same second.
    struct SRmcRecord {
        unsigned talkers = 0; // one bit per talker that reported this second; 0: no open record
        int talker = -1;      // the talker whose fix the record holds
        bool damaged = false; // that fix came from a sentence with a wrong checksum
    };

    void AddRMC(int talker, bool damaged);
    void AddGSensor();
    void BeginNmea();
    void EndNmea();

    std::vector<S_GPSINFO> m_gps;
    std::vector<S_GSENSOR> m_gsensor;
    std::int32_t m_gsensorSentences = 0;
    bool m_telemetryMarker = false;
    ETelemetrySource m_source = ETelemetrySource::None;
    CNmeaSentence m_sentence;
    SRmcRecord m_rmc;
    // Records whose fix came from a sentence with a wrong checksum, and how
    // many RMC checksums of the load were right and wrong.
    std::vector<std::size_t> m_damaged;
    std::size_t m_checksumsGood = 0;
    std::size_t m_checksumsBad = 0;
};

// Strict decimal reader: optional sign, digits, at most one meaningful point
// (further points are ignored). Any other character makes the result 0.
double ParseDecimal(const char* text, std::size_t length);
double ParseDecimal(const char* text);

// Reads up to three numbers of at most two bytes each, as sscanf's
// "%2d%2d%2d" does (an NMEA time "hhmmss" or date "ddmmyy"); what the text
// does not supply stays 0.
void ScanTwoDigitTriple(std::string_view text, int& a, int& b, int& c);

// Splits an NMEA "dddmm.mmmm" text into whole degrees, whole minutes and seconds.
void SplitNmeaCoordinate(const char* text, double& degrees, double& minutes, double& seconds);
// The same for a coordinate stored as a number in the ddmm.mmmm form.
void SplitFloatCoordinate(double value, double& degrees, double& minutes, double& seconds);

// The records the catalog holds for each recording of a drive, in order:
// none for one whose telemetry it has not read yet (a container's is read
// when the recording is first chosen).
using DriveRecords = std::vector<std::optional<CGPSInfo>>;

// Truncates toward zero; 0 for a value that is not finite or does not fit.
std::int32_t TruncToInt32(double value);

} // namespace wendax
