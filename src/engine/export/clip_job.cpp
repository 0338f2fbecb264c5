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
#include <limits>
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
std::shared_ptr<const CClipLook> CClipJob::look(const SClipRequest& span) const
{
    const std::shared_ptr<const CClipLook>& handed = m_request.look;
    if (handed && handed->Found().Covers(span) && handed->Found().outcome != SClipResult::Cancelled)
        return handed;
    return LookAtClip(span, m_cancel);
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

TagListPtr CClipJob::tags(const QString& target) const
{
    QString id = m_request.driveId;
    if (id.isEmpty())
        id = ComputeRecordingId(m_request.videos.first());
    const QDateTime& start = m_driveStart;
    TagListPtr tags(gst_tag_list_new_empty());
    const QString comment = QStringLiteral("wendax drive %1 start %2 clip from %3 s")
                                .arg(id, start.isValid() ? start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) : QStringLiteral("unknown"))
                                .arg(ClipSeconds(m_times.start), 0, 'f', 3);
    gst_tag_list_add(tags.get(), GST_TAG_MERGE_REPLACE, GST_TAG_TITLE, QFileInfo(target).completeBaseName().toUtf8().constData(),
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

GstFlowReturn CClipJob::onSample(GstAppSink* sink, SStream& stream, bool video)
{
    // Everything the sink holds, oldest first: it may hold samples from
    // before the callback was set (see CClipInput::Open), and each left
    // behind would make the sink wait at the end for it to be taken.
    GstFlowReturn flow = GST_FLOW_OK;
    while (flow == GST_FLOW_OK) {
        SamplePtr sample(gst_app_sink_try_pull_sample(sink, 0));
        if (!sample)
            break;
        flow = handOn(stream, sample.get(), video);
    }
    // The stream is done: the feed need not wait out its bus wait to see it.
    if (flow == GST_FLOW_EOS)
        WakeClipWait(GST_ELEMENT(sink));
    return flow;
}

// One sample of the input retimed into the output: drive time (the
// recording's own time plus the recordings before it) less the clip's
// start, in the output's segment.
GstFlowReturn CClipJob::handOn(SStream& stream, GstSample* sample, bool video)
{
    GstClockTimeDiff zero;
    {
        std::lock_guard lock(m_mutex);
        if (video ? stream.videoDone : stream.audioDone)
            return GST_FLOW_EOS;
        zero = stream.zero;
    }
    const std::optional<SClipSample> in = ReadClipSample(sample, zero);
    if (!in)
        return GST_FLOW_OK;
    const GstClockTimeDiff duration = GST_BUFFER_DURATION_IS_VALID(in->buffer) ? GstClockTimeDiff(GST_BUFFER_DURATION(in->buffer)) : 0;
    const auto finish = [&] {
        std::lock_guard lock(m_mutex);
        (video ? stream.videoDone : stream.audioDone) = true;
        return GST_FLOW_EOS;
    };
    if (video) {
        CVideoRetiming::SStep step = stream.retiming->Take({in->pts, in->dts, duration, in->key}, BufferPtr(gst_buffer_ref(in->buffer)));
        const GstFlowReturn flow = pushVideo(stream, std::move(step.out));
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

GstFlowReturn CClipJob::pushVideo(SStream& stream, std::vector<CVideoRetiming::SOut> frames)
{
    for (CVideoRetiming::SOut& frame : frames) {
        if (const GstFlowReturn flow = m_output->Push(true, BufferPtr(gst_buffer_copy(frame.frame.get())), frame.times, stream.picture);
            flow != GST_FLOW_OK)
            return flow;
    }
    return GST_FLOW_OK;
}

// Feeds one recording's file of each picture at once (a laid-out clip
// composes them as they come), until each has given what the clip takes.
bool CClipJob::feed(const std::vector<CClipInput*>& inputs, QString& error)
{
    std::vector<bool> ended(inputs.size(), false);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        CClipInput& input = *inputs[k];
        SStream& stream = *m_streams[k];
        // The sound of the main picture's camera only.
        const bool withAudio = k == 0 && m_output->HasAudio() && input.AudioSink();
        {
            std::lock_guard lock(m_mutex);
            stream.zero = input.Origin() - stream.offset;
            stream.videoDone = false;
            stream.audioDone = !withAudio;
        }
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = +[](GstAppSink* sink, gpointer data) {
            auto* s = static_cast<SStream*>(data);
            return s->job->onSample(sink, *s, true);
        };
        gst_app_sink_set_callbacks(input.VideoSink(), &callbacks, &stream, nullptr);
        if (withAudio) {
            GstAppSinkCallbacks audio{};
            audio.new_sample = +[](GstAppSink* sink, gpointer data) {
                auto* s = static_cast<SStream*>(data);
                return s->job->onSample(sink, *s, false);
            };
            gst_app_sink_set_callbacks(input.AudioSink(), &audio, &stream, nullptr);
        } else if (input.AudioSink()) {
            // Sound no one takes: a sample left in the sink would hold its end back.
            g_object_set(input.AudioSink(), "drop", TRUE, "max-buffers", 1u, "wait-on-eos", FALSE, nullptr);
        }
        // What the input read before the callbacks were set goes first.
        for (const bool video : {true, false}) {
            for (const SamplePtr& sample : input.TakeHeld(video)) {
                if (video || withAudio)
                    handOn(stream, sample.get(), video);
            }
        }
    }
    for (CClipInput* input : inputs)
        gst_element_set_state(input->Pipeline(), GST_STATE_PLAYING);
    std::vector<GstRef<GstBus>> buses;
    for (CClipInput* input : inputs)
        buses.emplace_back(gst_element_get_bus(input->Pipeline()));
    bool ok = true;
    const auto finished = [&](std::size_t k) {
        std::lock_guard lock(m_mutex);
        return ended[k] || (m_streams[k]->videoDone && m_streams[k]->audioDone);
    };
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
        bool waited = false, all = true;
        MessagePtr message;
        std::size_t from = 0;
        for (std::size_t k = 0; k < inputs.size() && !message; ++k) {
            if (finished(k))
                continue;
            all = false;
            // One wait a round, on the first input still going; a look at the others.
            message.reset(gst_bus_timed_pop_filtered(buses[k].get(), waited ? 0 : kClipWait,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR | GST_MESSAGE_APPLICATION)));
            waited = true;
            from = k;
        }
        if (all)
            break;
        // A wake-up (a stream reached its end) or nothing yet: look again.
        if (!message || GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_APPLICATION)
            continue;
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
            qCDebug(lcExport).noquote() << "clip export read to the end of" << inputs[from]->Path();
            ended[from] = true;
            continue;
        }
        // A failed push (the output gave up) shows here too; the output's reason is the better one.
        if (m_output->Poll(error))
            error = tr("Cannot read %1: %2").arg(ShownPath(inputs[from]->Path()), ClipBusError(message.get()));
        else
            m_outputFailed = true;
        ok = false;
        break;
    }
    if (!ok)
        m_output->Stop(); // unblocks a push waiting for room
    for (CClipInput* input : inputs)
        gst_element_set_state(input->Pipeline(), GST_STATE_NULL);
    return ok;
}

SClipResult CClipJob::writeVideo(const SVideoFile& file, std::size_t index, std::size_t count)
{
    const SClipRequest& r = m_request;
    SClipRequest span = r;
    span.videos = file.pictures.front();
    // First the lengths, up to the span's end, and where the video starts:
    // the record of every frame must be known before the first is drawn.
    const std::shared_ptr<const CClipLook> looked = look(span);
    const CClipLook::SFound& found = looked->Found();
    if (found.outcome != SClipResult::Done)
        return fail(found.outcome, found.error);
    const bool composed = file.pictures.size() > 1;
    const bool encoded = r.overlay || composed;
    const auto from = GstClockTimeDiff(ClipClock(r.from));
    m_times.keyFrame = found.keyFrame;
    m_times.start = encoded ? std::max(from, found.keyFrame) : found.keyFrame;
    m_times.end = found.end;
    if (!found.firstInSpan || m_times.end <= m_times.start + kSlack)
        return fail(SClipResult::InputError, tr("The span starts after the end of the recordings"));
    if (!found.joinProblem.isEmpty())
        return fail(SClipResult::InputError, found.joinProblem);
    std::vector<double> durations;
    for (const GstClockTime duration : found.durations)
        durations.push_back(ClipSeconds(GstClockTimeDiff(duration)));
    // The side files and the result go with the first video file.
    if (index == 0) {
        loadTelemetry(durations, ClipSeconds(m_times.start));
        m_firstTimes = m_times;
    }

    m_outputFailed = false;
    m_streams.clear();
    for (std::size_t k = 0; k < file.pictures.size(); ++k) {
        auto stream = std::make_unique<SStream>();
        stream->job = this;
        stream->picture = k;
        // The other pictures start at their first key frame from where they are opened.
        SClipSpanTimes times = m_times;
        if (k > 0)
            times.keyFrame = std::numeric_limits<GstClockTimeDiff>::min() / 2;
        stream->retiming.emplace(times);
        stream->offset = found.offsets[*found.firstInSpan];
        m_streams.push_back(std::move(stream));
    }
    std::function<void(double)> progress;
    if (m_progress)
        progress = [this, index, count](double fraction) { m_progress((double(index) + fraction) / double(count)); };
    m_output = std::make_unique<CClipOutput>(*file.writer, file.target, progress);
    CClipOutput::SPlan plan;
    plan.video = found.formats.front().video;
    plan.audio = found.formats.front().audio;
    plan.layout = r.layout;
    plan.corner = r.corner;
    if (r.overlay)
        plan.overlay = CClipOutput::SOverlay{&m_span, m_recordBase, r.speedInMph};
    plan.start = m_times.start;
    plan.length = GstClockTime(std::max<GstClockTimeDiff>(1, m_times.end - m_times.start));
    plan.tags = tags(file.target);
    QString error;
    for (std::size_t i = *found.firstInSpan; i < durations.size(); ++i) {
        // Each recording as the look left it, or opened again when the look
        // did not keep it; the other pictures' files of it beside it.
        const bool first = i == *found.firstInSpan;
        m_streams[0]->offset = found.offsets[i];
        std::vector<std::unique_ptr<CClipInput>> inputs;
        inputs.push_back(found.TakeInput(i));
        for (std::size_t k = 0; k < file.pictures.size(); ++k) {
            if (k > 0)
                inputs.push_back(nullptr);
            if (inputs[k])
                continue;
            const GstClockTimeDiff offset = m_streams[k]->offset;
            inputs[k] = std::make_unique<CClipInput>(file.pictures[k].at(qsizetype(i)));
            if (!inputs[k]->Open(m_cancel, error, first && from > offset ? std::optional<GstClockTime>(from - offset) : std::nullopt))
                return fail(SClipResult::InputError, error);
        }
        if (first) {
            for (std::size_t k = 1; k < inputs.size(); ++k)
                plan.others.push_back(inputs[k]->VideoCaps());
            if (!m_output->Build(std::move(plan), error))
                return fail(SClipResult::OutputError, error);
        }
        std::vector<CClipInput*> feeding;
        for (const auto& input : inputs)
            feeding.push_back(input.get());
        if (!feed(feeding, error))
            return fail(m_outputFailed ? SClipResult::OutputError : SClipResult::InputError, error);
        // The other pictures run on by their own lengths: a camera's file is
        // one timeline, whatever the main one's files last.
        for (std::size_t k = 1; k < inputs.size(); ++k)
            m_streams[k]->offset += GstClockTimeDiff(inputs[k]->Duration());
    }
    for (const auto& stream : m_streams)
        pushVideo(*stream, stream->retiming->Finish()); // a clip of its key frame alone
    if (!m_output->Finish(m_cancel, error))
        return fail(SClipResult::OutputError, error);
    m_output.reset();
    if (m_driveStart.isValid() && !stampCreationTime(file.writer->TemporaryPath(), driveStartClock()))
        return fail(SClipResult::OutputError, tr("Cannot write the creation time into %1").arg(ShownPath(file.target)));
    SClipResult done;
    done.outcome = SClipResult::Done;
    return done;
}

std::optional<std::vector<CClipJob::SVideoFile>> CClipJob::videoFiles(std::vector<std::unique_ptr<CSafeFileWriter>>& writers,
                                                                      QString& error) const
{
    const SClipRequest& r = m_request;
    // Each camera's files, by recording: the request's own first.
    std::vector<QStringList> cameras{r.videos};
    for (const SClipCamera& camera : r.cameras) {
        QStringList files = camera.videos;
        for (qsizetype i = 0; i < r.videos.size(); ++i) {
            if (i >= files.size() || files.at(i).isEmpty() || !QFileInfo(files.at(i)).isFile()) {
                error = tr("The %1 camera has no file of the recording %2").arg(camera.name, ShownPath(r.videos.at(i)));
                return std::nullopt;
            }
        }
        files = files.mid(0, r.videos.size());
        cameras.push_back(files);
    }
    const auto main = std::size_t(std::clamp(r.mainCamera, 0, int(cameras.size()) - 1));
    std::vector<SVideoFile> videos;
    switch (r.cameras.empty() ? EClipCameras::Main : r.cameraChoice) {
    case EClipCameras::Main:
        videos.push_back({writers[0].get(), m_files.video, {cameras[main]}});
        break;
    case EClipCameras::EachFile:
        for (std::size_t k = 0; k < cameras.size(); ++k)
            videos.push_back({writers[k].get(), k == 0 ? m_files.video : m_files.cameraVideos.at(qsizetype(k - 1)), {cameras[k]}});
        break;
    case EClipCameras::LaidOut: {
        SVideoFile laidOut{writers[0].get(), m_files.video, {cameras[main]}};
        for (std::size_t k = 0; k < cameras.size(); ++k)
            if (k != main)
                laidOut.pictures.push_back(cameras[k]);
        videos.push_back(std::move(laidOut));
        break;
    }
    }
    return videos;
}

SClipResult CClipJob::Run()
{
    EnsureGstInitialized();
    const SClipRequest& r = m_request;
    if (r.videos.isEmpty())
        return fail(SClipResult::InputError, tr("No recording to export"));
    if (!(r.from >= 0) || !(r.to >= 0) || (r.toVideo <= 0 && !(r.to > r.from)))
        return fail(SClipResult::InputError, tr("The span's end must come after its start"));
    QStringList cameraNames;
    QStringList inputs = r.videos;
    for (const SClipCamera& camera : r.cameras) {
        if (r.cameraChoice == EClipCameras::EachFile)
            cameraNames << camera.name;
        inputs += camera.videos;
    }
    m_files = ClipFilesFor(r.target, cameraNames);
    if (const SError allowed = CheckClipOutputs(m_files, inputs); !allowed.ok())
        return fail(SClipResult::OutputError, allowed.why);
    // What an export killed in this folder left behind goes before more is written.
    RemoveStaleTemporaries(QFileInfo(m_files.video).absolutePath());

    // All the files are staged first: an existing one is refused before any
    // work. The videos' writers come first, the side files' last.
    std::vector<std::unique_ptr<CSafeFileWriter>> writers;
    for (const QString& target : m_files.All())
        writers.push_back(std::make_unique<CSafeFileWriter>(target, r.existing));
    for (const auto& writer : writers) {
        if (const SError opened = writer->Open(); !opened.ok())
            return fail(SClipResult::OutputError, opened.why);
    }
    QString error;
    const std::optional<std::vector<SVideoFile>> videos = videoFiles(writers, error);
    if (!videos)
        return fail(SClipResult::InputError, error);
    for (std::size_t i = 0; i < videos->size(); ++i) {
        if (SClipResult written = writeVideo((*videos)[i], i, videos->size()); !written.ok())
            return written;
    }

    CSafeFileWriter& nmeaWriter = *writers[writers.size() - 2];
    CSafeFileWriter& gpxWriter = *writers.back();
    nmeaWriter.Write(m_spanNmea);
    gpxWriter.Write(GpxDocument({&m_span}, QFileInfo(m_files.video).completeBaseName()));
    if (m_cancel)
        return fail(SClipResult::Cancelled, {});
    // The files replace what they replace together or not at all.
    std::vector<CSafeFileWriter*> all;
    for (const auto& writer : writers)
        all.push_back(writer.get());
    if (const SError committed = CommitTogether(all); !committed.ok())
        return fail(SClipResult::OutputError, committed.why);
    SClipResult result;
    result.outcome = SClipResult::Done;
    result.files = {writers.front()->Target(), nmeaWriter.Target(), gpxWriter.Target(), {}};
    for (std::size_t k = 1; k + 2 < writers.size(); ++k)
        result.files.cameraVideos << writers[k]->Target();
    result.start = ClipSeconds(m_firstTimes.start);
    result.end = ClipSeconds(m_firstTimes.end);
    if (m_progress)
        m_progress(1.0);
    return result;
}

SClipResult ExportClip(const SClipRequest& request, const std::atomic<bool>& cancel, const std::function<void(double)>& progress)
{
    return CClipJob(request, cancel, progress).Run();
}

} // namespace wendax
