#include "ui/frame/pane_interfaces.h"
#include "ui/panes/file_sel_view.h"

namespace wendax {

SPaneFactory DefaultPaneFactory()
{
    // Each pane class plugs in here when it lands; places without a class
    // stay with the frame's gradient pane.
    SPaneFactory factory;
    factory.fileSel = [](QWidget* parent) { return new CXRKFileSelView(parent); };
    return factory;
}

} // namespace wendax
