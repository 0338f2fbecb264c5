#include "ui/frame/pane_interfaces.h"
#include "ui/panes/movie_panel_view.h"

namespace wendax {

SPaneFactory DefaultPaneFactory()
{
    // Each pane class plugs in here when it lands, e.g.
    //   factory.fileSel = [](QWidget* parent) { return new CXRKFileSelView(parent); };
    // Places without a class stay with the frame's gradient pane.
    SPaneFactory factory;
    factory.panel = [](QWidget* parent) { return new CXRKMoviePanelView(parent); };
    return factory;
}

} // namespace wendax
