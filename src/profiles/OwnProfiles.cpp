/*
 * Keeps the user's profiles as XML files in one folder and merges them into the catalogue. Saving
 * and importing both check the profile first, derive a file name from its name, and hand back the
 * path only after the write succeeded. Deleting accepts nothing but a regular file directly in
 * that folder. AddOwnProfiles takes a snapshot of the folder, so it has to run again for the
 * catalogue to follow later changes.
 */
#include "profiles/OwnProfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <map>

#include "core/Folders.h"
#include "profiles/ProfileDeploy.h"
#include "profiles/ProfileRules.h"
#include "profiles/ProfileWriter.h"

namespace reelcast {

namespace {

// A profile is a few kilobytes; anything far bigger is not one.
constexpr qint64 kMostProfileBytes = 1 << 20;
// What the catalogue reads of the folder: enough for anyone, never the whole disk.
constexpr int kMostOwnProfiles = 500;
// Counts UTF-16 units. A kept letter takes at most three bytes in UTF-8, so 64 of them make 192
// bytes, which with a suffix such as "-500.xml" stays below the 255 bytes common Linux file
// systems allow.
constexpr int kMostNameLength = 64;

// Carries no path: the text alone has to tell the user what was wrong.
TFailure Refused(const QString& why) {
    return {TFailureKind::Refused, {}, why, 0, 0};
}

// Reads a profile file no bigger than a profile, or says why it is none.
TResult ReadProfile(const QString& path, TProfile& profile) {
    const QFileInfo info(path);
    // Turns away folders, pipes and missing files before anything is opened; opening a pipe could
    // block.
    if (!info.isFile())
        return TFailure{TFailureKind::SourceNotRegular, path, {}, 0, 0};
    // The size is tested first because LoadFromFile reads the whole file into memory. Exactly
    // 1048576 bytes still passes.
    if (info.size() > kMostProfileBytes || !profile.LoadFromFile(path))
        return TFailure{TFailureKind::SourceUnreadable, path,
                        QStringLiteral("it is not a profile file"), 0, 0};
    return TResult::Success();
}

TResult WriteOwn(const TProfile& profile, const QString& path) {
    // The folder may not exist before the first save, so it is made ahead of the file.
    if (const TResult made = MakeFolder(QFileInfo(path).path()); !made)
        return made;
    return WriteProfileFile(profile, path);
}

// The shipped entry whose outputs have the extension: own profiles borrow its icons.
const TProfileInfo* ShippedLike(const TProfileDeploy& deploy, const QString& ext,
                                const TFormatInfo** format) {
    // The first match in catalogue order wins. Both pointers lead into deploy and last only until
    // its lists change; *format stays untouched when nothing matches.
    for (const TCategoryInfo& c : deploy.Categories)
        if (!c.Own)
            for (const TFormatInfo& f : c.Formats)
                for (const TProfileInfo& p : f.Profiles)
                    if (p.Ext.compare(ext, Qt::CaseInsensitive) == 0) {
                        *format = &f;
                        return &p;
                    }
    return nullptr;
}

}  // namespace

// Reads the environment on each call and creates nothing. With XDG_DATA_HOME set to "/data/" the
// result is "/data/Reelcast/profiles/".
QString OwnProfileFolder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // The base directory specification ignores a relative one.
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return {};
        data = home + QStringLiteral("/.local/share");
    }
    // Callers append a file name directly and IsOwnProfileFile compares the text, so the path must
    // be cleaned and end in exactly this slash.
    return QDir::cleanPath(data) + QStringLiteral("/Reelcast/profiles/");
}

// Each run of other characters becomes one "_", and none is put at the start: "My: Clip (HD)"
// gives "My_Clip_HD.xml" and "../x" gives "x.xml". Different names can therefore meet in one file
// name, as "A B" and "A/B" do.
QString OwnProfileFileName(const QString& name) {
    QString base;
    for (const QChar c : name.trimmed()) {
        if (base.size() >= kMostNameLength)
            break;
        if (c.isLetterOrNumber() || c == u'-' || c == u'_')
            base += c;
        else if (!base.isEmpty() && !base.endsWith(u'_'))
            base += u'_';
    }
    while (base.endsWith(u'_'))
        base.chop(1);
    // A name made only of signs, such as "***", leaves nothing to build on.
    if (base.isEmpty())
        base = QStringLiteral("profile");
    return base + QStringLiteral(".xml");
}

bool IsOwnProfileFile(const QString& path) {
    const QString folder = OwnProfileFolder();
    if (folder.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo info(path);
    // Cleaning resolves "..", so a path that climbs out of the folder or goes into a subfolder
    // does not compare equal. isFile follows links, which is why links need a test of their own.
    return QDir::cleanPath(info.absolutePath()) + u'/' == folder && info.isFile() &&
           !info.isSymLink();
}

TResult SaveOwnProfile(const TProfile& profile, const QString& name, const QString& description,
                       bool replace, QString& path) {
    const QString folder = OwnProfileFolder();
    if (folder.isEmpty())
        return Refused(QStringLiteral("there is no home folder to keep profiles in"));
    if (name.trimmed().isEmpty())
        return Refused(QStringLiteral("a profile needs a name"));
    // The new name and description go into a copy, so the caller's profile keeps its own. The
    // rules are then checked on exactly what will be written.
    TProfile copy;
    profile.CopyTo(copy);
    copy.Name = name.trimmed();
    copy.Desc = description.trimmed();
    if (TResult usable = ProfileUsable(copy); !usable)
        return usable;
    const QString target = folder + OwnProfileFileName(copy.Name);
    // The clash is one of file names, not of profile names: with "A B" saved, "A/B" is refused too
    // unless replace is set.
    if (!replace && QFileInfo::exists(target))
        return Refused(QStringLiteral("a profile of your own is already called %1").arg(copy.Name));
    if (TResult written = WriteOwn(copy, target); !written)
        return written;
    // Set last, so a failed save leaves the caller's path as it was.
    path = target;
    return TResult::Success();
}

TResult ImportOwnProfile(const QString& source, QString& path) {
    const QString folder = OwnProfileFolder();
    if (folder.isEmpty())
        return Refused(QStringLiteral("there is no home folder to keep profiles in"));
    TProfile profile;
    if (TResult read = ReadProfile(source, profile); !read)
        return read;
    if (TResult usable = ProfileUsable(profile); !usable)
        return usable;
    // What is kept is the profile as Reelcast understood it, never the bytes that came.
    const QString file = OwnProfileFileName(profile.Name);
    QString target = folder + file;
    // If "Clip.xml" is taken, "Clip-2.xml" is tried next, and so on up to "Clip-500.xml"; when
    // that exists too, n reaches 501 and the import is refused. Only the file name gets the
    // number, so imported profiles may share a displayed name.
    for (int n = 2; QFileInfo::exists(target); ++n) {
        if (n > kMostOwnProfiles)
            return Refused(
                QStringLiteral("too many profiles of your own are called %1").arg(profile.Name));
        target = folder + file.chopped(4) + QStringLiteral("-%1.xml").arg(n);
    }
    if (TResult written = WriteOwn(profile, target); !written)
        return written;
    path = target;
    return TResult::Success();
}

// Applies the same rules as saving, but takes target as given: no file name is derived and no
// folder is made here.
TResult ExportProfile(const TProfile& profile, const QString& target) {
    if (TResult usable = ProfileUsable(profile); !usable)
        return usable;
    return WriteProfileFile(profile, target);
}

TResult DeleteOwnProfile(const QString& path) {
    // This test must come before the removal, since path comes from the caller and could name any
    // file.
    if (!IsOwnProfileFile(path))
        return Refused(QStringLiteral("%1 is not a profile of your own").arg(path));
    QFile file(path);
    if (!file.remove())
        return TFailure{TFailureKind::OutputUnwritable, path, file.errorString(), 0, 0};
    return TResult::Success();
}

void AddOwnProfiles(TProfileDeploy& deploy) {
    auto& categories = deploy.Categories;
    // Dropping the old category first makes repeated calls harmless, and leaves none behind when
    // the folder is gone or holds no usable profile.
    categories.erase(std::remove_if(categories.begin(), categories.end(),
                                    [](const TCategoryInfo& c) { return c.Own; }),
                     categories.end());
    const QString folder = OwnProfileFolder();
    if (folder.isEmpty())
        return;
    const QDir dir(folder);
    QStringList files =
        dir.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    // Files are sorted by name, so the same 500 are taken each time. Unusable files count towards
    // the limit, because they are opened only later.
    if (files.size() > kMostOwnProfiles)
        files = files.mid(0, kMostOwnProfiles);

    // One format per container, named by its extension; profiles by name.
    std::map<QString, TFormatInfo> formats;
    for (const QString& file : files) {
        // A fresh object for each file, because LoadFromFile adds to the items already there.
        TProfile profile;
        if (!ReadProfile(folder + file, profile) || !ProfileUsable(profile))
            continue;  // a file put there by hand that is no usable profile stays out
        TProfileInfo entry{profile.Name, profile.Ext, file, {}, profile.Desc, true};
        // Lower case brings "MP4" and "mp4" into one group; the map also puts the groups in order.
        TFormatInfo& format = formats[profile.Format.toLower()];
        // An empty caption marks a group just created. A loaded profile has an extension, so the
        // caption is filled from here on, and the first file of a container decides caption and
        // icons for the group.
        if (format.Caption.isEmpty()) {
            format.Caption = profile.Ext.toUpper();
            const TFormatInfo* like = nullptr;
            if (const TProfileInfo* shipped = ShippedLike(deploy, profile.Ext, &like)) {
                format.IconFileName = like->IconFileName;
                entry.IconFileName = shipped->IconFileName;
            }
        } else if (!format.Profiles.empty()) {
            // Still the first profile read, since sorting waits until after the loop. If no
            // shipped profile matched, its icon name is empty and so is this one.
            entry.IconFileName = format.Profiles.front().IconFileName;
        }
        format.Profiles.push_back(std::move(entry));
    }
    if (formats.empty())
        return;
    TCategoryInfo own{QString::fromLatin1(kOwnProfilesCaption), {}, {}, true};
    for (auto& [container, format] : formats) {
        // Stable, so profiles with equal names stay in file name order.
        std::stable_sort(format.Profiles.begin(), format.Profiles.end(),
                         [](const TProfileInfo& a, const TProfileInfo& b) {
                             return a.ProfileName.localeAwareCompare(b.ProfileName) < 0;
                         });
        own.Formats.push_back(std::move(format));
    }
    categories.push_back(std::move(own));
}

}  // namespace reelcast
