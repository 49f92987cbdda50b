#include "ui/base/WindowPlace.h"

#include <QByteArray>
#include <QWidget>

#include "core/IniFile.h"
#include "core/Settings.h"

namespace reelcast {

namespace {

const QString kSection = QStringLiteral("WindowPlaces");
// Qt's geometry record is some 70 bytes; anything much longer was not written by it.
constexpr qsizetype kMostText = 1024;

}  // namespace

bool RestoreWindowPlace(QWidget& window, const QString& name) {
    const IniFile ini(GetSettingsFilePath());
    const QString text = ini.ReadString(kSection, name, {});
    if (text.isEmpty() || text.size() > kMostText)
        return false;
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // restoreGeometry checks the record and fits it to the screens there are now.
    return decoded && window.restoreGeometry(*decoded);
}

bool SaveWindowPlace(const QWidget& window, const QString& name) {
    IniFile ini(GetSettingsFilePath());
    const QString text = QString::fromLatin1(window.saveGeometry().toBase64());
    if (ini.ReadString(kSection, name, {}) == text)
        return true;
    ini.WriteString(kSection, name, text);
    return ini.Flush();
}

}  // namespace reelcast
