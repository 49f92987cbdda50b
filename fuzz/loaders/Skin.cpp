// Skins: any file gives a usable look, and no picture or style sheet of it names a file outside
// the skin's own pictures.
#include <QDir>
#include <QRegularExpression>

#include "LoaderDriver.h"
#include "ui/resources/SkinData.h"

namespace reelcast::fuzz {

namespace {

QString ImagesFolder() {
    // Made once, on the first call; later inputs reuse the folder and its three pictures.
    static const QString folder = [] {
        const QString path = OwnFolder() + QStringLiteral("Images/");
        FUZZ_CHECK(QDir().mkpath(path));
        for (const char* name : {"ArrowDown.png", "ArrowUp.png", "Check.png"})
            WriteOwnFile(QStringLiteral("Images/") + QLatin1String(name), "picture");
        return path;
    }();
    return folder;
}

// Holds the loaded skin to its rules under the theme set last, so it has to run again after each
// SetTheme.
void CheckLook(const TSkinData& skin) {
    for (const QString& name : TSkinData::PictureNames()) {
        const QString picture = skin.Picture(name);
        // What follows the folder must be a bare file name: "Images/Check.png" passes,
        // "Images/sub/Check.png" does not.
        FUZZ_CHECK(picture.isEmpty() || (picture.startsWith(ImagesFolder()) &&
                                         !picture.mid(ImagesFolder().size()).contains(u'/')));
    }
    // Captures what stands between "url(" and the closing quote or bracket, without an opening
    // double quote: url("/a/b.png") gives /a/b.png.
    static const QRegularExpression url(QStringLiteral("url\\(\\s*\"?([^\")]*)"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString sheet = skin.StyleSheet();
    for (auto it = url.globalMatch(sheet); it.hasNext();) {
        const QString named = it.next().captured(1);
        FUZZ_CHECK(named.startsWith(ImagesFolder()) && !named.contains(QStringLiteral("..")));
    }
    for (const QString& role : TSkinData::Roles())
        static_cast<void>(skin.Color(role));
    static_cast<void>(skin.Palette());
    static_cast<void>(skin.Font());
    FUZZ_CHECK(skin.Radius() >= 0 && skin.Radius() <= 12);
}

}  // namespace

void FuzzLoader(const QByteArray& input) {
    // Called for its effect alone: the pictures must be on disk before the skin loads.
    ImagesFolder();
    TSkinData skin;
    FUZZ_CHECK(skin.LoadFromFile(WriteOwnFile(QStringLiteral("Skin.ini"), input)));
    for (const TSkinTheme theme : {TSkinTheme::Light, TSkinTheme::Dark}) {
        skin.SetTheme(theme);
        CheckLook(skin);
    }
}

}  // namespace reelcast::fuzz
