#pragma once
// The span the user marks with I and O while playing a drive: each mark is a
// second of one of the drive's recordings, so the span may run on from one
// recording into the next ones of the same drive. Widget-free; the panel
// shows it on its position slider and hands it to the export.
#include "core/scan/recording_records.h"
#include "engine/export/clip_export.h"

#include <QString>
#include <QStringList>

namespace wendax {

class CClipMarks {
public:
    // The drive of the recording about to open: its recordings in order, its
    // identifier and start, each recording's other cameras' files, and the
    // records the catalog holds for each (one per recording, or null). Marks
    // of another drive are forgotten.
    void SetDrive(const QStringList& videos, const QString& driveId, const QDateTime& start = {},
                  std::vector<std::vector<SXRKChannelItem>> cameras = {}, std::shared_ptr<const DriveRecords> records = {});
    // The recording now open. One that is not in the drive makes a drive of
    // its own (and forgets the marks).
    void SetCurrent(const QString& path);
    // Marks at `seconds` of the open recording. A start after the end (or an
    // end before the start) drops the other mark. False with nothing open.
    bool SetIn(double seconds);
    bool SetOut(double seconds);
    void Clear();
    bool HasIn() const { return m_in.video >= 0; }
    bool HasOut() const { return m_out.video >= 0; }
    bool IsEmpty() const { return !HasIn() && !HasOut(); }

    // The span on the open recording's slider, in its seconds: -inf / +inf
    // where it runs on past the recording's start or end (from an earlier
    // recording or into a later one, or for a mark not set: the start then
    // is the end mark's recording's start, the end the drive's end). Both NaN
    // when the span does not touch the open recording.
    struct SSliderSpan {
        double from;
        double to;
    };
    SSliderSpan OnCurrent() const;

    // The export of the span: from the start mark (or the open recording's
    // start) to the end mark (or the drive's end), with the other cameras
    // every recording of the span has. Empty videos when nothing is open.
    SClipRequest Request() const;
    const QStringList& Drive() const { return m_drive; }
    const QString& DriveId() const { return m_driveId; }
    const QDateTime& DriveStart() const { return m_driveStart; }
    int Current() const { return m_current; }

private:
    struct SMark {
        int video = -1;
        double seconds = 0;
        bool operator<(const SMark& o) const { return video < o.video || (video == o.video && seconds < o.seconds); }
    };
    // Sets `mark` at the open recording; drops `other` when the two are then out of order.
    bool setMark(SMark& mark, SMark& other, double seconds);

    QStringList m_drive;
    std::vector<std::vector<SXRKChannelItem>> m_cameras; // by recording, as many as there are or none
    QString m_driveId;
    QDateTime m_driveStart;
    std::shared_ptr<const DriveRecords> m_records;
    int m_current = -1;
    SMark m_in;
    SMark m_out;
};

} // namespace wendax
