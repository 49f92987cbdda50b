#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace reelcast {

// "Output Folder:" under the task list: the folder the outputs go to, as the settings keep it.
// Browse picks one; a path typed into the box counts once it is confirmed (Enter, or leaving the
// box); a folder that cannot be used is refused with a message and the box shows the old one
// again. Open shows the folder in the file manager, made when missing.
class TOutputFolderPanel : public QWidget {
    Q_OBJECT
  public:
    explicit TOutputFolderPanel(QWidget* parent = nullptr);

    void btnBrowseClick();
    void btnOpenClick();
    // Takes what the box holds as the output folder, or refuses it.
    void edtOutputPathConfirmed();

  signals:
    // The settings' output folder (ending in "/") became folder.
    void OutputFolderChanged(const QString& folder);

  private:
    // Makes folder the output folder when it can be used; a message says why when not.
    void UseFolder(const QString& folder, const QString& asTyped);

    QLabel* lblOutputFolder;
    QLineEdit* edtOutputPath;
    QPushButton* btnBrowse;
    QPushButton* btnOpen;
};

}  // namespace reelcast
