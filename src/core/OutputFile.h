#pragma once

#include <QString>

namespace reelcast {

// The name a file of path gets with "_" and n inserted before its extension (n > 0), or path
// itself (n == 0): clip.mp4, clip_1.mp4, clip_2.mp4 ...
QString NumberedName(const QString& path, int n);

// The name an output is written under until it is complete: hidden, in the same folder.
QString TemporaryNameFor(const QString& finalPath);
// Whether a file name (without folder) is one that TemporaryNameFor gives.
[[nodiscard]] bool IsTemporaryName(const QString& fileName);
// Removes the temporary files in folder that no live process holds any more (left behind by a
// job that was killed); never one that is being written, and never a file the program did not
// make, whatever its name. The number removed.
int RemoveStaleTemporaries(const QString& folder);
// Removes every temporary file this process holds: for a program ending on a signal while a job
// that would remove its own does not answer (a read that blocks). Any thread; the number removed.
int RemoveHeldTemporaries();

// One output file: a final name reserved for this job alone and the temporary file the job writes
// under it. The final name appears only by Commit, complete; a job that ends otherwise leaves
// nothing, and a killed one leaves a temporary file that RemoveStaleTemporaries clears later.
//
// The reservation is the temporary file itself, made with O_EXCL, marked as the program's (an
// extended attribute) and locked for the life of this object, so parallel jobs and programs never
// take the same name, and sweeps never take a user's file of the same name.
class TOutputFile {
  public:
    TOutputFile() = default;
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Reserves the first free name of wanted, wanted_1, wanted_2 ... and creates its temporary
    // file, empty, making its folder with the missing parents first. False with Error() set when
    // no name can be had (the folder cannot be made or written, the name is too long for the
    // file system ...).
    [[nodiscard]] bool Reserve(const QString& wanted);
    // Makes the temporary file the final file, once it is written and closed: synced to the disk
    // and renamed without replacing anything; when another program took the name meanwhile, the
    // next free number is used. FinalPath() is then the name it got.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; nothing remains. Done on destruction unless committed.
    void Discard();

    bool Reserved() const { return fd_ >= 0; }
    bool Committed() const { return committed_; }
    const QString& TemporaryPath() const { return temporary_; }
    const QString& FinalPath() const { return final_; }
    // The errno of the step that failed last; 0 when none did.
    int Error() const { return error_; }
    // Whether Reserve failed because the folder could not be made; Folder() is that folder.
    bool FolderFailed() const { return folderFailed_; }
    QString Folder() const;

  private:
    void Close();

    int fd_ = -1;
    int number_ = 0;
    bool committed_ = false;
    bool folderFailed_ = false;
    int error_ = 0;
    QString wanted_, final_, temporary_;
};

}  // namespace reelcast
