// Usage: helpguide SOURCE_FOLDER SCREENSHOT_FOLDER OUTPUT_FOLDER
// Makes the user guide of the program folder: SOURCE_FOLDER/guide.html becomes
// OUTPUT_FOLDER/index.html beside a copy of guide.css. Each picture mark in the text,
//     <!--picture NAME | caption-->
// becomes a figure showing SCREENSHOT_FOLDER/NAME.png (and its dark copy from
// SCREENSHOT_FOLDER/dark/ where there is one), copied into OUTPUT_FOLDER/images/. Where this
// build has not made a picture, the one kept in SOURCE_FOLDER/pictures/ (made by the same run on
// the neutral account, `scripts/screenshots --keep`) is shown, so a build without the tests
// still has an illustrated guide. A mark with neither is left out, so the guide never shows a
// missing picture. The build runs it, and scripts/screenshots runs it again after making the
// pictures.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <cstdio>

namespace {

QString Read(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? QString::fromUtf8(file.readAll()) : QString();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool CopyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Removes the pictures of earlier runs that the guide no longer shows.
void RemoveUnused(const QString& folder, const QSet<QString>& used) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.png")}, QDir::Files))
        if (!used.contains(name))
            QFile::remove(dir.filePath(name));
}

// The picture this build made, else the one kept beside the guide's text.
QString Picture(const QDir& shots, const QDir& source, const QString& file) {
    const QString made = shots.filePath(file);
    return QFileInfo(made).isFile() ? made : source.filePath(QStringLiteral("pictures/") + file);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: helpguide SOURCE_FOLDER SCREENSHOT_FOLDER OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir source(args[0]);
    const QDir shots(args[1]);
    const QDir output(args[2]);
    const QString images = output.filePath(QStringLiteral("images"));
    const QString darkImages = images + QStringLiteral("/dark");
    if (!QDir().mkpath(darkImages)) {
        std::fprintf(stderr, "helpguide: cannot make %s\n", qPrintable(darkImages));
        return 1;
    }
    bool ok = false;
    const QString text = Read(source.filePath(QStringLiteral("guide.html")), &ok);
    if (!ok) {
        std::fprintf(stderr, "helpguide: cannot read %s\n",
                     qPrintable(source.filePath(QStringLiteral("guide.html"))));
        return 1;
    }

    static const QRegularExpression mark(
        QStringLiteral("<!--\\s*picture\\s+([A-Za-z0-9_-]+)\\s*\\|\\s*(.*?)\\s*-->"),
        QRegularExpression::DotMatchesEverythingOption);
    QString page;
    QSet<QString> used;
    QSet<QString> usedDark;
    int shown = 0;
    int left = 0;
    qsizetype at = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        page += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString file = m.captured(1) + QStringLiteral(".png");
        const QString caption = m.captured(2).simplified();
        const QString picture = Picture(shots, source, file);
        const QSize size = QImageReader(picture).size();
        if (!QFileInfo(picture).isFile() || !size.isValid() ||
            !CopyFile(picture, images + u'/' + file)) {
            ++left;
            continue;
        }
        used.insert(file);
        ++shown;
        const QString img =
            QStringLiteral("<img src=\"images/%1\" width=\"%2\" height=\"%3\" alt=\"%4\">")
                .arg(file)
                .arg(size.width())
                .arg(size.height())
                .arg(caption.toHtmlEscaped());
        const QString dark = Picture(shots, source, QStringLiteral("dark/") + file);
        QString figure;
        if (QFileInfo(dark).isFile() && CopyFile(dark, darkImages + u'/' + file)) {
            usedDark.insert(file);
            figure = QStringLiteral(
                         "<picture><source srcset=\"images/dark/%1\" "
                         "media=\"(prefers-color-scheme: dark)\">%2</picture>")
                         .arg(file, img);
        } else {
            figure = img;
        }
        // Blocks that simple HTML viewers lay out as well as browsers do.
        page += QStringLiteral("<div class=\"figure\"><p>%1</p><p class=\"caption\">%2</p></div>")
                    .arg(figure, caption.toHtmlEscaped());
    }
    page += text.mid(at);
    RemoveUnused(images, used);
    RemoveUnused(darkImages, usedDark);
    if (usedDark.isEmpty())
        QDir(darkImages).removeRecursively();

    const QString css = source.filePath(QStringLiteral("guide.css"));
    if (!Write(output.filePath(QStringLiteral("index.html")), page.toUtf8()) ||
        !CopyFile(css, output.filePath(QStringLiteral("guide.css")))) {
        std::fprintf(stderr, "helpguide: cannot write into %s\n", qPrintable(output.path()));
        return 1;
    }
    std::printf("helpguide: %d pictures shown, %d not made yet\n", shown, left);
    return 0;
}
