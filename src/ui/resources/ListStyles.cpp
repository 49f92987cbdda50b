/*
 * Gives the row colours for the light or the dark look, built afresh on each call.
 */
#include "ui/resources/ListStyles.h"

namespace reelcast {

TListStyles TListStyles::For(bool dark) {
    TListStyles s;
    if (!dark) {
        s.InspectorCatalogStyle = {QColor(247, 247, 247), QColor(0, 0, 0), true};
        // The empty braces make an invalid text colour, so content rows keep the control's own.
        s.InspectorContentStyle = {QColor(255, 255, 255), {}, false};
        s.InspectorDisabledStyle = {QColor(240, 240, 240), QColor(97, 97, 97), false};
    } else {
        // The same steps of contrast on dark rows.
        s.InspectorCatalogStyle = {QColor(52, 57, 65), QColor(236, 239, 243), true};
        s.InspectorContentStyle = {QColor(43, 47, 54), {}, false};
        s.InspectorDisabledStyle = {QColor(38, 42, 48), QColor(140, 148, 158), false};
    }
    // Both looks share the selection colours; TaskListBackground stays at its defaults.
    s.TaskListSelected = {QColor(57, 86, 125), QColor(255, 255, 255), false};
    return s;
}

}  // namespace reelcast
