#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace reelcast {

// The folder an update is downloaded and unpacked into, beside the program folder:
// ".<program folder>-update-XXXXXX", mode 0700. It holds a lock file of the updater's, locked
// while this object lives, which tells it from anything else of a like name and a live update
// from one whose program was killed. Destroying it removes the folder with everything in it.
class TStagingFolder {
  public:
    // Makes a new staging folder for programFolder; Valid() says whether it could.
    explicit TStagingFolder(const QString& programFolder);
    ~TStagingFolder();
    TStagingFolder(const TStagingFolder&) = delete;
    TStagingFolder& operator=(const TStagingFolder&) = delete;

    bool Valid() const { return lock_ >= 0; }
    // Why it could not be made.
    const QString& Error() const { return error_; }
    QString Path() const;
    QString FilePath(const QString& name) const;

  private:
    int lock_ = -1;
    std::unique_ptr<QTemporaryDir> dir_;
    QString error_;
};

// Removes the staging folders beside programFolder that updates killed before they ended left
// behind: only folders of the staging name, owned by this user, mode 0700, holding the updater's
// lock file that nobody holds. Never follows a link. The number removed.
int RemoveStaleStagingFolders(const QString& programFolder);

}  // namespace reelcast
