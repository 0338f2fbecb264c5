#pragma once
// The demo card: which recordings it holds, where and when they were made,
// and writing them (MOV files, side files, broken files, file times) plus the
// manifest that tells the tests what was written.

#include "route.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <vector>

namespace wendax::democard {

enum class TelemetryMode {
    Mixed,     // the first drive has side files; later drives and emergency recordings carry container blocks
    SideFiles, // every recording has a side file
    Container, // every recording carries container blocks
};

// The cameras of a card with several channels, and how their files are named.
enum class Channel { Front, Rear, Interior };
enum class ChannelNaming {
    Suffix,  // 20261216_081500_0001F.MOV, ..._0001R.MOV, ..._0001I.MOV
    Kind,    // 20261216_081500_0001_NF.MOV, ..._NR, ..._NI (E in EMC)
    Folders, // Front/, Rear/, Interior/ below REC and EMC, same names
    Dash,    // 20261216_081500_0001-front.MOV, -back, -interior
};

struct CardOptions {
    QString outDir;
    int drives = 2;
    std::vector<int> videosPerDrive = {3, 2}; // the last value repeats for further drives
    int seconds = 10;                          // length of every recording
    int width = 320;
    int height = 240;
    int fps = 10;
    int audioRate = 8000;
    int quality = 80;
    std::uint64_t seed = 1;
    QDateTime start = QDateTime(QDate(2026, 12, 16), QTime(8, 15, 0), Qt::UTC); // camera clock, no zone
    TelemetryMode telemetry = TelemetryMode::Mixed;
    int emergency = 1;   // EMA recordings in EMC, after the last drive's normal recordings
    int broken = 1;      // truncated recordings in REC, at the very end
    int coldStart = 2;   // seconds without a fix at the start of every drive
    int jobs = 0;        // 0: one per processor
    bool overwrite = false;
    std::vector<Channel> channels = {Channel::Front}; // front first
    ChannelNaming channelNaming = ChannelNaming::Suffix;
};

enum class RecordingKind { Normal, Emergency, Broken };
enum class TelemetrySource { SideFile, Container, None };

struct RecordingPlan {
    QString path;     // relative to the card root, '/' separated
    QString sideFile; // relative; empty when there is none
    int drive = 0;    // 0-based
    int firstSecond = 0; // into the drive's route
    int seconds = 0;
    RecordingKind kind = RecordingKind::Normal;
    TelemetrySource source = TelemetrySource::Container;
    // One file per channel, in the order of CardOptions::channels; the
    // first is `path`.
    std::vector<QString> channelPaths;
};

// "front", "rear", "interior".
QString channelName(Channel c);

struct Card {
    std::vector<std::vector<RoutePoint>> routes; // one per drive
    std::vector<RecordingPlan> recordings;       // in time order
};

Card planCard(const CardOptions& options);

// Writes every recording (in parallel, the output does not depend on the
// number of jobs). False with a message when a file cannot be written or the
// card folder already holds recordings and overwriting was not asked for.
bool writeCard(const CardOptions& options, const Card& card, QString& error);

// JSON description of what was written: per recording its files, source,
// and per second the values the player's loaders read back.
QByteArray manifestJson(const CardOptions& options, const Card& card);

} // namespace wendax::democard
