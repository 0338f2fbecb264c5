#pragma once
// Cameras with several channels (front, rear, interior) write one file per
// channel for each recording. These patterns say how the files of one
// recording are told apart and found together:
//
//   name  REGEX             the file's name without extension; the group
//                           "stem" is what the channels' names share, the
//                           group "ch" names the channel (F, R, I, front,
//                           back, rear, interior; any case)
//   folders NAME NAME ...   sub-folders whose files are one channel, named
//                           after it (Front, F, Rear, R, Interior, I)
//
// one entry a line; blank lines and lines starting with '#' are skipped.
// The front channel (else the first of the others) is the recording; the
// others are its channels.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace wendax {

enum class EChannel : std::uint8_t { Front, Rear, Interior };

// "front", "rear", "interior": the names the tool's output and the
// snapshot file names use.
QString ChannelName(EChannel channel);
// The channel a name or a folder's name stands for (F/front, R/rear/back,
// I/interior, any case); none for other text.
std::optional<EChannel> ChannelFromWord(QStringView word);

class CChannelPatterns {
public:
    // The defaults (DefaultText()).
    CChannelPatterns();
    // Entries that do not read (an unknown keyword, an expression that does
    // not compile or lacks one of its groups) are skipped; Problems() names them.
    static CChannelPatterns FromText(const QString& text);
    static QString DefaultText();

    struct SNameMatch {
        int pattern = 0; // which name entry matched
        QString stem;    // case-folded
        EChannel channel = EChannel::Front;
    };
    // The first name entry that matches `baseName` (without extension).
    std::optional<SNameMatch> MatchName(const QString& baseName) const;
    // The channel of a sub-folder called `folderName`, if it is a channel folder.
    std::optional<EChannel> FolderChannel(QStringView folderName) const;
    const QStringList& FolderNames() const { return m_folders; }
    const QStringList& Problems() const { return m_problems; }

private:
    struct SEmpty {};
    explicit CChannelPatterns(SEmpty) {}

    std::vector<QRegularExpression> m_names;
    QStringList m_folders;
    QStringList m_problems;
};

// One file the pairing looks at.
struct SChannelCandidate {
    QString baseName;      // file name without extension
    int source = 0;        // files of different sources never pair
    std::optional<EChannel> folderChannel; // from the sub-folder it lies in
    std::int64_t mtimeNs = 0;
};

// The outcome for each candidate, in the same order: -1 for a recording of
// its own, else the index of the recording whose channel it is (as `channel`).
struct SChannelPairing {
    std::vector<int> mainOf;
    std::vector<EChannel> channel;
    int paired = 0; // files that became a channel of another
};

// Files of one recording: the same stem under one name entry, or a file of
// a rear or interior folder with the recording of the same name (else the
// one whose file time is within two seconds, the closest first). A
// recording has at most one file of each channel; a channel file without
// its recording stays a recording of its own.
SChannelPairing PairChannels(const std::vector<SChannelCandidate>& files, const CChannelPatterns& patterns);

// Whether PairChannels could make `file` another recording's channel, by
// its names alone: a name entry calls it a rear or interior file, or
// (matching none) it lies in a rear or interior folder. A file of which
// this is false is a recording in any pairing; one of which it is true may
// still be one (its recording missing, broken or taken).
bool MayBecomeChannel(const SChannelCandidate& file, const CChannelPatterns& patterns);

} // namespace wendax
