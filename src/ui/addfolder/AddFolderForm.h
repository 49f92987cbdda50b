#pragma once

#include <QStringList>
#include <memory>

#include "ui/addfolder/SearchFile.h"
#include "ui/base/BaseForm.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace reelcast {

class TElidedLabel;
class TPlaceFilter;
class TSearchFileThread;

// "Add Folder": the user picks a folder (in the home folder, the whole computer or a mounted
// volume, as "Look in" says) and a file type, optionally with its subfolders, and the
// dialog collects the matching files on a worker thread, showing the folder being searched and
// how many files were found. It closes itself when the search ends or is stopped; the files
// found so far are kept either way, also when the window is closed during a search.
class TAddFolderForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TAddFolderForm(QWidget* owner = nullptr);
    // Remembers "Include Subdirectories" and stops a search still running.
    ~TAddFolderForm() override;

    bool SearchStarted() const { return searchStarted_; }
    // A search runs and has not been asked to stop.
    [[nodiscard]] bool Searching() const;
    const QStringList& FoundPaths() const { return found_; }
    // Extra tests every found file must pass; none unless the owner adds some before the search.
    SearchLimits& Limits() { return limits_; }

    // Selects a folder in the tree, showing the place it lies in; false when it is not one.
    [[nodiscard]] bool SelectFolder(const QString& path);
    QString SelectedFolder() const;

    // Closing the window during a search stops it and keeps what it found.
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The places the tree can show: the home folder, the whole computer, each mounted volume.
    void FillPlaces();
    // Shows the place at index of the list in the tree.
    void cbLookInChange(int index);
    void DirTreeViewChange();
    void btnAddFolderClick();
    void StartSearch();
    void StopSearch();
    // Waits for the worker and takes the reports it left on the way.
    void JoinSearch();
    void SearchEnded();
    void PathFound(const QString& path);

    QStringList found_;
    SearchLimits limits_;
    std::unique_ptr<TSearchFileThread> thread_;
    bool searchStarted_ = false;
    bool stopped_ = false;
    bool closing_ = false;  // the window closes by itself, not because the search ended

    QFileSystemModel* folders_;
    TPlaceFilter* places_;
    QComboBox* cbLookIn;
    QTreeView* DirTreeView;
    QCheckBox* chkIncludedSubdir;
    QComboBox* cbFileType;
    QPushButton* btnAddFolder;
    QLabel* lblFoundFilesCount;
    TElidedLabel* lblCurrentFolder;
};

}  // namespace reelcast
