/*
 * Runs the edit window modally on one task: the options go into the form before Load hands it the
 * task, and only an accepted dialog returns true.
 */
#include "ui/edit/EditTask.h"

#include "ui/base/ModalDialogs.h"
#include "ui/edit/AdvanceForm.h"

namespace reelcast {

bool EditTask(QWidget* owner, TConvertTaskBase& task, const TEditOptions& options) {
    TAdvanceForm form(owner);
    form.SetVolume(options.Volume);
    if (options.OverrideSize)
        form.SetOverrideSize(*options.OverrideSize);
    if (!options.ShowSplitPage)
        form.HideSplitPage();
    form.Load(&task);
    return ShowModal(form) == QDialog::Accepted;
}

}  // namespace reelcast
