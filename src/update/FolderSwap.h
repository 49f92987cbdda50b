#pragma once

#include <QString>
#include <vector>

namespace reelcast {

// Moves a complete new tree into a folder in place of the entries it replaces. Entries of the
// folder that the tree does not hold stay where they are (the settings file, the update log).
// Replaced entries are kept in a backup folder until Commit; any failure puts everything back.
// All three folders must be on one file system, since every move is a rename.
class TFolderSwap {
  public:
    TFolderSwap(QString newTree, QString target, QString backup);
    virtual ~TFolderSwap() = default;
    TFolderSwap(const TFolderSwap&) = delete;
    TFolderSwap& operator=(const TFolderSwap&) = delete;

    // False, with the folder as it was and Error set, when any move fails.
    [[nodiscard]] bool Apply();
    // Undoes a successful Apply; false (with Error) when something could not be put back.
    [[nodiscard]] bool Rollback();
    const QString& Error() const { return error_; }

  protected:
    // One rename; a test may fail a chosen one.
    [[nodiscard]] virtual bool Move(const QString& from, const QString& to);

  private:
    enum class StepKind { MovedOld, MovedNew, MadeFolder };
    struct Step {
        StepKind kind;
        QString relative;
    };

    [[nodiscard]] bool ApplyFolder(const QString& relative);
    [[nodiscard]] bool MoveToBackup(const QString& relative);
    QString Join(const QString& base, const QString& relative) const;

    QString new_;
    QString target_;
    QString backup_;
    std::vector<Step> journal_;
    QString error_;
};

}  // namespace reelcast
