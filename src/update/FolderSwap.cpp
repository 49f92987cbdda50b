/*
 * Puts a new tree in place by renames and keeps a journal with which they can be undone. Apply
 * walks the new tree and records a step once it has succeeded; Rollback takes the steps in
 * reverse. Apply calls Rollback itself on failure, and a caller may do so after success as long as
 * the backup and the new tree's folders still exist.
 */
#include "update/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace reelcast {

namespace {

// exists() follows links and is false for a dangling one, which still occupies its name.
bool Exists(const QFileInfo& info) {
    return info.exists() || info.isSymLink();
}

// A link to a folder counts as a single entry, so the walk does not pass through it to another
// place.
bool IsRealFolder(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink();
}

}  // namespace

TFolderSwap::TFolderSwap(QString newTree, QString target, QString backup)
    : new_(std::move(newTree)), target_(std::move(target)), backup_(std::move(backup)) {}

QString TFolderSwap::Join(const QString& base, const QString& relative) const {
    return relative.isEmpty() ? base : QDir(base).filePath(relative);
}

bool TFolderSwap::Move(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool TFolderSwap::MoveToBackup(const QString& relative) {
    const QString backup = Join(backup_, relative);
    if (!QDir().mkpath(QFileInfo(backup).path()) || !Move(Join(target_, relative), backup)) {
        error_ = QStringLiteral("\"%1\" could not be moved aside.").arg(relative);
        return false;
    }
    journal_.push_back({StepKind::MovedOld, relative});
    return true;
}

// Folders present on both sides are entered, not moved: for a new "lib/a" beside an existing
// "lib/b", "lib/a" is put in place and "lib/b" stays untouched.
bool TFolderSwap::ApplyFolder(const QString& relative) {
    const QFileInfoList entries =
        QDir(Join(new_, relative))
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString child =
            relative.isEmpty() ? entry.fileName() : relative + u'/' + entry.fileName();
        const QString destination = Join(target_, child);
        const QFileInfo existing(destination);
        if (IsRealFolder(entry)) {
            if (IsRealFolder(existing)) {
                if (!ApplyFolder(child))
                    return false;
                continue;
            }
            if (Exists(existing) && !MoveToBackup(child))
                return false;
            if (!QDir().mkdir(destination)) {
                error_ = QStringLiteral("The folder \"%1\" could not be made.").arg(child);
                return false;
            }
            // Recorded before descending, so that the reverse walk takes the contents out first;
            // rmdir fails on a folder that is not empty.
            journal_.push_back({StepKind::MadeFolder, child});
            if (!ApplyFolder(child))
                return false;
            continue;
        }
        if (Exists(existing) && !MoveToBackup(child))
            return false;
        if (!Move(entry.filePath(), destination)) {
            error_ = QStringLiteral("\"%1\" could not be put in place.").arg(child);
            return false;
        }
        journal_.push_back({StepKind::MovedNew, child});
    }
    return true;
}

bool TFolderSwap::Apply() {
    journal_.clear();
    error_.clear();
    if (ApplyFolder(QString()))
        return true;
    // A failing Rollback overwrites error_, so the first cause is set aside and put in front of
    // it.
    const QString failure = error_;
    const bool restored = Rollback();
    error_ = restored ? failure : failure + u' ' + error_;
    return false;
}

bool TFolderSwap::Rollback() {
    QStringList lost;
    // A replaced file is journalled as MovedOld, then MovedNew. Going backwards, the new file
    // gives up the name before the old one returns to it. A failed step is noted and the remaining
    // ones still run.
    for (auto step = journal_.rbegin(); step != journal_.rend(); ++step) {
        const QString& child = step->relative;
        bool ok = true;
        switch (step->kind) {
            case StepKind::MovedNew:
                ok = Move(Join(target_, child), Join(new_, child));
                break;
            case StepKind::MadeFolder:
                ok = QDir().rmdir(Join(target_, child));
                break;
            case StepKind::MovedOld:
                ok = Move(Join(backup_, child), Join(target_, child));
                break;
        }
        if (!ok)
            lost.append(child);
    }
    journal_.clear();
    if (lost.isEmpty())
        return true;
    error_ = QStringLiteral("These could not be put back: %1").arg(lost.join(QStringLiteral(", ")));
    return false;
}

}  // namespace reelcast
