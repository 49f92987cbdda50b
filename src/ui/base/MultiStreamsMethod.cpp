/*
 * Stores the choice as a number in the settings file, which is opened anew on each call, so no
 * copy is held here.
 */
#include "ui/base/MultiStreamsMethod.h"

#include "core/IniFile.h"
#include "core/Settings.h"

namespace reelcast {

namespace {
const QString kSection = QStringLiteral("LastSettings");
const QString kKey = QStringLiteral("MultiStreamsMethod");
}  // namespace

TMultiStreamsMethod ReadMultiStreamsMethod(TMultiStreamsMethod def) {
    const IniFile ini(GetSettingsFilePath());
    // Comparing with 0 keeps the result inside the enum: a stored 7 reads as SelectByUser.
    return ini.ReadInteger(kSection, kKey, static_cast<int>(def)) == 0
               ? TMultiStreamsMethod::FirstStream
               : TMultiStreamsMethod::SelectByUser;
}

bool WriteMultiStreamsMethod(TMultiStreamsMethod method) {
    IniFile ini(GetSettingsFilePath());
    ini.WriteInteger(kSection, kKey, static_cast<int>(method));
    return ini.Flush();
}

}  // namespace reelcast
