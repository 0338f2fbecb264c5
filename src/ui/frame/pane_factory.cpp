#include "ui/frame/pane_interfaces.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"

namespace wendax {

SPaneFactory DefaultPaneFactory()
{
    // Each pane class plugs in here when it lands, e.g.
    //   factory.fileSel = [](QWidget* parent) { return new CXRKFileSelView(parent); };
    // Places without a class stay with the frame's gradient pane.
    SPaneFactory factory;
    factory.map = [](QWidget* parent) { return new CXRKHtmlMapView(parent); };
    factory.info = [](QWidget* parent) { return new CXRKMovieInfoView(parent); };
    return factory;
}

} // namespace wendax
