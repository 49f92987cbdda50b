/*
 * Builds the version line from the product information, loading it first; a missing file and an
 * exception both become an error text.
 */
#include "app/ProgramVersion.h"

#include <stdexcept>

#include "core/ProductInfo.h"

namespace reelcast {

QString VersionLine(const QString& program, QString& error) {
    TProductInfo& info = ProductInfo();
    try {
        if (!info.LoadProductInfo(ProductInfoFilePath(), true)) {
            error = QStringLiteral("%1 is missing; reinstall Reelcast").arg(ProductInfoFilePath());
            return {};
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        return {};
    }
    // One call fills all three places, so a "%2" inside a value stays as it is.
    return QStringLiteral("%1 %2 (build %3)")
        .arg(program, info.ApplicationVersion, info.ApplicationBuild);
}

}  // namespace reelcast
