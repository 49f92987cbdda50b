// The settings file: whatever it holds, the settings keep their ranges, and what the program
// writes back reads as it was, leaving the other windows' keys alone.
#include <QThread>

#include "LoaderDriver.h"
#include "core/IniFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"

namespace reelcast::fuzz {

void FuzzLoader(const QByteArray& input) {
    SetProgramFolder(OwnFolder());
    ProductInfo().ConfigFile = QStringLiteral("Reelcast.ini");
    const QString path = WriteOwnFile(ProductInfo().ConfigFile, input);
    FUZZ_CHECK(GetSettingsFilePath() == path);

    const RCSettings first = GetSettings();
    FUZZ_CHECK(first.OutputFolder.endsWith(u'/') && first.SnapshotFolder.endsWith(u'/'));
    FUZZ_CHECK(first.SimultaneousTasks >= 1 &&
               first.SimultaneousTasks <= std::max(1, QThread::idealThreadCount()));
    const int mode = static_cast<int>(first.UsingDecodingMode);
    FUZZ_CHECK(mode >= 0 && mode <= static_cast<int>(TUsingDecodingMode::DirectShowOnly));
    FUZZ_CHECK(SaveAndFreeSettings());

    const RCSettings second = GetSettings();
    // A quoted value keeps the spaces at its ends, which a written one cannot hold.
    const auto kept = [](const QString& folder) { return folder.trimmed() == folder; };
    FUZZ_CHECK(second.OutputFolder == first.OutputFolder || !kept(first.OutputFolder));
    FUZZ_CHECK(second.SnapshotFolder == first.SnapshotFolder || !kept(first.SnapshotFolder));
    FUZZ_CHECK(second.Shutdown == first.Shutdown && second.PreviewMovie == first.PreviewMovie);
    FUZZ_CHECK(second.SimultaneousTasks == first.SimultaneousTasks);
    FUZZ_CHECK(second.UsingDecodingMode == first.UsingDecodingMode);
    FUZZ_CHECK(SaveAndFreeSettings());

    const IniFile before(IniFile::TInMemory{}, input);
    const IniFile after(path);
    for (const QString& section : before.ReadSections())
        if (section.compare(QStringLiteral("Settings"), Qt::CaseInsensitive) != 0)
            FUZZ_CHECK(after.ReadSectionValues(section) == before.ReadSectionValues(section));
}

}  // namespace reelcast::fuzz
