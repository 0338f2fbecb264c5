/*
 * Opens a span's recordings one after another to learn what an export must know before its output
 * is built: lengths, places in the drive, formats, the key frame a copy starts at and the end. The
 * findings go into one SFound, which a CClipLook shares read-only except for the opened inputs,
 * which CClipJob::writeVideo takes out one by one. An export reuses a look handed to it only when
 * Covers matches, so the look should be taken of the span ClipLookSpan gives. The remaining
 * functions answer single questions with the same reading.
 */
#include "engine/export/clip_look.h"

#include <QFileInfo>
#include <limits>

namespace wendax {

namespace {

constexpr GstClockTimeDiff kSlack = kClipSlack;

// How many recordings a look keeps open for the export: each holds a few
// seconds of its streams while it waits. One the look did not keep is
// opened again when the export reaches it.
constexpr std::size_t kKeptOpen = 4;

// Reads the recordings of the span in order. With `startOnly` it stops at
// the key frame a copy starts at and keeps nothing open.
std::unique_ptr<CClipLook::SFound> lookAt(const SClipRequest& span, const std::atomic<bool>& cancel, bool startOnly)
{
    EnsureGstInitialized();
    auto found = std::make_unique<CClipLook::SFound>();
    CClipLook::SFound& f = *found;
    f.videos = span.videos;
    f.from = span.from;
    f.to = span.to;
    f.toVideo = span.toVideo;
    // A cancel outranks whatever failed and carries no error text. Clearing the list closes the
    // inputs kept so far.
    const auto failed = [&](SClipResult::EOutcome outcome, const QString& error) {
        f.outcome = cancel ? SClipResult::Cancelled : outcome;
        f.error = f.outcome == SClipResult::Cancelled ? QString() : error;
        f.open.clear();
        return std::move(found);
    };
    const auto from = GstClockTimeDiff(ClipClock(span.from));
    const auto toVideo = std::size_t(std::clamp<qsizetype>(span.toVideo, 0, std::max<qsizetype>(0, span.videos.size() - 1)));
    f.end = std::numeric_limits<GstClockTimeDiff>::max(); // until the out mark's recording is reached
    std::size_t kept = 0;
    GstClockTimeDiff offset = 0;
    for (qsizetype i = 0; i < span.videos.size() && (startOnly || offset + kSlack < f.end); ++i) {
        // `to` counts from the start of its own recording, `from` from the start of the drive.
        // With 60 s recordings, toVideo 1 and to 10, the end is 60 + 10 = 70 s, and the loop stops
        // before the third recording at 120 s.
        if (std::size_t(i) == toVideo)
            f.end = offset + GstClockTimeDiff(ClipClock(span.to));
        auto input = std::make_unique<CClipInput>(span.videos.at(i));
        const bool seek = !f.firstInSpan && from > offset;
        QString error;
        if (!input->Open(cancel, error, seek ? std::optional<GstClockTime>(from - offset) : std::nullopt))
            return failed(SClipResult::InputError, error);
        const auto duration = GstClockTimeDiff(input->Duration());
        f.durations.push_back(input->Duration());
        f.offsets.push_back(offset);
        if (i == 0)
            f.outsideMp4 = CodecsOutsideMp4(input->VideoCaps().get(), input->AudioCaps().get());
        // With from at 70 s and 60 s recordings, the first ends at 60 and is passed over; the
        // second ends at 120 and becomes the first in the span.
        if (!f.firstInSpan && offset + duration > from + kSlack)
            f.firstInSpan = std::size_t(i);
        if (f.firstInSpan)
            f.formats.push_back({input->Path(), input->VideoCaps(), input->AudioCaps()});
        const bool keep = f.firstInSpan && !startOnly && kept < kKeptOpen;
        if (f.firstInSpan == std::size_t(i)) {
            if (!input->FindKeyFrame(GstClockTime(from - offset), cancel))
                return failed(SClipResult::Cancelled, {});
            f.keyFrame = offset + input->First();
            if (startOnly)
                return found;
            // Kept (the first always is): back to where the export starts feeding it.
            if (!input->Rewind(cancel, error))
                return failed(SClipResult::InputError, error);
        }
        kept += keep ? 1 : 0;
        // A null still takes its place, so that indexes here match those of `offsets` and
        // `durations`.
        f.open.emplace_back(keep ? std::move(input) : nullptr);
        offset += duration;
    }
    // An out mark past the last recording is cut to the total length.
    f.end = std::min(f.end, offset);
    f.joinProblem = ClipJoinProblem(f.formats);
    return found;
}

} // namespace

bool CClipLook::SFound::Covers(const SClipRequest& request) const
{
    return videos == request.videos && from == request.from && to == request.to && toVideo == request.toVideo;
}

// Each input can be taken once: the move leaves null behind, and a caller given null opens the
// file itself. The lock is needed because several holders may share one look.
std::unique_ptr<CClipInput> CClipLook::SFound::TakeInput(std::size_t i) const
{
    std::lock_guard lock(mutex);
    return i < open.size() ? std::move(open[i]) : nullptr;
}

CClipLook::CClipLook(std::unique_ptr<SFound> found) : m_found(std::move(found)) {}

CClipLook::~CClipLook() = default;

double CClipLook::CopyStart() const
{
    // Without a key frame to go by, the asked start stands.
    return m_found->outcome == SClipResult::Done && m_found->firstInSpan ? ClipSeconds(m_found->keyFrame) : m_found->from;
}

const QStringList& CClipLook::CodecsOutsideMp4() const { return m_found->outsideMp4; }

std::shared_ptr<const CClipLook> LookAtClip(const SClipRequest& span, const std::atomic<bool>& cancel)
{
    return std::make_shared<const CClipLook>(lookAt(span, cancel, false));
}

SClipRequest ClipLookSpan(const SClipRequest& request)
{
    SClipRequest span = request;
    // 0 means the request's own videos, so camera n is found at n - 1.
    const auto main = std::size_t(request.mainCamera);
    if (main > 0 && main <= request.cameras.size() && request.cameraChoice != EClipCameras::EachFile)
        span.videos = request.cameras[main - 1].videos;
    return span;
}

QStringList ClipCodecsOutsideMp4(const QStringList& videos)
{
    EnsureGstInitialized();
    if (videos.isEmpty())
        return {};
    const std::atomic<bool> never{false};
    CClipInput input(videos.first());
    QString error;
    // An unreadable file gives the same empty list as one whose codecs all fit.
    if (!input.Open(never, error, std::nullopt))
        return {};
    return CodecsOutsideMp4(input.VideoCaps().get(), input.AudioCaps().get());
}

QString ClipVideoTarget(const QString& target, const QStringList& codecsOutsideMp4, bool overlay)
{
    const QFileInfo info(target);
    // An overlay means encoding anew, so the recording's codecs don't matter then.
    if (overlay || info.suffix().compare(u"mp4", Qt::CaseInsensitive) != 0 || codecsOutsideMp4.isEmpty())
        return target;
    // Only the suffix is cut and the dot stays: trip.MP4 becomes trip.mov.
    return target.left(target.size() - info.suffix().size()) + QStringLiteral("mov");
}

double ClipCopyStart(const QStringList& videos, double from)
{
    // `to` is left unset, since a look for the start alone never checks the end.
    SClipRequest span;
    span.videos = videos;
    span.from = from;
    const std::atomic<bool> never{false};
    return CClipLook(lookAt(span, never, true)).CopyStart();
}

} // namespace wendax
