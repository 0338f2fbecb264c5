#include "ui/frame/pane_interfaces.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/movie_panel_view.h"

namespace wendax {

SPaneFactory DefaultPaneFactory()
{
    // Each pane class plugs in here; places without a class stay with the
    // frame's gradient pane.
    SPaneFactory factory;
    factory.fileSel = [](QWidget* parent) { return new CXRKFileSelView(parent); };
    factory.panel = [](QWidget* parent) { return new CXRKMoviePanelView(parent); };
    return factory;
}

} // namespace wendax
