#include "engine/export/clip_job.h"

#include "core/files/file_name.h"
#include "core/files/recording_id.h"
#include "core/telemetry/gpx_writer.h"
#include "core/telemetry/mp4_box.h"
#include "core/telemetry/nmea_writer.h"
#include "core/telemetry/telemetry_source.h"
#include "engine/export/clip_look.h"

#include <QFile>
#include <QFileInfo>
#include <string_view>
#include <utility>

namespace wendax {

namespace {

constexpr GstClockTimeDiff kSlack = kClipSlack;

// The muxers stamp the movie and its tracks with the time they wrote the
// file; a clip's creation time is when its drive began (see
// StampMp4CreationTime). False when the file cannot be opened or stamped.
bool stampCreationTime(const QString& path, const QDateTime& when)
{
    QFile file;
    return OpenFile(file, path, QIODevice::ReadWrite) && StampMp4CreationTime(file, when) && file.flush();
}

} // namespace

CClipJob::CClipJob(const SClipRequest& request, const std::atomic<bool>& cancel, const std::function<void(double)>& progress)
    : m_request(request), m_cancel(cancel), m_progress(progress)
{
}

SClipResult CClipJob::fail(SClipResult::EOutcome outcome, const QString& error)
{
    // Stopped before the writers close the descriptor it writes to.
    m_output.reset();
    SClipResult r;
    r.outcome = m_cancel ? SClipResult::Cancelled : outcome;
    if (r.outcome != SClipResult::Cancelled)
        r.error = SError::Because(error).In(EErrorArea::Export, tr("The clip was not exported; nothing was written."));
    return r;
}

// The look handed on when it is of this span and went to its end; else one
// taken now.
std::shared_ptr<const CClipLook> CClipJob::look() const
{
    const std::shared_ptr<const CClipLook>& handed = m_request.look;
    if (handed && handed->Found().Covers(m_request) && handed->Found().outcome != SClipResult::Cancelled)
        return handed;
    return LookAtClip(m_request, m_cancel);
}

void CClipJob::loadTelemetry(const std::vector<double>& durations, double videoStart)
{
    // Each side file is read once: its records and its sentences come from
    // the same bytes. Records the catalog holds are not read again.
    const DriveRecords* catalog =
        m_request.telemetry && m_request.telemetry->size() == std::size_t(m_request.videos.size()) ? m_request.telemetry.get() : nullptr;
    std::vector<CGPSInfo> loaded(durations.size());
    std::vector<std::vector<SNmeaSecond>> sideFiles(durations.size());
    std::vector<const CGPSInfo*> pointers;
    std::vector<SSpanTelemetrySource> sources;
    for (std::size_t i = 0; i < durations.size(); ++i) {
        const QFileInfo video(m_request.videos.at(qsizetype(i)));
        const bool held = catalog && catalog->at(i).has_value();
        const CGPSInfo* records = held ? &*catalog->at(i) : &loaded[i];
        const QString side = FindSideFile(video.path(), video.completeBaseName());
        QFile file;
        if (!side.isEmpty() && OpenFile(file, side, QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            const std::string_view sentences(text.constData(), std::size_t(text.size()));
            if (!held)
                loaded[i].LoadNmeaText(sentences);
            sideFiles[i] = SplitNmeaSeconds(sentences);
            sources.push_back({records, &sideFiles[i]});
        } else {
            if (!held)
                LoadRecordingTelemetry(video.filePath(), loaded[i]);
            sources.push_back({records, nullptr});
        }
        pointers.push_back(records);
    }
    m_recordBase = std::floor(videoStart + 1e-6);
    SpanTelemetry(pointers, durations, videoStart, ClipSeconds(m_times.end), m_span);
    m_spanNmea = SpanNmeaText(sources, durations, videoStart, ClipSeconds(m_times.end));
    // Without a start from the catalog, the drive started with the first
    // recording's first valid fix.
    m_driveStart = m_request.driveStart;
    for (std::size_t i = 0; !m_driveStart.isValid() && !pointers.empty() && i < pointers[0]->GetGPSCount(); ++i) {
        const S_GPSINFO* fix = pointers[0]->GetGPSInfo(i);
        const SSystemTime& t = fix->stTime;
        if (fix->cStatus == 'A')
            m_driveStart = QDateTime(QDate(t.wYear, t.wMonth, t.wDay), QTime(t.wHour, t.wMinute, t.wSecond), Qt::UTC);
    }
}

TagListPtr CClipJob::tags() const
{
    QString id = m_request.driveId;
    if (id.isEmpty())
        id = ComputeRecordingId(m_request.videos.first());
    const QDateTime& start = m_driveStart;
    TagListPtr tags(gst_tag_list_new_empty());
    const QString comment = QStringLiteral("wendax drive %1 start %2 clip from %3 s")
                                .arg(id, start.isValid() ? start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QStringLiteral("unknown"))
                                .arg(ClipSeconds(m_times.start), 0, 'f', 3);
    gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, QFileInfo(m_files.video).completeBaseName().toUtf8().constData(),
                     GST_TAG_COMMENT, comment.toUtf8().constData(), nullptr);
    if (start.isValid()) {
        const QDate d = start.date();
        const QTime t = start.time();
        const DateTimePtr dt(gst_date_time_new(0, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()));
        // The muxers write the day (©day) from the date; the date-time goes with it for those that take it.
        const DatePtr day(g_date_new_dmy(GDateDay(d.day()), GDateMonth(d.month()), GDateYear(d.year())));
        gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, GST_TAG_DATE_TIME, dt.get(), GST_TAG_DATE, day.get(), nullptr);
    }
    return tags;
}

GstFlowReturn CClipJob::onSample(GstAppSink* sink, bool video)
{
    // Everything the sink holds, oldest first: it may hold samples from
    // before the callback was set (see CClipInput::Open), and each left
    // behind would make the sink wait at the end for it to be taken.
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK) {
        SamplePtr sample(gst_app_sink_try_pull_sample(sink, 0));
        if (!sample)
            break;
        flow = handOn(sample.get(), video);
    }
    // The stream is done: the feed need not wait out its bus wait to see it.
    if (flow == GST_FLOW_EOS)
        WakeClipWait(GST_ELEMENT(sink));
    return flow;
}

// One sample of the input retimed into the output: drive time (the
// recording's own time plus the recordings before it) less the clip's
// start, in the output's segment.
GstFlowReturn CClipJob::handOn(GstSample* sample, bool video)
{
    GstClockTimeDiff zero;
    {
        std::lock_guard lock(m_mutex);
        if (video ? m_videoDone : m_audioDone)
            return GST_FLOW_EOS;
        zero = m_zero;
    }
    const std::optional<SClipSample> in = ReadClipSample(sample, zero);
    if (!in)
        return GST_FLOW_OK;
    const GstClockTimeDiff duration = GST_BUFFER_DURATION_IS_VALID(in->buffer) ? GstClockTimeDiff(GST_BUFFER_DURATION(in->buffer)) : 0;
    const auto finish = [&] {
        std::lock_guard lock(m_mutex);
        (video ? m_videoDone : m_audioDone) = true;
        return GST_FLOW_EOS;
    };
    if (video) {
        CVideoRetiming::SStep step = m_video->Take({in->pts, in->dts, duration, in->key}, BufferPtr(gst_buffer_ref(in->buffer)));
        const GstFlowReturn flow = pushVideo(std::move(step.out));
        return step.end ? finish() : flow;
    }
    const std::optional<SClipRawSound> raw = m_output->RawSound();
    const SClipSoundPart part = ClipSoundPart(in->pts, duration, gst_buffer_get_size(in->buffer), raw, m_times);
    if (part.end)
        return finish();
    if (!part.in)
        return GST_FLOW_OK;
    BufferPtr out(raw ? gst_buffer_copy_region(in->buffer, GST_BUFFER_COPY_ALL, part.head, part.bytes) : gst_buffer_copy(in->buffer));
    return m_output->Push(false, std::move(out), {part.pts, part.pts, part.duration, false});
}

GstFlowReturn CClipJob::pushVideo(std::vector<CVideoRetiming::SOut> frames)
{
    for (CVideoRetiming::SOut& frame : frames) {
        if (const GstFlowReturn flow = m_output->Push(true, BufferPtr(gst_buffer_copy(frame.frame.get())), frame.times); flow != GST_FLOW_OK)
            return flow;
    }
    return GST_FLOW_OK;
}

bool CClipJob::feed(CClipInput& input, GstClockTimeDiff offset, QString& error)
{
    const bool withAudio = m_output->HasAudio() && input.AudioSink();
    {
        std::lock_guard lock(m_mutex);
        m_zero = input.Origin() - offset;
        m_videoDone = false;
        m_audioDone = !withAudio;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = +[](GstAppSink* sink, gpointer data) {
        return static_cast<CClipJob*>(data)->onSample(sink, true);
    };
    gst_app_sink_set_callbacks(input.VideoSink(), &callbacks, this, nullptr);
    if (withAudio) {
        GstAppSinkCallbacks audio{};
        audio.new_sample = +[](GstAppSink* sink, gpointer data) {
            return static_cast<CClipJob*>(data)->onSample(sink, false);
        };
        gst_app_sink_set_callbacks(input.AudioSink(), &audio, this, nullptr);
    } else if (input.AudioSink()) {
        g_object_set(input.AudioSink(), "drop", TRUE, "max-buffers", 1u, nullptr);
    }
    // What the input read before the callbacks were set goes first.
    for (const bool video : {true, false}) {
        for (const SamplePtr& sample : input.TakeHeld(video)) {
            if (video || withAudio)
                handOn(sample.get(), video);
        }
    }
    gst_element_set_state(input.Pipeline(), GST_STATE_PLAYING);
    const GstRef<GstBus> bus(gst_element_get_bus(input.Pipeline()));
    bool ok = true;
    for (;;) {
        if (m_cancel) {
            ok = false;
            break;
        }
        if (!m_output->Poll(error)) {
            m_outputFailed = true;
            ok = false;
            break;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_videoDone && m_audioDone)
                break;
        }
        MessagePtr message(gst_bus_timed_pop_filtered(bus.get(), kClipWait,
                                                      GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION)));
        if (!message || GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_APPLICATION)
            continue;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS)
            break;
        // A failed push (the output gave up) shows here too; the output's reason is the better one.
        if (m_output->Poll(error))
            error = tr("Cannot read %1: %2").arg(ShownPath(input.Path()), ClipBusError(message.get()));
        else
            m_outputFailed = true;
        ok = false;
        break;
    }
    if (!ok)
        m_output->Stop(); // unblocks a push waiting for room
    gst_element_set_state(input.Pipeline(), GST_STATE_NULL);
    return ok;
}

SClipResult CClipJob::Run()
{
    EnsureGstInitialized();
    const SClipRequest& r = m_request;
    if (r.videos.isEmpty())
        return fail(SClipResult::InputError, tr("No recording to export"));
    if (!(r.from >= 0) || !(r.to >= 0) || (r.toVideo <= 0 && !(r.to > r.from)))
        return fail(SClipResult::InputError, tr("The span's end must come after its start"));
    m_files = ClipFilesFor(r.target);
    if (const SError allowed = CheckClipOutputs(m_files, r.videos); !allowed.ok())
        return fail(SClipResult::OutputError, allowed.why);
    // What an export killed in this folder left behind goes before more is written.
    RemoveStaleTemporaries(QFileInfo(m_files.video).absolutePath());

    // All three files are staged first: an existing one is refused before any work.
    CSafeFileWriter videoWriter(m_files.video, r.existing);
    CSafeFileWriter nmeaWriter(m_files.nmea, r.existing);
    CSafeFileWriter gpxWriter(m_files.gpx, r.existing);
    for (CSafeFileWriter* writer : {&videoWriter, &nmeaWriter, &gpxWriter}) {
        if (const SError opened = writer->Open(); !opened.ok())
            return fail(SClipResult::OutputError, opened.why);
    }

    // First the lengths, up to the span's end, and where the video starts:
    // the record of every frame must be known before the first is drawn.
    const std::shared_ptr<const CClipLook> looked = look();
    const CClipLook::SFound& found = looked->Found();
    if (found.outcome != SClipResult::Done)
        return fail(found.outcome, found.error);
    const auto from = GstClockTimeDiff(ClipClock(r.from));
    m_times.keyFrame = found.keyFrame;
    m_times.start = r.overlay ? std::max(from, found.keyFrame) : found.keyFrame;
    m_times.end = found.end;
    if (!found.firstInSpan || m_times.end <= m_times.start + kSlack)
        return fail(SClipResult::InputError, tr("The span starts after the end of the recordings"));
    if (!found.joinProblem.isEmpty())
        return fail(SClipResult::InputError, found.joinProblem);
    std::vector<double> durations;
    for (const GstClockTime duration : found.durations)
        durations.push_back(ClipSeconds(GstClockTimeDiff(duration)));
    loadTelemetry(durations, ClipSeconds(m_times.start));

    m_video.emplace(m_times);
    m_output = std::make_unique<CClipOutput>(videoWriter, m_files.video, m_progress);
    CClipOutput::SPlan plan;
    plan.video = found.formats.front().video;
    plan.audio = found.formats.front().audio;
    if (r.overlay)
        plan.overlay = CClipOutput::SOverlay{&m_span, m_recordBase, r.speedInMph};
    plan.start = m_times.start;
    plan.length = GstClockTime(std::max<GstClockTimeDiff>(1, m_times.end - m_times.start));
    plan.tags = tags();
    QString error;
    for (std::size_t i = *found.firstInSpan; i < durations.size(); ++i) {
        // Each recording as the look left it, or opened again when the look did not keep it.
        const bool first = i == *found.firstInSpan;
        const GstClockTimeDiff offset = found.offsets[i];
        std::unique_ptr<CClipInput> input = found.TakeInput(i);
        if (!input) {
            input = std::make_unique<CClipInput>(r.videos.at(qsizetype(i)));
            if (!input->Open(m_cancel, error, first && from > offset ? std::optional<GstClockTime>(from - offset) : std::nullopt))
                return fail(SClipResult::InputError, error);
        }
        if (first && !m_output->Build(std::move(plan), error))
            return fail(SClipResult::OutputError, error);
        if (!feed(*input, offset, error))
            return fail(m_outputFailed ? SClipResult::OutputError : SClipResult::InputError, error);
    }
    pushVideo(m_video->Finish()); // a clip of its key frame alone
    if (!m_output->Finish(m_cancel, error))
        return fail(SClipResult::OutputError, error);
    m_output.reset();
    if (m_driveStart.isValid() && !stampCreationTime(videoWriter.TemporaryPath(), driveStartClock()))
        return fail(SClipResult::OutputError, tr("Cannot write the creation time into %1").arg(ShownPath(m_files.video)));

    nmeaWriter.Write(m_spanNmea);
    gpxWriter.Write(GpxDocument({&m_span}, QFileInfo(m_files.video).completeBaseName()));
    if (m_cancel)
        return fail(SClipResult::Cancelled, {});
    // The three files replace what they replace together or not at all.
    if (const SError committed = CommitTogether({&videoWriter, &nmeaWriter, &gpxWriter}); !committed.ok())
        return fail(SClipResult::OutputError, committed.why);
    SClipResult result;
    result.outcome = SClipResult::Done;
    result.files = {videoWriter.Target(), nmeaWriter.Target(), gpxWriter.Target()};
    result.start = ClipSeconds(m_times.start);
    result.end = ClipSeconds(m_times.end);
    if (m_progress)
        m_progress(1.0);
    return result;
}

SClipResult ExportClip(const SClipRequest& request, const std::atomic<bool>& cancel, const std::function<void(double)>& progress)
{
    return CClipJob(request, cancel, progress).Run();
}

} // namespace wendax
