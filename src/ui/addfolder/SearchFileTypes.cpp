/*
 * Builds the folder search's file types from the media file groups on the first call and hands out
 * that same list ever after.
 */
#include "ui/addfolder/SearchFileTypes.h"

#include <QStringList>

#include "core/MediaFileTypes.h"

namespace reelcast {

const std::vector<TSearchFileType>& SearchFileTypes() {
    static const std::vector<TSearchFileType> types = [] {
        std::vector<TSearchFileType> made;
        for (const TMediaFileGroup& group : MediaFileGroups()) {
            QStringList patterns;
            for (const QString& extension : group.Extensions)
                patterns.append(QStringLiteral("*.") + extension);
            // A group without extensions gives an empty pattern string.
            made.push_back({group.Caption, patterns.join(u';')});
        }
        return made;
    }();
    return types;
}

}  // namespace reelcast
