/*
 * Turns a fixed table of captions and semicolon-separated patterns into one filter string for the
 * open dialog. Each pattern list is doubled with upper-case forms and put after its caption, and
 * the entries are then joined with ";;".
 */
#include "ui/tasklist/OpenDialogFilter.h"

#include <QStringList>
#include <utility>

namespace reelcast {

QString OpenDialogFilter() {
    static const std::pair<const char*, const char*> types[] = {
        {"All Supported Video Files",
         "*.avi;*.wmv;*.asf;*.mpg;*.mpeg;*.mov;*.qt;*.vob;*.rmvb;*.rm;*.mp4;*.m4v;*.mkv;*.mka;"
         "*.ogm;*.flv"},
        {"AVI Files(*.avi)", "*.avi"},
        {"Windows Media Files(*.wmv, *.asf)", "*.wmv;*.asf"},
        {"MPEG1/2 Files(*.mpg, *.mpeg)", "*.mpg;*.mpeg"},
        {"Quick Time Files(*.mov, *.qt)", "*.mov;*.qt"},
        {"DVD Files(*.vob)", "*.vob"},
        {"VCD Files(*.dat)", "*.dat"},
        {"Real Video(*.rmvb, *.rm)", "*.rmvb;*.rm"},
        {"MPEG4 Files(*.mp4, *.m4v)", "*.mp4;*.m4v"},
        {"Matroska Files(*.mkv)", "*.mkv"},
        {"OGM Files(*.ogm,*.ogg)", "*.ogm;*.ogg"},
        {"Flash Video Files(*.flv)", "*.flv"},
        {"All Files(*.*)", "*"},
    };
    QStringList filters;
    for (const auto& [caption, patterns] : types) {
        QStringList globs = QString::fromLatin1(patterns).split(u';');
        // Walks a copy, since appending to globs while iterating over it could invalidate the
        // iterators. "*.mov;*.qt" ends up as "*.mov *.qt *.MOV *.QT", while "*" equals its upper
        // case and is not doubled.
        for (const QString& glob : QStringList(globs)) {
            if (glob.toUpper() != glob)
                globs.append(glob.toUpper());
        }
        // Qt reads the patterns from the last parentheses of each entry.
        filters.append(
            QStringLiteral("%1 (%2)").arg(QString::fromLatin1(caption), globs.join(u' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace reelcast
