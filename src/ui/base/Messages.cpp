#include "ui/base/Messages.h"

#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"

namespace reelcast {

void ShowInformation(const QString& text) {
    ShowMessageBox(text, ProductInfo().ApplicationName, mb::IconInformation);
}

}  // namespace reelcast
