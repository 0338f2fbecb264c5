#include "ui/panes/channel_layout.h"

namespace wendax {

EChannelLayout ChannelLayoutFromStore(int stored)
{
    switch (stored) {
    case int(EChannelLayout::SideBySide): return EChannelLayout::SideBySide;
    case int(EChannelLayout::MainOnly): return EChannelLayout::MainOnly;
    default: return EChannelLayout::Inset;
    }
}

EChannelLayout NextChannelLayout(EChannelLayout layout)
{
    switch (layout) {
    case EChannelLayout::Inset:
        return EChannelLayout::SideBySide;
    case EChannelLayout::SideBySide:
        return EChannelLayout::MainOnly;
    case EChannelLayout::MainOnly:
        return EChannelLayout::Inset;
    }
    return EChannelLayout::Inset;
}

std::vector<SPicturePlace> PlaceChannelPictures(EChannelLayout layout, const QRect& area, int main,
                                                const std::vector<int>& others)
{
    std::vector<SPicturePlace> places;
    if (area.isEmpty())
        return places;
    if (layout == EChannelLayout::SideBySide && !others.empty()) {
        const int columns = int(others.size()) + 1;
        for (int c = 0; c < columns; ++c) {
            const int left = area.left() + area.width() * c / columns;
            const int right = area.left() + area.width() * (c + 1) / columns;
            places.push_back({c == 0 ? main : others[std::size_t(c - 1)], QRect(left, area.top(), right - left, area.height())});
        }
        return places;
    }
    places.push_back({main, area});
    if (layout != EChannelLayout::Inset)
        return places;
    const QSize inset(area.width() / 2, area.height() / 2);
    for (std::size_t i = 0; i < others.size() && i < 2; ++i) {
        const int left = i == 0 ? area.right() + 1 - inset.width() : area.left();
        places.push_back({others[i], QRect(QPoint(left, area.bottom() + 1 - inset.height()), inset)});
    }
    return places;
}

} // namespace wendax
