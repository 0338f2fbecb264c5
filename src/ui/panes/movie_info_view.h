#pragma once
// CXRKMovieInfoView: the telemetry strip under the playback panel. It shows
// the speedometer, the compass with a dot for the horizontal acceleration,
// the three G-sensor axes over the whole drive with minute marks and a line
// at the play position, and the current axis values. It owns the drive's
// merged track: when a recording is chosen it joins the telemetry of the
// drive's videos, hands the positions to the map (through the main frame)
// and keeps the graph points; during playback it writes the position file
// and selects the record of the second; it tells the user of a snapshot
// that could not be filed.

#include "core/settings_store.h"
#include "core/telemetry/gps_info.h"
#include "ui/frame/pane_interfaces.h"

#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QWidget>

#include <array>
#include <vector>

namespace wendax {

// A rectangle as left, top, right, bottom, right and bottom outside it: the
// strip's geometry is given that way and computed in integers.
struct SInfoRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    QRect toQRect() const { return QRect(left, top, width(), height()); }
    bool operator==(const SInfoRect&) const = default;
};

// The strip's rectangles, from the instruments' picture sizes.
struct SInfoLayout {
    SInfoRect gauge;
    SInfoRect speedText;
    SInfoRect compass;
    SInfoRect graph;
    SInfoRect plot;
    SInfoRect axisText;
};
// In a strip `stripWidth` wide the graph gives up what does not fit (down to
// art::kMinGraphFrameWidth); the gauges keep their sizes.
SInfoLayout ComputeInfoLayout(QSize gaugeSize, QSize dialSize, QSize frameSize, int stripWidth = 1 << 20);
// How much smaller than its pixel sizes the strip draws in a pane of `size`
// so that all of it shows (1 where there is room): the instruments' height,
// and the gauges with the narrowest graph across.
qreal InfoStripScale(QSize size);

// The strip's rules, free of the widget.
// A record's speed (km/h) in the unit shown.
double SpeedInUnit(double kmh, ESpeedUnit unit);
// "%d" of the truncated speed in the unit for a valid fix moving faster than
// 0, else "--".
QString SpeedText(const S_GPSINFO* record, ESpeedUnit unit = ESpeedUnit::Kmh);
// For the truncated speed s in the unit (0 without a record): picture
// 200 + (s + 2) / 5 in km/h, 250 + (s + 2) / 5 in mph; -1 when s lies outside
// the dial's scale, 0 ... 240 km/h or 0 ... 150 mph (nothing of the
// speedometer is drawn).
int SpeedDialPicture(const S_GPSINFO* record, ESpeedUnit unit = ESpeedUnit::Kmh);
// Compass ring for a course: 301 for 0, else 300 + (360 - c) / 30 + 1;
// -1 outside 0 ... 360 (neither compass nor graph is drawn).
int CompassRingPicture(int course);
// Offsets of the acceleration dot in the 85-pixel square (43, 43 without a sample).
QPoint AccelerationDotOffset(const S_GSENSOR* sample);
// x of the minute marks 1 ... count / 60 on the plot.
std::vector<int> MinuteMarkXs(const SInfoRect& plot, int recordCount);
// x of the position line for a place in the merged track.
int PositionLineX(const SInfoRect& plot, int index, int recordCount);
// Graph point of record i of m for one axis value (thousandths of g).
QPoint GraphPoint(const SInfoRect& plot, int i, int m, double value);

class CXRKMovieInfoView : public QWidget, public IInfoPane {
    Q_OBJECT
public:
    explicit CXRKMovieInfoView(QWidget* parent = nullptr);
    ~CXRKMovieInfoView() override;

    // IInfoPane
    void LoadTrack(SXRKSegmentExtItem* segment, SXRKVideoExtItem* playingVideo) override;
    void WritePositionFile(int index) override;
    bool SetCurrentIndex(int second) override;
    // Nothing is open: the strip shows no telemetry of the recording that was.
    void ReleaseRecording() override;

    // State, for the frame's tests and the screenshots.
    int RecordCount() const { return m_nRecordCount; }
    int CurrentIndex() const { return m_nCurrentIndex; }
    bool HasCurrentContainer() const { return m_bHasContainer; }
    const SInfoLayout& Layout() const { return m_layout; }
    qreal Scale() const { return m_scale; }
    // One array per axis X, Y, Z; record-count entries, (0, 0) where the
    // record has no G-sensor sample.
    const std::array<std::vector<QPoint>, 3>& GraphPoints() const { return m_points; }
    // The drive's events on the graph: each one's place in the merged track
    // and its kind, time order.
    struct SEventMark {
        int index = 0;
        EEventKind kind = EEventKind::Stop;
    };
    const std::vector<SEventMark>& EventMarks() const { return m_eventMarks; }
    // Times the graph points were computed (new track, size change).
    int GraphComputations() const { return m_nGraphComputations; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void computeGraphPoints();
    const S_GPSINFO* currentRecord() const;
    // The graph's frame at the width the layout gives it, drawn once per width.
    const QPixmap& graphFramePicture();
    const S_GSENSOR* currentSample() const;
    const QPixmap& picture(int id);

    void paintSpeedometer(QPainter& p);
    void paintCompassAndGraph(QPainter& p);
    void paintAxisValues(QPainter& p);
    void paintEventMarks(QPainter& p);
    // The drive's events as graph marks and as the map's pins.
    void takeEvents(const SXRKSegmentExtItem& segment, STrackPoints& track);

    SInfoLayout m_layout;
    // The playing video's records (copied: the catalog may replace its
    // records while the strip still shows the last recording).
    bool m_bHasContainer = false;
    std::vector<S_GPSINFO> m_gps;
    std::vector<S_GSENSOR> m_gsensor;
    int m_nPlayingTrackStart = 0;

    int m_nRecordCount = 0;
    qreal m_scale = 1.0;
    int m_nCurrentIndex = 0;
    // The merged track's G-sensor samples, one per record, and whether the
    // record has one; the graph points are computed from these.
    std::vector<S_GSENSOR> m_samples;
    std::vector<char> m_hasSample;
    std::array<std::vector<QPoint>, 3> m_points;
    std::vector<SEventMark> m_eventMarks;
    int m_nGraphComputations = 0;

    QHash<int, QPixmap> m_pictures; // drawn on first use at the current pixel ratio
    qreal m_pictureDpr = 0;
    QPixmap m_graphFrame; // graphFramePicture()
    int m_graphFrameWidth = 0;
};

} // namespace wendax
