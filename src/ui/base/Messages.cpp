/*
 * Shows the user a notice, and passes paths or addresses to the desktop, turning a failed opening
 * into such a notice.
 */
#include "ui/base/Messages.h"

#include "core/Desktop.h"
#include "core/ProductInfo.h"
#include "core/ShellHelpers.h"

namespace reelcast {

void ShowInformation(const QString& text) {
    ShowMessageBox(text, ProductInfo().ApplicationName, mb::IconInformation);
}

void OpenThroughDesktop(const QString& pathOrUrl) {
    if (!GetDesktop().OpenWithShell(pathOrUrl))
        ShowInformation(QStringLiteral("The desktop could not open %1.").arg(pathOrUrl));
}

}  // namespace reelcast
