#include "ui/panes/picture_cache.h"

#include <QImageReader>
#include <QPainter>

namespace wendax {

CPictureCache::CPictureCache(QObject* parent) : QObject(parent)
{
    // Decoding is light next to the player's own work; two threads keep a
    // card of hundreds of rows quick without crowding a small machine.
    m_pool.setMaxThreadCount(2);
}

CPictureCache::~CPictureCache()
{
    // Jobs post back to this object: none may still be running once it goes.
    m_pool.clear();
    m_pool.waitForDone();
}

const QImage* CPictureCache::Thumbnail(const QString& path) { return lookup(path, Kind::Thumbnail); }

const QImage* CPictureCache::Snapshot(const QString& path) { return lookup(path, Kind::Snapshot); }

const QImage* CPictureCache::lookup(const QString& path, Kind kind)
{
    if (path.isEmpty())
        return nullptr;
    const auto it = m_pictures.constFind(path);
    if (it != m_pictures.constEnd())
        return &it.value();
    if (m_pending.contains(path))
        return nullptr;
    m_pending.insert(path);
    const unsigned generation = m_generation;
    m_pool.start([this, generation, path, kind] {
        QImage image;
        if (kind == Kind::Snapshot) {
            image = LoadReducedSnapshot(path);
        } else {
            QImageReader reader(path);
            image = reader.read();
        }
        QMetaObject::invokeMethod(
            this, [this, generation, path, kind, image] { deliver(generation, path, kind, image); },
            Qt::QueuedConnection);
    });
    return nullptr;
}

void CPictureCache::deliver(unsigned generation, const QString& path, Kind kind, const QImage& image)
{
    if (generation != m_generation)
        return; // cleared meanwhile: the rows that asked are gone
    m_pending.remove(path);
    if (image.isNull() && kind == Kind::Thumbnail)
        return; // not there (yet): the next paint asks again
    m_pictures.insert(path, image);
    emit ready(path);
}

void CPictureCache::Clear()
{
    ++m_generation;
    m_pictures.clear();
    m_pending.clear();
}

void CPictureCache::WaitForLoads() { m_pool.waitForDone(); }

QImage LoadReducedSnapshot(const QString& path)
{
    QImageReader reader(path);
    const QImage full = reader.read();
    if (full.isNull())
        return {};
    QImage small(kListPictureWidth, kListPictureHeight,
                 full.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    small.fill(Qt::black);
    QPainter p(&small);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(small.rect(), full);
    return small;
}

} // namespace wendax
