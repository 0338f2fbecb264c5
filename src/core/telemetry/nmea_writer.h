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
#include <string_view>
#include <vector>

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

// One second of a camera's side file as CGPSInfo numbers them: its record's
// RMC sentences (several talkers may report one second) and its five
// G-sensor sentences, in the file's order, each with the line end that
// followed it.
struct SNmeaSecond {
    QByteArray text;
    int gsensor = 0;  // G-sensor sentences in text
    bool fix = false; // an RMC sentence in text
};

// Sorts the sentences the loader reads out of a side file into its seconds,
// so that a span of them can be copied as the camera wrote them. Second i
// holds what makes the loader's fix i and G-sensor sample i. A sentence the
// loader would not believe for its checksum is mended rather than copied
// with its fault: an RMC sentence of a file whose checksums count becomes
// the invalid fix of its second (talker, time and date kept), as the loader
// reads it; any other wrong checksum is recomputed (the loader reads those
// sentences as they stand). Lines the tokenizer rejects stay with the
// second before them, where the loader ignores them again.
//
//   $GPRMC,081503.000,A,4807.0380,N,01131.0000,E,22.40,89.92,161226,,,A*6B  <- second 0
//   $GSENSOR,12,-40,1003*5C  (x5)                                            <- second 0
//   $GPRMC,081504.000,...                                                     <- second 1
std::vector<SNmeaSecond> SplitNmeaSeconds(std::string_view text);

// The G-sensor sentences that fill a second holding `present` of them up to
// five, zero samples after what the camera wrote: the loader counts
// G-sensor sentences in fives, and a short second inside a span would move
// every later sample into the wrong second.
QByteArray NmeaGSensorPadding(int present);

} // namespace wendax
