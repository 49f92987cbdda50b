#pragma once

#include <QString>

namespace reelcast {

// A file written under a temporary name in the folder of its final name, and given that name only
// once it is complete and on the device, so a failed or cancelled write never leaves a file under
// the final name. The temporary file is removed unless the write was committed.
class TPendingFile {
  public:
    enum class TCommitMode {
        Replace,       // an existing file of the final name is replaced
        KeepExisting,  // an existing file of the final name is left alone and the commit refused
    };
    enum class TCommitResult { Committed, NameTaken, Failed };

    explicit TPendingFile(QString finalPath);
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Creates the temporary file; false with ErrorString() when the folder does not take it.
    bool Open();
    bool Write(const char* data, qint64 size);
    // Flushes the data to the device and gives the file its final name. After NameTaken the
    // file stays pending: Retarget names another final path and Commit may be tried again.
    TCommitResult Commit(TCommitMode mode);
    void Retarget(const QString& finalPath) { finalPath_ = finalPath; }
    // Removes the temporary file now.
    void Discard();

    const QString& FinalPath() const { return finalPath_; }
    const QString& TempPath() const { return tempPath_; }
    const QString& ErrorString() const { return error_; }

  private:
    bool Fail(int error);

    QString finalPath_;
    QString tempPath_;
    QString error_;
    int fd_ = -1;
};

// Writes data to path through a pending file that replaces what was there.
bool WriteFileReplacing(const QString& path, const QByteArray& data, QString* error = nullptr);

}  // namespace reelcast
