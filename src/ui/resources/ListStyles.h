#pragma once

#include <QColor>

namespace reelcast {

// How a list or grid draws a kind of row; an invalid colour leaves the control's own.
struct TListStyle {
    QColor Background;
    QColor Text;
    bool Bold = false;
};

// The list styles of the shared resources, for the light or the dark look.
struct TListStyles {
    TListStyle InspectorCatalogStyle;
    TListStyle InspectorContentStyle;
    TListStyle InspectorDisabledStyle;
    TListStyle TaskListSelected;
    TListStyle TaskListBackground;  // no values of its own

    static TListStyles For(bool dark);
};

}  // namespace reelcast
