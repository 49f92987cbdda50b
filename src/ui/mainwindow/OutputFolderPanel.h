#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace reelcast {

// "Output Folder:" under the task list. Browse picks the folder new tasks write to and keeps it
// in the settings; Open shows the folder typed in the box (made when missing) in the file
// manager, without making it the output folder.
class TOutputFolderPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TOutputFolderPanel(QWidget* parent = nullptr);

    void btnBrowseClick();
    void btnOpenClick();

  private:
    QLabel* lblOutputFolder;
    QLineEdit* edtOutputPath;
    QPushButton* btnBrowse;
    QPushButton* btnOpen;
};

}  // namespace reelcast
