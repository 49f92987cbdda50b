/*
 * Keeps one settings object in memory, filled from an ini file on first use and written back on
 * request. GetSettings reads each key with a default and brings unusable numbers back into range;
 * SaveSettings writes the same keys to a path worked out anew. The file's name and the default
 * output folder come from ProductInfo, which therefore has to be loaded before the first
 * GetSettings. After SaveAndFreeSettings the next GetSettings reads the file again.
 */
#include "core/Settings.h"

#include <QThread>
#include <algorithm>
#include <memory>

#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/ShellHelpers.h"

namespace reelcast {

namespace {

// Null before the first GetSettings and after SaveAndFreeSettings; SaveSettings takes null to mean
// there is nothing to write.
std::unique_ptr<RCSettings> g_settings;

const QString kSection = QStringLiteral("Settings");

// A value from the file as it may be shown: one short line of printable characters.
QString Shown(const QString& value) {
    QString shown;
    for (const QChar c : value.left(40))
        shown += c.isPrint() ? c : QChar(u'?');
    // The length tested is that of the whole value, as shown is already cut: 45 characters give 40
    // and the dots.
    return value.size() > 40 ? shown + QStringLiteral("...") : shown;
}

// A number from the file: one that names no mode is the default's, with a note.
TUsingDecodingMode ReadDecodingMode(const IniFile& ini, QStringList& notes) {
    const QString key = QStringLiteral("UsingDecodingMode");
    // A missing key is the ordinary case and leaves no note; only a stored value that cannot be
    // used does.
    if (!ini.ValueExists(kSection, key))
        return TUsingDecodingMode::Automatic;
    const QString stored = ini.ReadString(kSection, key, QString());
    bool ok = false;
    const int mode = stored.toInt(&ok, 10);
    // Checked as an int before the cast, since 256 would wrap to 0 in the enum's 8 bits. "0" to
    // "2" pass; "3", "-1" and "abc" get the note. A mode added after DirectShowOnly needs this
    // bound moved.
    if (ok && mode >= 0 && mode <= static_cast<int>(TUsingDecodingMode::DirectShowOnly))
        return static_cast<TUsingDecodingMode>(mode);
    notes << QStringLiteral(
                 "the decoding mode \"%1\" of the settings names no mode; the automatic "
                 "one is used")
                 .arg(Shown(stored));
    return TUsingDecodingMode::Automatic;
}

QString WithSlash(QString folder) {
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

}  // namespace

QString ChooseSettingsFilePath(const QString& programFolder, bool besideProgram,
                               const QString& userConfigFolder, const QString& configFile) {
    return (besideProgram ? WithSlash(programFolder) : WithSlash(userConfigFolder)) + configFile;
}

QString GetSettingsFilePath() {
    const QString programFolder = GetProgramFolder();
    const bool beside = UserFilesBesideProgram(programFolder);
    // UserConfigFolder is asked only when its answer is used; beside the program, the empty string
    // is ignored.
    return ChooseSettingsFilePath(programFolder, beside, beside ? QString() : UserConfigFolder(),
                                  ProductInfo().ConfigFile);
}

RCSettings& GetSettings() {
    if (g_settings)
        return *g_settings;
    g_settings = std::make_unique<RCSettings>();
    RCSettings& s = *g_settings;
    const QString outputDefault = GetPersonalFolder() + u'/' + ProductInfo().DefaultOutputFolder;
    const IniFile ini(GetSettingsFilePath());
    s.OutputFolder =
        WithSlash(ini.ReadString(kSection, QStringLiteral("OutputFolder"), outputDefault));
    // The default builds on outputDefault, not on the OutputFolder just read, so a user's own
    // output folder does not move it.
    s.SnapshotFolder = WithSlash(ini.ReadString(kSection, QStringLiteral("SnapshotFolder"),
                                                outputDefault + QStringLiteral("/Snapshot/")));
    s.Shutdown = ini.ReadBool(kSection, QStringLiteral("Shutdown"), false);
    s.PreviewMovie = ini.ReadBool(kSection, QStringLiteral("PreviewMovie"), true);
    // With 8 cores a stored 20 becomes 8 and a stored 0 becomes 1. The inner max keeps the upper
    // bound from falling below the lower, which std::clamp does not allow.
    s.SimultaneousTasks =
        std::clamp(ini.ReadInteger(kSection, QStringLiteral("SimultaneousTasks"), 1), 1,
                   std::max(1, QThread::idealThreadCount()));
    s.UsingDecodingMode = ReadDecodingMode(ini, s.Notes);
    s.VerifyOutputs = ini.ReadBool(kSection, QStringLiteral("VerifyOutputs"), true);
    return s;
}

bool SaveSettings() {
    if (!g_settings)
        return true;
    const RCSettings& s = *g_settings;
    IniFile ini(GetSettingsFilePath());
    ini.WriteString(kSection, QStringLiteral("OutputFolder"), s.OutputFolder);
    ini.WriteString(kSection, QStringLiteral("SnapshotFolder"), s.SnapshotFolder);
    ini.WriteBool(kSection, QStringLiteral("Shutdown"), s.Shutdown);
    ini.WriteBool(kSection, QStringLiteral("PreviewMovie"), s.PreviewMovie);
    ini.WriteInteger(kSection, QStringLiteral("SimultaneousTasks"), s.SimultaneousTasks);
    // Written as the number ReadDecodingMode parses; a stored value it refused is replaced by 0
    // here. Notes is not saved.
    ini.WriteInteger(kSection, QStringLiteral("UsingDecodingMode"),
                     static_cast<int>(s.UsingDecodingMode));
    ini.WriteBool(kSection, QStringLiteral("VerifyOutputs"), s.VerifyOutputs);
    return ini.Flush();
}

bool SaveAndFreeSettings() {
    // Saving comes first: after the reset SaveSettings would find no instance and return true
    // without writing. References from GetSettings dangle once the reset is done.
    const bool saved = SaveSettings();
    g_settings.reset();
    return saved;
}

}  // namespace reelcast
