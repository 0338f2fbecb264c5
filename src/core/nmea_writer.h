#pragma once
// Writes GPS fixes and G-sensor samples back as the camera's NMEA side file:
// per second one $GPRMC and five $GSENSOR sentences, checksums, CR LF line
// ends. What CGPSInfo::LoadNmeaFile reads from such a file gives back the
// records it was written from (to the precision the format carries).
//
//   $GPRMC,081503.000,A,4807.0380,N,01131.0000,E,22.40,84.00,161226,,,A*6B
//   $GSENSOR,12,-40,1003*5C   (five per second)
#include <QByteArray>
#include <cstddef>

namespace wendax {

class CGPSInfo;
struct S_GPSINFO;
struct S_GSENSOR;

// G-sensor sentences the camera writes per second; the loader keeps the first.
inline constexpr int kGSensorSentencesPerFix = 5;

// "$" + body + "*" + the XOR checksum of body in two hex digits + CR LF.
QByteArray NmeaSentence(const QByteArray& body);

// One sentence with its checksum and CR LF.
QByteArray NmeaRmcSentence(const S_GPSINFO& fix);
QByteArray NmeaGSensorSentence(const S_GSENSOR& sample);

// Records [first, first + count) of info as a side file, renumbered from
// second 0. Each second's fix is followed by its G-sensor sample, repeated
// to the camera's five a second (a container holds one); a second without a
// sample gets none.
QByteArray NmeaSideFileText(const CGPSInfo& info, std::size_t first, std::size_t count);

} // namespace wendax
