#include "ui/frame/pane_interfaces.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"
#include "ui/panes/movie_panel_view.h"

namespace wendax {

SPaneFactory DefaultPaneFactory()
{
    SPaneFactory factory;
    factory.fileSel = [](QWidget* parent) { return new CXRKFileSelView(parent); };
    factory.map = [](QWidget* parent) { return new CXRKHtmlMapView(parent); };
    factory.panel = [](QWidget* parent) { return new CXRKMoviePanelView(parent); };
    factory.info = [](QWidget* parent) { return new CXRKMovieInfoView(parent); };
    return factory;
}

} // namespace wendax
