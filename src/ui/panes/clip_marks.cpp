#include "ui/panes/clip_marks.h"

#include "core/scan/channel_pairing.h"

#include <algorithm>
#include <limits>

namespace wendax {

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Past any recording's end: the export stops at the drive's.
constexpr double kDriveEnd = 1e9;

} // namespace

void CClipMarks::SetDrive(const QStringList& videos, const QString& driveId, const QDateTime& start,
                          std::vector<std::vector<SXRKChannelItem>> cameras, std::shared_ptr<const DriveRecords> records)
{
    m_cameras = cameras.size() == std::size_t(videos.size()) ? std::move(cameras) : std::vector<std::vector<SXRKChannelItem>>();
    // The same drive again may have more of its records read by now.
    m_records = records && records->size() == std::size_t(videos.size()) ? std::move(records) : nullptr;
    if (videos == m_drive && driveId == m_driveId)
        return;
    m_drive = videos;
    m_driveId = driveId;
    m_driveStart = start;
    m_current = -1;
    Clear();
}

void CClipMarks::SetCurrent(const QString& path)
{
    m_current = int(m_drive.indexOf(path));
    if (m_current < 0) {
        SetDrive({path}, {});
        m_current = 0;
    }
}

bool CClipMarks::SetIn(double seconds) { return setMark(m_in, m_out, seconds); }

bool CClipMarks::SetOut(double seconds) { return setMark(m_out, m_in, seconds); }

bool CClipMarks::setMark(SMark& mark, SMark& other, double seconds)
{
    if (m_current < 0)
        return false;
    mark = {m_current, std::max(0.0, seconds)};
    if (other.video >= 0 && !(m_in < m_out))
        other = {};
    return true;
}

void CClipMarks::Clear()
{
    m_in = {};
    m_out = {};
}

CClipMarks::SSliderSpan CClipMarks::OnCurrent() const
{
    if (m_current < 0 || IsEmpty())
        return {kNone, kNone};
    // A missing start is the out mark's recording's start; a missing end the drive's.
    const int first = HasIn() ? m_in.video : m_out.video;
    const int last = HasOut() ? m_out.video : int(m_drive.size()) - 1;
    if (m_current < first || m_current > last)
        return {kNone, kNone};
    return {HasIn() && m_in.video == m_current ? m_in.seconds : -kInfinity,
            HasOut() && m_out.video == m_current ? m_out.seconds : kInfinity};
}

SClipRequest CClipMarks::Request() const
{
    SClipRequest request;
    if (m_current < 0)
        return request;
    const SMark in = HasIn() ? m_in : SMark{HasOut() ? m_out.video : m_current, 0};
    const SMark out = HasOut() ? m_out : SMark{int(m_drive.size()) - 1, kDriveEnd};
    request.videos = m_drive.mid(in.video, out.video - in.video + 1);
    request.from = in.seconds;
    request.to = out.seconds;
    request.toVideo = out.video - in.video;
    request.driveId = m_driveId;
    request.driveStart = m_driveStart;
    if (m_records)
        request.telemetry = std::make_shared<const DriveRecords>(m_records->begin() + in.video, m_records->begin() + out.video + 1);
    // The cameras whose file every recording of the span has, in the order of their kinds.
    for (const EChannel kind : {EChannel::Front, EChannel::Rear, EChannel::Interior}) {
        SClipCamera camera{ChannelName(kind), {}};
        for (int v = in.video; v <= out.video && v < int(m_cameras.size()); ++v) {
            const std::vector<SXRKChannelItem>& files = m_cameras[std::size_t(v)];
            const auto file = std::find_if(files.begin(), files.end(), [kind](const SXRKChannelItem& c) { return c.kind == kind; });
            if (file == files.end())
                break;
            camera.videos << file->szPath.str();
        }
        if (camera.videos.size() == request.videos.size())
            request.cameras.push_back(std::move(camera));
    }
    return request;
}

} // namespace wendax
