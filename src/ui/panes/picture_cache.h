#pragma once
// The recordings list's pictures: video thumbnails as the scanner left them
// in the temporary folder, and snapshot JPEGs reduced to 80 x 60. Files are
// decoded on a small thread pool, never on the user-interface thread; the
// cache says "not yet" until a picture is ready and then tells the list to
// repaint.
//
// A thumbnail that cannot be loaded is not remembered, so the next paint
// looks for the file again (the scanner may still be making it). A snapshot
// that cannot be loaded is remembered as an empty picture until Clear().

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

namespace wendax {

inline constexpr int kListPictureWidth = 80;
inline constexpr int kListPictureHeight = 60;

class CPictureCache : public QObject {
    Q_OBJECT
public:
    explicit CPictureCache(QObject* parent = nullptr);
    ~CPictureCache() override;

    // The cached picture of `path`, or null while it is not (yet) loaded; a
    // miss starts loading it unless that is already under way.
    const QImage* Thumbnail(const QString& path);
    // The snapshot at `path` reduced to 80 x 60 (an empty image when the file
    // could not be read), or null while it is being loaded.
    const QImage* Snapshot(const QString& path);

    // Forgets every picture; loads still running are dropped when they end.
    void Clear();
    int Count() const { return int(m_pictures.size()); }
    // Waits for every load under way (tests, benchmarks); ready() is emitted
    // once the event loop runs.
    void WaitForLoads();

signals:
    // A picture for `path` is now in the cache.
    void ready(const QString& path);

private:
    enum class Kind { Thumbnail, Snapshot };
    const QImage* lookup(const QString& path, Kind kind);
    void deliver(unsigned generation, const QString& path, Kind kind, const QImage& image);

    QHash<QString, QImage> m_pictures;
    QSet<QString> m_pending;
    unsigned m_generation = 0;
    QThreadPool m_pool;
};

// The snapshot at `path` stretched into an 80 x 60 picture of its own depth
// (smooth scaling); an empty image when the file cannot be decoded.
QImage LoadReducedSnapshot(const QString& path);

} // namespace wendax
