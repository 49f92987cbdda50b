// Usage: desktopentry TEMPLATE OUTPUT
// Writes the desktop entry TEMPLATE to OUTPUT with @REELCAST_MIME_TYPES@ replaced by the MIME
// types of the program's table of media files, so the entry claims what the dialogs offer.
#include <QFile>
#include <QString>
#include <cstdio>

#include "core/MediaFileTypes.h"

namespace {

constexpr char kPlaceholder[] = "@REELCAST_MIME_TYPES@";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEMPLATE OUTPUT\n", argv[0]);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "desktopentry: cannot read %s\n", argv[1]);
        return 1;
    }
    QByteArray text = in.readAll();
    if (text.count(kPlaceholder) != 1) {
        std::fprintf(stderr, "desktopentry: %s must hold %s once\n", argv[1], kPlaceholder);
        return 1;
    }
    text.replace(kPlaceholder, (reelcast::ClaimedMimeTypes().join(u';') + u';').toUtf8());
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() ||
        !out.flush()) {
        std::fprintf(stderr, "desktopentry: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
