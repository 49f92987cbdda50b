#pragma once

#include <QString>

namespace reelcast {

class TOutputFile;

// The words of an errno for the status bar.
QString ErrorText(int error);

// A source read in blocks. Only a regular file opens: a pipe or a device put in a video's place
// would block the copy or never end.
class TSourceReader {
  public:
    TSourceReader() = default;
    ~TSourceReader();
    TSourceReader(const TSourceReader&) = delete;
    TSourceReader& operator=(const TSourceReader&) = delete;

    [[nodiscard]] bool Open(const QString& path);
    // Bytes read, 0 at the end, -1 on an error.
    qint64 Read(char* data, qint64 size);
    // Why the last step failed, in words.
    QString ErrorString() const;

  private:
    int fd_ = -1;
    int error_ = 0;  // 0 after a failure: the path is not a regular file
};

// Writes the temporary file of a reserved output; TOutputFile::Commit then makes it final.
class TOutputWriter {
  public:
    explicit TOutputWriter(const TOutputFile& output);
    ~TOutputWriter();
    TOutputWriter(const TOutputWriter&) = delete;
    TOutputWriter& operator=(const TOutputWriter&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    [[nodiscard]] bool Write(const char* data, qint64 size);
    // Closing reports what a delayed write could not store.
    [[nodiscard]] bool Close();
    int Error() const { return error_; }

  private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace reelcast
