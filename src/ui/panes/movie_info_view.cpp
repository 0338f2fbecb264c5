/*
 * Joins the telemetry of a drive's videos into one track and draws it as a strip of instruments.
 * LoadTrack fills the merged samples and event marks, turns them into pixel points, sends the
 * track to the main frame and then copies the playing video's own records. Two indexes are in use:
 * m_nCurrentIndex counts seconds within the playing video, and adding m_nPlayingTrackStart gives
 * the place in the merged track. SetCurrentIndex moves that second and requests a repaint, and
 * paintEvent draws from the stored state. The free functions hold the geometry and picture
 * choices, so they work without a widget. A resize changes the layout first and then the points
 * that depend on it.
 */
#include "ui/panes/movie_info_view.h"

#include "core/files/folders.h"
#include "core/scan/recording_records.h"
#include "core/settings_store.h"
#include "core/telemetry/gsensor_colours.h"
#include "core/telemetry/track_merge.h"
#include "core/track_page.h"
#include "ui/art/instruments_art.h"
#include "ui/frame/hub_messages.h"
#include "ui/panes/event_texts.h"
#include "ui/widgets/gradient_fill.h"

#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace wendax {

namespace {

constexpr QRgb kPaneTop = qRgb(238, 238, 238);
constexpr QRgb kPaneBottom = qRgb(172, 172, 172);
constexpr QRgb kMarkGrey = qRgb(93, 93, 93);
// Above this height the strip asks the frame to give the rest to the panel.
constexpr int kMaxStripHeight = 140;
// Radius of the acceleration dot's square (85 pixels across).
constexpr int kDotRadius = 42;
constexpr int kDotSquare = 85;

} // namespace

// Works in unscaled pixels from left to right, each rectangle placed from the one before. The
// header's default strip width is large enough to leave the graph at its full frame width.
SInfoLayout ComputeInfoLayout(QSize gaugeSize, QSize dialSize, QSize frameSize, int stripWidth)
{
    SInfoLayout l;
    l.gauge = {5, 5, 5 + gaugeSize.width(), 5 + gaugeSize.height()};
    l.speedText = {l.gauge.left + 43, l.gauge.top + 76, l.gauge.left + 77, l.gauge.top + 90};
    l.compass = {l.gauge.right + 5, 0, l.gauge.right + 5 + dialSize.width(), dialSize.height()};
    const int graphLeft = l.compass.right + 5;
    // The 3 keeps a margin at the strip's right side. With graphLeft at 300 and a strip of 700,
    // 397 pixels are asked for, then held between the narrowest and the full frame. The minimum
    // must not exceed frameSize.width(), or std::clamp has no defined result.
    const int graphWidth = std::clamp(stripWidth - graphLeft - 3, art::kMinGraphFrameWidth, frameSize.width());
    l.graph = {graphLeft, 9, graphLeft + graphWidth, 9 + frameSize.height()};
    // The right inset of 179 is fixed and holds the axis text, which ends 3 pixels inside the
    // graph. A narrower graph therefore takes its loss from the plot alone, whose width is the
    // graph's minus 186.
    l.plot = {l.graph.left + 7, l.graph.top + 6, l.graph.right - 179, l.graph.bottom - 7};
    l.axisText = {l.plot.right + 57, l.graph.top, l.plot.right + 176, l.graph.bottom};
    return l;
}

qreal InfoStripScale(QSize size)
{
    // The compass is the tallest instrument, at the strip's top.
    const int height = art::kCompassSize.height();
    // A strip width of 0 drives the graph to its minimum, so this right edge is the least width
    // that shows all the instruments.
    const int width = ComputeInfoLayout(art::kSpeedDialSize, art::kCompassSize, art::kGraphFrameSize, 0).axisText.right;
    if (size.width() <= 0 || size.height() <= 0)
        return 1.0;
    // The tighter direction decides, and 1.0 caps the result so that a large pane does not enlarge
    // the pictures. A pane half as high as the compass gives 0.5 at most.
    return std::min({1.0, qreal(size.height()) / height, qreal(size.width()) / width});
}

double SpeedInUnit(double kmh, ESpeedUnit unit)
{
    constexpr double kKmPerMile = 1.609344;
    return unit == ESpeedUnit::Mph ? kmh / kKmPerMile : kmh;
}

QString SpeedText(const S_GPSINFO* record, ESpeedUnit unit)
{
    // The test is on the speed before truncation, so a valid 0.5 km/h reads "0" and not "--". In
    // mph, 100 km/h becomes 62.1 and reads "62".
    if (record && record->cStatus == 'A' && record->dbSpeed > 0)
        return QString::number(TruncToInt32(SpeedInUnit(record->dbSpeed, unit)));
    return QStringLiteral("--");
}

int SpeedDialPicture(const S_GPSINFO* record, ESpeedUnit unit)
{
    const bool mph = unit == ESpeedUnit::Mph;
    // The fix status is not looked at here, so a record without a valid fix still sets the dial
    // while SpeedText gives "--".
    const int s = record ? TruncToInt32(SpeedInUnit(record->dbSpeed, unit)) : 0;
    const int first = mph ? art::kBmpSpeedDialMphFirst : art::kBmpSpeedDialFirst;
    const int last = mph ? art::kBmpSpeedDialMphLast : art::kBmpSpeedDialLast;
    if (s < 0 || s > (last - first) * 5)
        return -1;
    // Pictures are 5 units apart and adding 2 picks the nearest: 62 gives 64 / 5 = 12 and 63 gives
    // 65 / 5 = 13. The range check above keeps the result from passing `last`.
    return first + (s + 2) / 5;
}

int CompassRingPicture(int course)
{
    if (course < 0 || course > 360)
        return -1;
    // North needs its own case: the formula below would give 360 / 30 + 1 = 13 for 0, one past the
    // twelfth ring. A course of 360 gives 1 there, the same ring as this one.
    if (course == 0)
        return art::kBmpCompassRingFirst;
    // The division drops the remainder, so each ring covers 30 degrees: 331 to 360 give the first,
    // 90 gives 270 / 30 + 1 = 10, and 1 gives 11 + 1 = 12.
    return art::kBmpCompassDial + (360 - course) / 30 + 1;
}

QPoint AccelerationDotOffset(const S_GSENSOR* sample)
{
    if (!sample)
        return {kDotRadius + 1, kDotRadius + 1};
    // The axis values are taken in single precision.
    const int sy = int(std::trunc(float(sample->dbY) / 2000.0f * float(kDotRadius)));
    const int sx = int(std::trunc(float(sample->dbX) / 2000.0f * float(kDotRadius)));
    // The axes are crossed: Y moves the dot sideways, positive to the left, and X moves it down.
    // With both at 1000, sy and sx are 21 and the dot sits at (22, 64). The extra pixel for values
    // from zero up makes a zero sample land on (43, 43), the same place as no sample.
    return {kDotRadius - sy + (sy >= 0 ? 1 : 0), kDotRadius + sx + (sx >= 0 ? 1 : 0)};
}

std::vector<int> MinuteMarkXs(const SInfoRect& plot, int recordCount)
{
    std::vector<int> xs;
    if (recordCount <= 0)
        return xs;
    // One record counts as one second, so a drive under 60 records has no marks. For 150 records
    // on a plot 300 wide the marks lie 120 and 240 from its left. The product is taken in 64 bits
    // so that long drives do not overflow.
    for (int j = 1; j <= recordCount / 60; ++j)
        xs.push_back(plot.left + int((std::int64_t(j) * 60 * plot.width()) / recordCount));
    return xs;
}

int PositionLineX(const SInfoRect& plot, int index, int recordCount)
{
    if (recordCount <= 0)
        return plot.left;
    // Dividing by the count gives each record an equal slice and returns the slice's left edge:
    // index 75 of 150 on a plot 300 wide lies 150 from the left.
    return plot.left + int((std::int64_t(plot.width()) * index) / recordCount);
}

QPoint GraphPoint(const SInfoRect& plot, int i, int m, double value)
{
    // Dividing by m - 1 puts the first record on the plot's left edge and the last on its right.
    // The lower bound of 1 avoids a division by zero for a track of one record.
    const int x = plot.left + int((std::int64_t(plot.width()) * i) / std::max(m - 1, 1));
    const int half = plot.height() / 2;
    // Zero lies on the middle line and 2000 at the top. In a plot 100 high, 1000 gives 50 * 0.5 =
    // 25 pixels below the top, and -2000 gives 100. Larger values are not cut off.
    const int y = plot.top + int(std::trunc(half * (1.0 - value / 2000.0)));
    return {x, y};
}

CXRKMovieInfoView::CXRKMovieInfoView(QWidget* parent)
    : QWidget(parent)
{
    m_layout = ComputeInfoLayout(art::kSpeedDialSize, art::kCompassSize, art::kGraphFrameSize);
}

CXRKMovieInfoView::~CXRKMovieInfoView() = default;

void CXRKMovieInfoView::ReleaseRecording()
{
    // Null arguments run the whole load, so the old state is cleared and the main frame also
    // receives a track with nothing appended.
    LoadTrack(nullptr, nullptr);
}

// Everything of the previous drive is dropped first, so the steps below start from empty whichever
// argument is null. A segment without a playing video gives the track to the map but leaves the
// strip showing just the speedometer.
void CXRKMovieInfoView::LoadTrack(SXRKSegmentExtItem* segment, SXRKVideoExtItem* playingVideo)
{
    m_bHasContainer = false;
    m_gps.clear();
    m_gsensor.clear();
    m_nPlayingTrackStart = 0;
    m_nRecordCount = 0;
    m_nCurrentIndex = 0;
    m_samples.clear();
    m_hasSample.clear();
    for (auto& axis : m_points)
        axis.clear();

    // The message below carries a pointer to this local, so the track must be read or copied
    // before SendToMainFrame returns.
    STrackPoints track;
    if (segment) {
        for (SXRKVideoExtItem* video : segment->vecVideo) {
            if (!video || !AppendVideoTrack(track, *video))
                continue;
            // The G-sensor samples of the appended records, where they exist.
            const CGPSInfo& info = video->gpsInfo;
            // The records just appended are those beyond the samples held so far: with 60 samples
            // and nCount now 180, 120 are to be added. This keeps m_samples at one entry per
            // merged record.
            const std::size_t n = std::size_t(track.nCount) - m_samples.size();
            for (std::size_t i = 0; i < n; ++i) {
                const S_GSENSOR* sample = info.GetGSensor(i);
                // An empty sample holds the place of a missing one so that later indexes stay
                // aligned; m_hasSample tells it from a real reading of zero.
                m_samples.push_back(sample ? *sample : S_GSENSOR{});
                m_hasSample.push_back(sample ? 1 : 0);
            }
        }
    }
    m_nRecordCount = track.nCount;
    m_eventMarks.clear();
    // Has to come after the merge and before the send, because it adds the event pins to the same
    // track.
    if (segment)
        takeEvents(*segment, track);
    computeGraphPoints();
    SendToMainFrame(SHubMessage{UM_SHOW_TRACK, 0, nullptr, nullptr, &track});

    if (playingVideo) {
        // These copies are indexed by the second within this video, unlike m_samples, which
        // follows the merged track.
        const CGPSInfo& info = playingVideo->gpsInfo;
        m_gps.reserve(info.GetGPSCount());
        for (std::size_t i = 0; i < info.GetGPSCount(); ++i)
            m_gps.push_back(*info.GetGPSInfo(i));
        m_gsensor.reserve(info.GetGSensorCount());
        for (std::size_t i = 0; i < info.GetGSensorCount(); ++i)
            m_gsensor.push_back(*info.GetGSensor(i));
        m_nPlayingTrackStart = playingVideo->nTrackStart;
        m_bHasContainer = true;
    }
    update();
}

void CXRKMovieInfoView::takeEvents(const SXRKSegmentExtItem& segment, STrackPoints& track)
{
    for (const SDriveEvent& e : segment.vecEvents) {
        // An event names its recording by index into vecVideo; one that points outside it gets
        // neither mark nor pin.
        if (e.recording < 0 || std::size_t(e.recording) >= segment.vecVideo.size())
            continue;
        const SXRKVideoExtItem* video = segment.vecVideo[std::size_t(e.recording)];
        // A recording without GPS records has no place in the merged track.
        if (video->gpsInfo.GetGPSCount() > 0 && e.recordingSecond < int(video->gpsInfo.GetGPSCount()))
            m_eventMarks.push_back({video->nTrackStart + e.recordingSecond, e.kind});
        // The pin uses the event's own coordinates, so an event can be on the map although it has
        // no mark on the graph.
        track.pins.push_back({double(e.lat), double(e.lon), EventKindColour(e.kind).name().toLatin1(), EventPinLabel(e)});
    }
}

void CXRKMovieInfoView::WritePositionFile(int index)
{
    // The namespace must be spelled out, because inside the class the member of the same name
    // hides the free function.
    wendax::WritePositionFile(GetTempFolder(), index);
}

// The result tells whether the second has a record with a valid fix, not whether the strip moved:
// a second without a fix is stored and repainted, yet returns false.
bool CXRKMovieInfoView::SetCurrentIndex(int second)
{
    // The upper limit is the merged track's count, so a second past the playing video's own
    // records is accepted here; currentRecord then finds nothing for it.
    if (!m_bHasContainer || second < 0 || second >= m_nRecordCount)
        return false;
    if (second != m_nCurrentIndex) {
        m_nCurrentIndex = second;
        // The G-sensor values and the position line follow the picture also
        // through seconds without a fix.
        update();
    }
    const S_GPSINFO* record = currentRecord();
    if (!record || record->cStatus != 'A')
        return false;
    update();
    return true;
}

// The pointer leads into m_gps and stays valid until the next LoadTrack.
const S_GPSINFO* CXRKMovieInfoView::currentRecord() const
{
    if (!m_bHasContainer || m_nCurrentIndex < 0 || std::size_t(m_nCurrentIndex) >= m_gps.size())
        return nullptr;
    return &m_gps[std::size_t(m_nCurrentIndex)];
}

const S_GSENSOR* CXRKMovieInfoView::currentSample() const
{
    // Checked against its own vector, since a video may hold fewer G-sensor samples than GPS
    // records.
    if (!m_bHasContainer || m_nCurrentIndex < 0 || std::size_t(m_nCurrentIndex) >= m_gsensor.size())
        return nullptr;
    return &m_gsensor[std::size_t(m_nCurrentIndex)];
}

// Over the merged track: each record of the drive has its own place across
// the plot, so the curves, the minute marks and the position line share one
// time axis.
void CXRKMovieInfoView::computeGraphPoints()
{
    const std::size_t count = std::size_t(std::max(m_nRecordCount, 0));
    // All three arrays get one entry per record even where no sample exists. Painting walks them
    // together with m_hasSample, so their lengths must agree.
    for (auto& axis : m_points)
        axis.assign(count, QPoint(0, 0));
    for (std::size_t i = 0; i < count && i < m_samples.size(); ++i) {
        if (!m_hasSample[i])
            continue;
        const S_GSENSOR& s = m_samples[i];
        m_points[0][i] = GraphPoint(m_layout.plot, int(i), m_nRecordCount, s.dbX);
        m_points[1][i] = GraphPoint(m_layout.plot, int(i), m_nRecordCount, s.dbY);
        m_points[2][i] = GraphPoint(m_layout.plot, int(i), m_nRecordCount, s.dbZ);
    }
    ++m_nGraphComputations;
}

void CXRKMovieInfoView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_scale = InfoStripScale(size());
    // The layout is in unscaled pixels while the painter shrinks it, so the width is divided by
    // the scale: 400 pixels at 0.5 are laid out as 800. The scale must therefore be set first.
    m_layout = ComputeInfoLayout(art::kSpeedDialSize, art::kCompassSize, art::kGraphFrameSize, int(width() / m_scale));
    // The points are stored as pixel positions in the old plot and would no longer fit the new
    // one.
    if (m_nRecordCount > 0)
        computeGraphPoints();
    if (event->size().height() > kMaxStripHeight)
        PostToMainFrame(UM_FIT_PANEL_HEIGHT);
}

const QPixmap& CXRKMovieInfoView::graphFramePicture()
{
    const int width = m_layout.graph.right - m_layout.graph.left;
    const qreal dpr = devicePixelRatioF();
    // The frame depends on both its width and the pixel ratio, so a move to a screen with another
    // ratio redraws it even at the same width.
    if (m_graphFrame.isNull() || m_graphFrameWidth != width || m_graphFrame.devicePixelRatio() != dpr) {
        m_graphFrame = QPixmap::fromImage(art::GraphFrameImage(width, dpr));
        m_graphFrameWidth = width;
    }
    return m_graphFrame;
}

const QPixmap& CXRKMovieInfoView::picture(int id)
{
    const qreal dpr = devicePixelRatioF();
    // Every cached picture was drawn for the old ratio, so all go at once. The initial ratio of 0
    // makes the first call take this branch too.
    if (dpr != m_pictureDpr) {
        m_pictures.clear();
        m_pictureDpr = dpr;
    }
    auto it = m_pictures.find(id);
    if (it == m_pictures.end())
        it = m_pictures.insert(id, QPixmap::fromImage(art::InstrumentImage(id, dpr)));
    // The reference points into the hash and a later insertion may invalidate it, so use it before
    // asking for another picture.
    return *it;
}

void CXRKMovieInfoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Filled before the painter is scaled, so the background covers the whole widget.
    FillVerticalGradient(p, rect(), kPaneTop, kPaneBottom);
    if (m_scale < 1.0) {
        p.scale(m_scale, m_scale);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    // Drawn without a recording as well: the null record then gives the dial at 0 and "--".
    paintSpeedometer(p);
    if (m_bHasContainer) {
        paintCompassAndGraph(p);
        paintAxisValues(p);
    }
}

void CXRKMovieInfoView::paintSpeedometer(QPainter& p)
{
    const S_GPSINFO* record = currentRecord();
    const ESpeedUnit unit = RenderSettings().SpeedUnit;
    const int dial = SpeedDialPicture(record, unit);
    if (dial < 0)
        return;
    p.drawPixmap(m_layout.gauge.toQRect(), picture(dial));
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(m_layout.speedText.toQRect(), Qt::AlignCenter | Qt::TextSingleLine, SpeedText(record, unit));
}

void CXRKMovieInfoView::paintCompassAndGraph(QPainter& p)
{
    const S_GPSINFO* record = currentRecord();
    const int ring = CompassRingPicture(record ? record->nAngle : 0);
    if (ring < 0)
        return;
    const QRect compass = m_layout.compass.toQRect();
    p.drawPixmap(compass, picture(art::kBmpCompassDial));
    p.drawPixmap(compass, picture(ring));

    const int x0 = m_layout.compass.left + (m_layout.compass.width() - kDotSquare) / 2;
    const int y0 = m_layout.compass.top + (m_layout.compass.height() - kDotSquare) / 2;
    const QPoint offset = AccelerationDotOffset(currentSample());
    // The saved state keeps the antialiasing, red pen and brush away from the graph that follows.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 1));
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(x0 + offset.x() - 2, y0 + offset.y() - 2, 4, 4));
    p.restore();

    p.drawPixmap(m_layout.graph.toQRect(), graphFramePicture());

    const SInfoRect& plot = m_layout.plot;
    QFont markFont(QStringLiteral("Arial"));
    markFont.setPointSize(8);
    p.setFont(markFont);
    int j = 1;
    for (const int x : MinuteMarkXs(plot, m_nRecordCount)) {
        p.setPen(QPen(QColor(kMarkGrey), 1));
        p.drawLine(x, plot.top, x, plot.bottom);
        p.drawText(QRect(x + 2, plot.bottom - 25, 48, 25), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   tr("%1min").arg(j++));
    }

    for (int axis = 0; axis < 3; ++axis) {
        p.setPen(QPen(QColor(kGSensorAxisColours[axis]), 1));
        // One polyline per run of records that have a sample: a record
        // without one is a gap, not a line to the corner.
        const std::vector<QPoint>& points = m_points[std::size_t(axis)];
        // With sample flags 1, 1, 0, 1, 1, 1 the loop draws points 0 to 1 and then 3 to 5.
        std::size_t i = 0;
        while (i < points.size()) {
            while (i < points.size() && !m_hasSample[i])
                ++i;
            const std::size_t start = i;
            while (i < points.size() && m_hasSample[i])
                ++i;
            if (i > start)
                p.drawPolyline(points.data() + start, int(i - start));
        }
    }

    paintEventMarks(p);
    // Shifts the second within the video into the merged track: a start of 120 and second 15 give
    // record 135. The limit holds the line at the last record.
    const int place = std::min(m_nPlayingTrackStart + m_nCurrentIndex, std::max(m_nRecordCount - 1, 0));
    const int x = PositionLineX(plot, place, m_nRecordCount);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(x, plot.top, x, plot.bottom);
}

void CXRKMovieInfoView::paintEventMarks(QPainter& p)
{
    // A line of the kind's colour through the plot, with a notch at its top
    // so that it reads over the axes' traces.
    const SInfoRect& plot = m_layout.plot;
    for (const SEventMark& mark : m_eventMarks) {
        const int x = PositionLineX(plot, std::min(mark.index, std::max(m_nRecordCount - 1, 0)), m_nRecordCount);
        const QColor colour = EventKindColour(mark.kind);
        p.setPen(QPen(colour, 1, Qt::DashLine));
        p.drawLine(x, plot.top, x, plot.bottom);
        // Seven pixels wide from x - 3, so the notch is centred on the line.
        p.fillRect(QRect(x - 3, plot.top, 7, 6), colour);
    }
}

void CXRKMovieInfoView::paintAxisValues(QPainter& p)
{
    const S_GSENSOR* sample = currentSample();
    // Without a sample the three lines read 0.000. A value of 1234 reads 1.234 after the division
    // below.
    const float values[] = {sample ? float(sample->dbX) : 0.0f, sample ? float(sample->dbY) : 0.0f,
                            sample ? float(sample->dbZ) : 0.0f};
    const char* const names[] = {"X:%1", "Y:%1", "Z:%1"};
    p.setFont(font());
    QRect line = m_layout.axisText.toQRect().translated(0, 40);
    for (int axis = 0; axis < 3; ++axis) {
        p.setPen(QColor(kGSensorAxisColours[axis]));
        p.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromLatin1(names[axis]).arg(double(values[axis] / 1000.0f), 0, 'f', 3));
        line.translate(0, 15);
    }
}

} // namespace wendax
