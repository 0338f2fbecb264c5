#pragma once
// The real window with its panes for tests that drive them together: shown
// at a size, its first scan listed.

#include "test_support.h"
#include "ui/frame/main_frame.h"
#include "ui/panes/file_sel_view.h"
#include "ui/panes/html_map_view.h"
#include "ui/panes/movie_info_view.h"
#include "ui/panes/movie_panel_view.h"

#include <QSize>
#include <gtest/gtest.h>

namespace wendax::test {

struct SShownFrame {
    CMainFrame frame;
    CXRKFileSelView* fileSel = nullptr;
    CXRKHtmlMapView* map = nullptr;
    CXRKMoviePanelView* panel = nullptr;
    CXRKMovieInfoView* info = nullptr;
    int fills = 0; // the play list's fills so far

    // Use as ASSERT_NO_FATAL_FAILURE(shown.Show(size)).
    void Show(QSize size)
    {
        fileSel = dynamic_cast<CXRKFileSelView*>(frame.GetPane(kLayoutFileSel));
        map = dynamic_cast<CXRKHtmlMapView*>(frame.GetPane(kLayoutMap));
        panel = dynamic_cast<CXRKMoviePanelView*>(frame.GetPane(kLayoutPanel));
        info = dynamic_cast<CXRKMovieInfoView*>(frame.GetPane(kLayoutInfo));
        ASSERT_TRUE(fileSel && map && panel && info);
        QObject::connect(fileSel, &CXRKFileSelView::recordingListFilled, [this](int) { ++fills; });
        frame.resize(size);
        frame.show();
        ASSERT_TRUE(waitFor([&] { return fills > 0; }));
    }
};

} // namespace wendax::test
