// The span marked with I and O over a drive's recordings: what the position
// slider shows on each recording and what the export is asked for.
#include "ui/panes/clip_marks.h"

#include "core/telemetry/nmea_writer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <string>

namespace {

using wendax::CClipMarks;

const QStringList kDrive{QStringLiteral("/card/REC/a.MOV"), QStringLiteral("/card/REC/b.MOV"), QStringLiteral("/card/REC/c.MOV")};

bool none(double v) { return std::isnan(v); }

} // namespace

TEST(ClipMarks, ASpanRunsOnAcrossTheDrivesRecordings)
{
    CClipMarks marks;
    marks.SetDrive(kDrive, QStringLiteral("id"));
    marks.SetCurrent(kDrive[0]);
    ASSERT_TRUE(marks.SetIn(12.5));
    // Only a start: the span runs on to the drive's end.
    auto s = marks.OnCurrent();
    EXPECT_DOUBLE_EQ(s.from, 12.5);
    EXPECT_TRUE(std::isinf(s.to) && s.to > 0);
    auto r = marks.Request();
    EXPECT_EQ(r.videos, kDrive);
    EXPECT_DOUBLE_EQ(r.from, 12.5);
    EXPECT_EQ(r.toVideo, 2);
    EXPECT_GT(r.to, 1e8);
    EXPECT_EQ(r.driveId, QStringLiteral("id"));

    marks.SetCurrent(kDrive[2]);
    ASSERT_TRUE(marks.SetOut(4));
    r = marks.Request();
    EXPECT_EQ(r.videos, kDrive);
    EXPECT_DOUBLE_EQ(r.to, 4);
    EXPECT_EQ(r.toVideo, 2);
    s = marks.OnCurrent();
    EXPECT_TRUE(std::isinf(s.from) && s.from < 0);
    EXPECT_DOUBLE_EQ(s.to, 4);
    marks.SetCurrent(kDrive[1]);
    s = marks.OnCurrent();
    EXPECT_TRUE(std::isinf(s.from) && std::isinf(s.to)) << "the span passes through the middle recording";

    // An end before the start drops the start: the span is the end's recording up to it.
    marks.SetCurrent(kDrive[0]);
    ASSERT_TRUE(marks.SetOut(3));
    EXPECT_FALSE(marks.HasIn());
    r = marks.Request();
    EXPECT_EQ(r.videos, QStringList{kDrive[0]});
    EXPECT_DOUBLE_EQ(r.from, 0);
    EXPECT_DOUBLE_EQ(r.to, 3);
    marks.SetCurrent(kDrive[1]);
    s = marks.OnCurrent();
    EXPECT_TRUE(none(s.from) && none(s.to)) << "a span wholly before this recording is not shown on it";
}

TEST(ClipMarks, AnotherDriveForgetsTheMarks)
{
    CClipMarks marks;
    marks.SetDrive(kDrive, QStringLiteral("id"));
    marks.SetCurrent(kDrive[1]);
    marks.SetIn(1);
    marks.SetDrive(kDrive, QStringLiteral("id"));
    EXPECT_TRUE(marks.HasIn()) << "the same drive again keeps them";
    marks.SetDrive({QStringLiteral("/card/REC/d.MOV")}, QStringLiteral("other"));
    EXPECT_TRUE(marks.IsEmpty());
    EXPECT_FALSE(marks.SetIn(1)) << "nothing is open yet";
    // A recording outside the drive it was told makes a drive of its own.
    marks.SetCurrent(QStringLiteral("/elsewhere/e.MOV"));
    ASSERT_TRUE(marks.SetIn(2));
    EXPECT_EQ(marks.Request().videos, QStringList{QStringLiteral("/elsewhere/e.MOV")});
}

// The records the catalog holds go with the span's recordings, and the same
// drive handed again brings the records read since.
TEST(ClipMarks, TheCatalogsRecordsGoWithTheSpansRecordings)
{
    using wendax::DriveRecords;
    const auto recordsOf = [](std::vector<std::size_t> counts) {
        auto records = std::make_shared<DriveRecords>();
        for (std::size_t n : counts) {
            if (n == 0) {
                records->emplace_back();
                continue;
            }
            // n seconds of fixes, told apart by their count.
            wendax::CGPSInfo info;
            std::string text;
            for (std::size_t i = 0; i < n; ++i) {
                text += wendax::NmeaSentence(QByteArray::fromStdString("GPRMC,08151" + std::to_string(i) + ".000,A,4000.0000,N,10000.0000,E,10.00,90.00,161226,,,A")).toStdString();
            }
            info.LoadNmeaText(text);
            records->push_back(info);
        }
        return records;
    };
    CClipMarks marks;
    marks.SetDrive(kDrive, QStringLiteral("id"), {}, {}, recordsOf({1, 0, 3}));
    marks.SetCurrent(kDrive[1]);
    ASSERT_TRUE(marks.SetIn(2));
    auto r = marks.Request();
    ASSERT_NE(r.telemetry, nullptr);
    ASSERT_EQ(r.telemetry->size(), 2u) << "b and c";
    EXPECT_FALSE((*r.telemetry)[0].has_value()) << "b's are not read yet";
    ASSERT_TRUE((*r.telemetry)[1].has_value());
    EXPECT_EQ((*r.telemetry)[1]->GetGPSCount(), 3u);

    marks.SetDrive(kDrive, QStringLiteral("id"), {}, {}, recordsOf({1, 2, 3}));
    EXPECT_TRUE(marks.HasIn()) << "the same drive keeps its marks";
    r = marks.Request();
    ASSERT_EQ(r.telemetry->size(), 2u);
    EXPECT_EQ((*r.telemetry)[0]->GetGPSCount(), 2u);

    marks.SetDrive(kDrive, QStringLiteral("id"), {}, {}, recordsOf({1}));
    EXPECT_EQ(marks.Request().telemetry, nullptr) << "records that are not the drive's are not handed on";
}

// The export offers the other cameras that every recording of the span has.
TEST(ClipMarks, TheCamerasOfTheSpansRecordings)
{
    using wendax::EChannel;
    using wendax::SXRKChannelItem;
    const auto file = [](const char* name) { return QStringLiteral("/card/REC/") + QLatin1String(name); };
    CClipMarks marks;
    // b has no interior file.
    marks.SetDrive(kDrive, QStringLiteral("id"), {},
                   {{{EChannel::Rear, file("aR.MOV")}, {EChannel::Interior, file("aI.MOV")}},
                    {{EChannel::Rear, file("bR.MOV")}},
                    {{EChannel::Interior, file("cI.MOV")}, {EChannel::Rear, file("cR.MOV")}}});
    marks.SetCurrent(kDrive[0]);
    marks.SetOut(3);
    auto r = marks.Request();
    ASSERT_EQ(r.cameras.size(), 2u);
    EXPECT_EQ(r.cameras[0].name, QStringLiteral("rear"));
    EXPECT_EQ(r.cameras[0].videos, QStringList{file("aR.MOV")});
    EXPECT_EQ(r.cameras[1].name, QStringLiteral("interior"));

    marks.SetIn(1);
    marks.SetCurrent(kDrive[2]);
    marks.SetOut(2);
    r = marks.Request();
    ASSERT_EQ(r.cameras.size(), 1u) << "b lacks the interior camera";
    EXPECT_EQ(r.cameras[0].videos, (QStringList{file("aR.MOV"), file("bR.MOV"), file("cR.MOV")}));
}
