// Usage: desktopentry TEMPLATE OUTPUT
// Writes TEMPLATE to OUTPUT with the MIME types of the program's table of media files in place of
// its one placeholder, so the desktop entry and the AppStream metainfo claim what the dialogs
// offer: @REELCAST_MIME_TYPES@ becomes the desktop entry's list, @REELCAST_MEDIATYPES@ the
// metainfo's <mediatype> elements.
#include <QFile>
#include <QString>
#include <cstdio>

#include "core/MediaFileTypes.h"

namespace {

constexpr char kDesktopList[] = "@REELCAST_MIME_TYPES@";
constexpr char kMediaTypes[] = "@REELCAST_MEDIATYPES@";

QByteArray MediaTypeElements() {
    QByteArray elements;
    for (const QString& mime : reelcast::ClaimedMimeTypes())
        elements += "<mediatype>" + mime.toHtmlEscaped().toUtf8() + "</mediatype>\n    ";
    return elements.trimmed();
}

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
    const qsizetype lists = text.count(kDesktopList);
    const qsizetype elements = text.count(kMediaTypes);
    if (lists + elements != 1) {
        std::fprintf(stderr, "desktopentry: %s must hold one of %s and %s, once\n", argv[1],
                     kDesktopList, kMediaTypes);
        return 1;
    }
    if (lists == 1)
        text.replace(kDesktopList, (reelcast::ClaimedMimeTypes().join(u';') + u';').toUtf8());
    else
        text.replace(kMediaTypes, MediaTypeElements());
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() ||
        !out.flush()) {
        std::fprintf(stderr, "desktopentry: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
