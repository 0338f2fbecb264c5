// The recordings list on hand-made catalog entries: the rows a catalog gives,
// the snapshot rows that follow the opened video, moving by kind with and
// without wrap, the keys, the row texts, and the picture cache.

#include "core/scan/recording_records.h"
#include "test_support.h"
#include "ui/panes/camera_names.h"
#include "ui/panes/picture_cache.h"
#include "ui/panes/recording_delegate.h"
#include "ui/panes/recording_rows.h"
#include "ui/panes/recordings_list.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QDeadlineTimer>
#include <QImage>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <deque>
#include <map>
#include <set>

namespace wendax {
namespace {

using test::waitFor;

class Catalog {
public:
    Catalog() { m_ext.szExt = QStringLiteral("mov"); }

    SXRKVideoExtItem* video(const QString& name)
    {
        m_videos.push_back(std::make_unique<SXRKVideoExtItem>(&m_ext, QStringLiteral("/nowhere"), name,
                                                              QStringLiteral("0123456789abcdef0123456789abcdef"), false));
        return m_videos.back().get();
    }
    // Segments of the given sizes, videos named v0, v1, ...
    std::deque<SXRKSegmentExtItem>& segments(std::initializer_list<int> sizes)
    {
        for (int size : sizes) {
            SXRKVideoExtItem* first = video(QStringLiteral("v%1").arg(m_videos.size()));
            m_segments.emplace_back(first);
            for (int i = 1; i < size; ++i)
                m_segments.back().vecVideo.push_back(video(QStringLiteral("v%1").arg(m_videos.size())));
        }
        return m_segments;
    }
    SXRKVideoExtItem* at(int i) const { return m_videos[std::size_t(i)].get(); }

    // Snapshots the list "finds on disk" for each video when it is selected.
    std::map<const SXRKVideoExtItem*, int> snapshotCount;
    std::function<void(SXRKVideoExtItem&)> reader()
    {
        return [this](SXRKVideoExtItem& v) {
            v.vecImage.clear();
            for (int i = 0; i < snapshotCount[&v]; ++i)
                v.vecImage.emplace_back(&v, QStringLiteral("/nowhere/%1_%2.jpg").arg(v.szFileName.str()).arg(i),
                                        QStringLiteral("00:0%1").arg(i), double(i));
        };
    }

private:
    SXRKExtItem m_ext;
    std::vector<std::unique_ptr<SXRKVideoExtItem>> m_videos;
    std::deque<SXRKSegmentExtItem> m_segments;
};

// Kinds of the rows: 's' spacer, 'v' video, 'i' snapshot.
QString rowKinds(const CListBoxCH& list)
{
    QString kinds;
    for (int i = 0; i < list.GetCount(); ++i) {
        const SXRKFileExtItem* e = list.EntryAt(i);
        kinds += !e ? u's' : (e->nType == kEntryVideo ? u'v' : u'i');
    }
    return kinds;
}

TEST(RecordingsListTest, SegmentsGiveASpacerAndTheirVideosEmptyOnesNothing)
{
    Catalog catalog;
    auto& segments = catalog.segments({1, 2, 1});
    CListBoxCH list;
    SXRKSegmentExtItem empty(catalog.video(QStringLiteral("lonely")));
    empty.vecVideo.clear();
    for (auto& s : segments)
        list.AddEntry(&s);
    list.AddEntry(&empty);
    EXPECT_EQ(rowKinds(list), QStringLiteral("svsvvsv"));
    EXPECT_EQ(list.EntryAt(4), catalog.at(2));
    EXPECT_EQ(catalog.at(2)->nLevel, 1);
    EXPECT_EQ(RowIndent(*catalog.at(2)), 20);
    EXPECT_EQ(list.GetSelectedEntry(), nullptr);
    // Heights: 1 for a spacer, 66 for a row.
    EXPECT_EQ(list.visualRect(list.Rows()->index(0)).height(), kSpacerRowHeight);
    EXPECT_EQ(list.visualRect(list.Rows()->index(1)).height(), kEntryRowHeight);
}

TEST(RecordingsListTest, SnapshotRowsOfTheOpenedVideoMoveUnderTheNextOne)
{
    Catalog catalog;
    auto& segments = catalog.segments({2, 1});
    SXRKVideoExtItem* a = catalog.at(0);
    SXRKVideoExtItem* b = catalog.at(2);
    catalog.snapshotCount[a] = 3;
    catalog.snapshotCount[b] = 1;
    CListBoxCH list;
    list.SetSnapshotReader(catalog.reader());
    for (auto& s : segments)
        list.AddEntry(&s);

    ASSERT_TRUE(list.SelectEntry(a));
    EXPECT_EQ(rowKinds(list), QStringLiteral("sviiivsv"));
    EXPECT_EQ(list.m_pOpenedVideo, a);
    EXPECT_EQ(RowIndent(*list.EntryAt(2)), 40);
    const int bRow = list.FindRow(b);
    EXPECT_EQ(bRow, 7);
    list.SelectRow(bRow);
    EXPECT_EQ(list.GetCurSel(), bRow - 3);
    EXPECT_EQ(list.GetSelectedEntry(), b);
    EXPECT_EQ(rowKinds(list), QStringLiteral("svvsvi"));

    // Selecting the opened video again reads its snapshots again.
    catalog.snapshotCount[b] = 2;
    list.SelectEntry(b);
    EXPECT_EQ(rowKinds(list), QStringLiteral("svvsvii"));
    EXPECT_EQ(list.GetSelectedEntry(), b);

    list.ClearRows();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.m_pOpenedVideo, nullptr);
    EXPECT_FALSE(list.SelectEntry(a));
}

// Videos taken out together: their snapshot rows go with them, a drive left
// without a video loses its spacer, the rest keep their order, nothing stays
// selected and no choice of the user's is announced.
TEST(RecordingsListTest, VideosTakenOutTogetherTakeTheirSnapshotsAndEmptiedDrivesAlong)
{
    Catalog catalog;
    auto& segments = catalog.segments({2, 1, 3, 1});
    catalog.snapshotCount[catalog.at(1)] = 2;
    CListBoxCH list;
    list.SetSnapshotReader(catalog.reader());
    for (auto& s : segments)
        list.AddEntry(&s);
    ASSERT_TRUE(list.SelectEntry(catalog.at(1)));
    ASSERT_EQ(rowKinds(list), QStringLiteral("svviisvsvvvsv"));
    int announced = 0;
    QObject::connect(&list, &CListBoxCH::selectionChangedByUser, [&] { ++announced; });

    const std::set<const SXRKVideoExtItem*> gone{catalog.at(1), catalog.at(2), catalog.at(4), catalog.at(6)};
    EXPECT_EQ(list.RemoveVideos([&](const SXRKVideoExtItem& v) { return gone.count(&v) > 0; }), 4);
    EXPECT_EQ(rowKinds(list), QStringLiteral("svsvv"));
    EXPECT_EQ(list.EntryAt(1), catalog.at(0));
    EXPECT_EQ(list.EntryAt(3), catalog.at(3));
    EXPECT_EQ(list.EntryAt(4), catalog.at(5));
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.m_pOpenedVideo, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 0);

    EXPECT_EQ(list.RemoveVideos([](const SXRKVideoExtItem&) { return false; }), 0);
    EXPECT_EQ(list.RemoveVideos([](const SXRKVideoExtItem&) { return true; }), 3);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(RecordingsListTest, SelectNextOfKindSkipsSnapshotsAndSpacersAndWrapsOnlyWhenAsked)
{
    Catalog catalog;
    auto& segments = catalog.segments({1, 1});
    SXRKVideoExtItem* last = catalog.at(1);
    catalog.snapshotCount[last] = 2;
    CListBoxCH list;
    list.SetSnapshotReader(catalog.reader());
    for (auto& s : segments)
        list.AddEntry(&s);
    list.SelectEntry(last);
    ASSERT_EQ(rowKinds(list), QStringLiteral("svsvii"));

    list.SelectNextOfKind(+1, kEntryVideo, false);
    EXPECT_EQ(list.GetSelectedEntry(), last);
    list.SelectNextOfKind(+1, kEntryVideo, true);
    EXPECT_EQ(list.GetSelectedEntry(), catalog.at(0));
    EXPECT_EQ(list.GetCurSel(), 1);
    // Backward from the first video: a negative index is not wrapped.
    list.SelectNextOfKind(-1, kEntryVideo, true);
    EXPECT_EQ(list.GetCurSel(), 1);
    // Moving by snapshots stays among them.
    list.SelectEntry(last);
    list.SelectRow(list.FindRow(last) + 1);
    list.SelectNextOfKind(+1, kEntryImage, false);
    EXPECT_EQ(list.GetCurSel(), list.FindRow(last) + 2);
}

TEST(RecordingsListTest, KeysSkipSpacersAndAnnounceTheChange)
{
    Catalog catalog;
    auto& segments = catalog.segments({1, 1});
    CListBoxCH list;
    for (auto& s : segments)
        list.AddEntry(&s);
    list.resize(300, 400);
    list.show();
    int announced = 0;
    QObject::connect(&list, &CListBoxCH::selectionChangedByUser, [&] { ++announced; });
    list.SelectRow(1);
    const auto press = [&](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&list, &event);
    };
    press(Qt::Key_Down);
    EXPECT_EQ(list.GetCurSel(), 3); // over the spacer at 2
    press(Qt::Key_Home);
    EXPECT_EQ(list.GetCurSel(), 1); // row 0 is a spacer
    press(Qt::Key_End);
    EXPECT_EQ(list.GetCurSel(), 3);
    press(Qt::Key_Up);
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_TRUE(waitFor([&] { return announced >= 1; }));
    EXPECT_EQ(announced, 1); // one announcement for changes made in one go
}

TEST(RecordingsListTest, LettersSelectNothingTheWheelMovesRowsAndTheSelectedRowPlaysAgain)
{
    Catalog catalog;
    auto& segments = catalog.segments({3});
    CListBoxCH list;
    for (auto& s : segments)
        list.AddEntry(&s);
    list.resize(300, 100);
    list.show();
    int announced = 0;
    QObject::connect(&list, &CListBoxCH::selectionChangedByUser, [&] { ++announced; });
    list.SelectRow(1);

    QKeyEvent letter(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("e"));
    QApplication::sendEvent(&list, &letter);
    QApplication::processEvents();
    EXPECT_EQ(list.GetCurSel(), 1);
    EXPECT_EQ(announced, 0);

    EXPECT_EQ(list.verticalScrollBar()->singleStep(), kEntryRowHeight);

    const QPointF at(list.visualRect(list.model()->index(1, 0)).center());
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(list.viewport(), &click);
    }
    EXPECT_TRUE(waitFor([&] { return announced == 1; }));
    EXPECT_EQ(list.GetCurSel(), 1);
}

TEST(RecordingsListTest, AnEmptyListSaysHowToFillIt)
{
    CListBoxCH list;
    list.resize(300, 300);
    const auto inked = [&] {
        const QImage shot = list.viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += qGray(shot.pixel(x, y)) < 200;
        return n;
    };
    EXPECT_GT(inked(), 100) << "the hint is written";
    EXPECT_TRUE(CListBoxCH::EmptyHint().contains(QStringLiteral("folder")));
    Catalog catalog;
    for (auto& s : catalog.segments({1}))
        list.AddEntry(&s);
    EXPECT_LT(inked(), 100) << "rows instead of the hint";
}

TEST(RecordingsListTest, RowTexts)
{
    const QLocale c = QLocale::c();
    const struct {
        float metres;
        ESpeedUnit unit;
        QLocale locale;
        const char* text;
    } cases[] = {
        {999.9f, ESpeedUnit::Kmh, c, "999m"},
        {0.0f, ESpeedUnit::Kmh, c, "0m"},
        {1000.0f, ESpeedUnit::Kmh, c, "1.0km"},
        {12345.0f, ESpeedUnit::Kmh, c, "12.3km"},
        {12345.0f, ESpeedUnit::Kmh, QLocale(QStringLiteral("de_DE")), "12,3km"},
        {100.0f, ESpeedUnit::Mph, c, "328ft"},
        {304.0f, ESpeedUnit::Mph, c, "997ft"},
        {305.0f, ESpeedUnit::Mph, c, "0.2mi"},
        {12345.0f, ESpeedUnit::Mph, c, "7.7mi"},
        {12345.0f, ESpeedUnit::Mph, QLocale(QStringLiteral("de_DE")), "7,7mi"},
    };
    for (const auto& t : cases)
        EXPECT_EQ(RowDistanceText(t.metres, t.unit, t.locale).value_or(QString()), QString::fromLatin1(t.text)) << t.metres;
    EXPECT_EQ(RowDistanceText(12345.0f).value_or(QString()), QLocale().toString(12.3, 'f', 1) + QStringLiteral("km")) << "the desktop's locale";
    EXPECT_FALSE(RowDistanceText(-1.0f, ESpeedUnit::Mph).has_value());

    // 2026-12-16 08:15:00 and 20:15:00 in local time, in each locale's short date
    // and time with seconds; the C locale gives what "%x %X" gives there.
    const auto fileTime = [](QTime time) {
        const QDateTime local(QDate(2026, 12, 16), time);
        return (std::uint64_t(local.toSecsSinceEpoch()) + 11644473600ull) * 10000000ull;
    };
    const struct {
        const char* locale;
        const char16_t* morning;
        const char16_t* evening;
    } times[] = {
        {"C", u"12/16/26 08:15:00", u"12/16/26 20:15:00"},
        {"en_US", u"12/16/26 8:15:00 AM", u"12/16/26 8:15:00 PM"},
        {"de_DE", u"16.12.26 08:15:00", u"16.12.26 20:15:00"},
        {"zh_CN", u"2026/12/16 08:15:00", u"2026/12/16 20:15:00"},
    };
    for (const auto& t : times) {
        const QLocale locale(QString::fromLatin1(t.locale));
        EXPECT_EQ(RowTimeText(fileTime(QTime(8, 15)), locale), QString::fromUtf16(t.morning)) << t.locale;
        EXPECT_EQ(RowTimeText(fileTime(QTime(20, 15)), locale), QString::fromUtf16(t.evening)) << t.locale;
    }
}

TEST(RecordingsListTest, SnapshotRowsOfAnotherCameraNameIt)
{
    Catalog catalog;
    SXRKVideoExtItem* video = catalog.video(QStringLiteral("20261216_081500_0001F"));
    const auto label = [&](const char* file) {
        const SXRKImageExtItem snapshot(video, QStringLiteral("/nowhere/Images/") + QString::fromLatin1(file), QStringLiteral("00:05"), 5.0);
        return SnapshotRowLabel(snapshot);
    };
    EXPECT_EQ(label("20261216_081500_0001F_00005000.jpg"), QStringLiteral("00:05"));
    EXPECT_EQ(label("20261216_081500_0001F_00005000_rear.jpg"), QStringLiteral("00:05 rear"));
    EXPECT_EQ(label("20261216_081500_0001F_00005000_interior(2).jpg"), QStringLiteral("00:05 interior"));
    EXPECT_EQ(label("20261216_081500_0001F_00005000_edited.jpg"), QStringLiteral("00:05")) << "not a camera's name";
}

TEST(RecordingsListTest, EmergencyMarkIsPremultipliedByItsAlpha)
{
    QImage mark(2, 1, QImage::Format_ARGB32);
    mark.setPixel(0, 0, qRgba(200, 100, 50, 128));
    mark.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const QImage out = PremultipliedEmergencyMark(mark);
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    const QRgb p = reinterpret_cast<const QRgb*>(out.constScanLine(0))[0];
    EXPECT_EQ(qRed(p), 200 * 128 / 255);
    EXPECT_EQ(qGreen(p), 100 * 128 / 255);
    EXPECT_EQ(qBlue(p), 50 * 128 / 255);
    EXPECT_EQ(qAlpha(p), 128);
    EXPECT_EQ(reinterpret_cast<const QRgb*>(out.constScanLine(0))[1], qRgba(255, 255, 255, 255));
    EXPECT_TRUE(PremultipliedEmergencyMark(QImage()).isNull());
}

// A recording of a camera with several channels shows their number on its
// picture; a one-camera recording shows nothing.
TEST(RecordingsListTest, RowsWithChannelsShowTheirNumber)
{
    Catalog catalog;
    auto& segments = catalog.segments({3});
    catalog.at(1)->vecChannels.push_back({EChannel::Rear, QStringLiteral("/nowhere/v1R.mov")});
    catalog.at(2)->vecChannels.push_back({EChannel::Rear, QStringLiteral("/nowhere/v2R.mov")});
    catalog.at(2)->vecChannels.push_back({EChannel::Interior, QStringLiteral("/nowhere/v2I.mov")});
    CListBoxCH list;
    list.resize(300, 400);
    list.AddEntry(&segments[0]);
    list.doItemsLayout(); // the view lays its rows out lazily
    const QImage shot = list.viewport()->grab().toImage();
    const auto badgeInk = [&](int row) {
        const QRect r = list.visualRect(list.Rows()->index(row));
        const QRect badge = ChannelBadgeRect(r.left() + RowIndent(*list.EntryAt(row)) - 16, r.top());
        int blue = 0, white = 0;
        for (int y = badge.top(); y <= badge.bottom(); ++y)
            for (int x = badge.left(); x <= badge.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                blue += c.blue() > 140 && c.red() < 60;
                white += qGray(c.rgb()) > 220;
            }
        return std::pair{blue, white};
    };
    EXPECT_LT(badgeInk(1).first, 20) << "one camera: no badge";
    for (const int row : {2, 3}) {
        EXPECT_GT(badgeInk(row).first, 100) << row;
        EXPECT_GT(badgeInk(row).second, 5) << "the digit " << row;
    }
}

TEST(PictureCacheTest, MissingThumbnailIsLookedForAgainAndSnapshotsAreReduced)
{
    QTemporaryDir dir;
    CPictureCache cache;
    const QString thumb = dir.filePath(QStringLiteral("t.jpg"));
    EXPECT_EQ(cache.Thumbnail(thumb), nullptr);
    cache.WaitForLoads();
    QCoreApplication::processEvents();
    EXPECT_EQ(cache.Thumbnail(thumb), nullptr); // not remembered as missing: asked again
    cache.WaitForLoads();
    QCoreApplication::processEvents();

    QImage picture(80, 60, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(thumb));
    QStringList ready;
    QObject::connect(&cache, &CPictureCache::ready, [&](const QString& p) { ready << p; });
    EXPECT_TRUE(waitFor([&] { return cache.Thumbnail(thumb) != nullptr; }));
    EXPECT_EQ(cache.Thumbnail(thumb)->size(), QSize(80, 60));
    EXPECT_EQ(ready, QStringList{thumb});

    // A snapshot comes back at 80 x 60; one that cannot be read stays empty.
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    QImage full(640, 480, QImage::Format_RGB32);
    full.fill(Qt::blue);
    ASSERT_TRUE(full.save(big));
    EXPECT_TRUE(waitFor([&] { return cache.Snapshot(big) != nullptr; }));
    EXPECT_EQ(cache.Snapshot(big)->size(), QSize(80, 60));
    const QString bad = test::writeFile(dir.path(), QStringLiteral("bad.jpg"), "not a picture");
    EXPECT_TRUE(waitFor([&] { return cache.Snapshot(bad) != nullptr; }));
    EXPECT_TRUE(cache.Snapshot(bad)->isNull());

    cache.Clear();
    EXPECT_EQ(cache.Count(), 0);
}

} // namespace
} // namespace wendax
