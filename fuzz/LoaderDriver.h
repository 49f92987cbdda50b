#pragma once

// What every loader target shares: a Qt application on the offscreen platform, a private folder
// for the files a loader reads by name, and the entry points libFuzzer calls.
#include <QByteArray>
#include <QString>

#include "FuzzCheck.h"

namespace reelcast::fuzz {

// The loader's own part, defined once per target: reads one input and checks its rules.
void FuzzLoader(const QByteArray& input);

// A folder of this process alone (0700), removed when it ends.
const QString& OwnFolder();

// Replaces the file name in OwnFolder with bytes; its path.
QString WriteOwnFile(const QString& name, const QByteArray& bytes);

}  // namespace reelcast::fuzz
