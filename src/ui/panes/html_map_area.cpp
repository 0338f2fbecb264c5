// What the map shows, for the library's search by the map's area: the page's
// own map is asked (either page: the open library's and the maps service's
// name their map `map`) and the answer sent to the frame.
#include "ui/panes/html_map_view.h"

#include "core/library/library_catalog.h"
#include "ui/frame/hub_messages.h"

#include <QPointer>
#include <QVariantList>

namespace wendax {

namespace {

// South, west, north, east in degrees, or null before the map has a view.
const char kVisibleArea[] = R"((function () {
  if (typeof map === 'undefined' || !map || !map.getBounds) return null;
  var b = map.getBounds();
  if (!b) return null;
  if (b.getSouth) return [b.getSouth(), b.getWest(), b.getNorth(), b.getEast()];
  var sw = b.getSouthWest(), ne = b.getNorthEast();
  return [sw.lat(), sw.lng(), ne.lat(), ne.lng()];
})())";

void sendArea(const SGeoBox* area)
{
    SHubMessage m;
    m.nMessage = UM_MAP_AREA;
    m.pArea = area;
    SendToMainFrame(m);
}

} // namespace

void CXRKHtmlMapView::RequestVisibleArea()
{
    if (m_nState != kMapShown || !IsBrowserShown()) {
        sendArea(nullptr);
        return;
    }
    const QPointer<CXRKHtmlMapView> self(this);
    m_browser->page()->runJavaScript(QString::fromLatin1(kVisibleArea), [self](const QVariant& answer) {
        if (!self)
            return;
        const QVariantList v = answer.toList();
        if (v.size() != 4) {
            sendArea(nullptr);
            return;
        }
        const SGeoBox box{v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()};
        sendArea(box.north > box.south ? &box : nullptr);
    });
}

} // namespace wendax
