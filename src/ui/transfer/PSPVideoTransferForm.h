#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "core/ShellHelpers.h"
#include "ui/base/BaseForm.h"
#include "ui/transfer/PSPCopyWorker.h"
#include "ui/transfer/PSPVideoFormats.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableView;

namespace reelcast {

class TPSPFileListModel;
class TPSPReadWorker;

// "Transfer Video File Into PSP": copies videos between a folder on the computer and the movie
// folders of a PSP memory stick, both ways. Copies to the PSP get the names its video menu
// expects and, when asked, a thumbnail beside them. The memory stick is any mounted volume with
// an "MP_ROOT" folder.
class TPSPVideoTransferForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TPSPVideoTransferForm(QWidget* owner = nullptr);
    ~TPSPVideoTransferForm() override;

    bool Copying() const { return copying_; }
    bool Detected() const { return detected_; }
    // The root of the detected PSP volume, ending in "/"; empty when none is.
    const QString& PSPRoot() const { return pspRoot_; }
    // True while the computer's list is being read.
    [[nodiscard]] bool ComputerListPending() const;
    // The copying, for whoever follows its progress.
    const TPSPCopyWorker& CopyWorker() const { return *copier_; }

    // Closing is refused while copying.
    void reject() override;
    void done(int result) override;

  signals:
    void ComputerListFilled();

  private:
    void BuildLayout();
    QWidget* BuildComputerHalf();
    QWidget* BuildPSPHalf();
    QWidget* BuildStatusBar();
    static void ConfigureList(QTableView* list);

    void btnBrowseClick();
    void edtVideoFolderChange(const QString& text);
    void btnDetectPSPClick();
    void cbPSPVideoFormatChange(int index);
    void cbPSPMovieFolderChange(int index);
    void btnDeletePCClick();
    void btnDeletePSPClick();
    void btnTransferToPSPClick();
    void btnTransferToPCClick();
    void btnCancelCopyClick();
    void lvFileListPCSelectItem();
    void lvFileListPSPSelectItem();
    void actDeleteExecute();
    void actRefreshExecute();

    void BuildMovieFolderList();
    void DetectPSP();
    void SetDetected(int entry);
    void SetNotDetected();
    void ShowDriveSpace();
    void FillComputerList();
    void FillPSPList();
    TPSPVideoFormat ChosenFormat() const;
    // The chosen entry's movie folder, ending in "/"; empty when none is chosen.
    QString MovieFolder() const;
    void DeleteSelected(QTableView* list, TPSPFileListModel* model);
    QStringList SelectedPaths(QTableView* list, const TPSPFileListModel* model,
                              qint64* totalKB = nullptr) const;
    void StartCopy(const TCopyRequest& request, qint64 totalKB);
    void CopyFileStarted(const QString& sourceName, const QString& targetPath);
    void CopyProgress(qint64 doneKB);
    void CopyFinished(TPSPCopyWorker::TOutcome outcome, const QString& fileName,
                      const QString& reason);
    void SetCopying(bool copying);

    QString pspRoot_;
    bool detected_ = false;
    bool copying_ = false;
    TTransferDirection direction_ = TTransferDirection::ToPSP;
    qint64 copyTotalKB_ = 0;
    std::optional<MyCursor> busy_;

    TPSPFileListModel* pcModel_;
    TPSPFileListModel* pspModel_;

    QWidget* pnlComputer = nullptr;
    QWidget* pnlPSP = nullptr;
    QLineEdit* edtVideoFolder;
    QPushButton* btnBrowse;
    QSpinBox* edtPSPOutputIndex;
    QCheckBox* chkSaveThumbnail;
    QLabel* imgThumbnailPC;
    QPushButton* btnDeletePC;
    QPushButton* btnRefreshPC;
    QPushButton* btnTransferToPSP;
    QTableView* lvFileListPC;
    QComboBox* cbPSPVideoFormat;
    QComboBox* cbPSPMovieFolder;
    QPushButton* btnDetectPSP;
    QLabel* lblDetectInfo;
    QProgressBar* Gauge;
    QLabel* lblTotalSizeInfo;
    QLabel* lblFreeSizeInfo;
    QPushButton* btnTransferToPC;
    QPushButton* btnRefreshPSP;
    QPushButton* btnDeletePSP;
    QLabel* imgThumbnailPSP;
    QTableView* lvFileListPSP;
    QLabel* CopyInfoPanel;
    QProgressBar* CopyGauge;
    QPushButton* btnCancelCopy;
    QAction* actDelete;
    QAction* actRefresh;

    // Declared last, so destroyed first: their threads end before anything they report to.
    std::unique_ptr<TPSPReadWorker> reader_;
    std::unique_ptr<TPSPCopyWorker> copier_;
};

// Opens the transfer window modally over owner and frees it when it closes.
void ShowPSPVideoTransferForm(QWidget* owner);

}  // namespace reelcast
