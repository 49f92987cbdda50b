#pragma once

#include <QString>
#include <QStringList>

namespace reelcast {

// What the program's own options ask for; every other argument is left to the window (files to
// open) and to Qt (its standard options).
enum class TWindowRequest {
    Run,
    Help,
    Version,
    QuitAfterStart,  // the whole start, the main window shown, then closed as the user would
};

TWindowRequest ParseWindowCommandLine(const QStringList& arguments);

QString WindowUsage();

}  // namespace reelcast
