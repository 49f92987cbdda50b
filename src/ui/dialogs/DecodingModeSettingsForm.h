#pragma once

#include "backends/DecoderModeMap.h"
#include "ui/base/BaseForm.h"

class QComboBox;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace reelcast {

class TDecoderModeListModel;

// "Decoding Mode Settings": edits a copy of the program's decoder mode map; OK keeps it (beside
// the program, or as the user's copy over the shipped table: SaveDecoderModeTables), reloads the
// program's map from there and stores how files with several streams are handled. Typed changes
// reach the copy only through Modify; Restore Defaults puts the shipped table back in the copy,
// and OK then drops the user's copy.
class TDecodingModeSettingsForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TDecodingModeSettingsForm(QWidget* parent = nullptr);
    ~TDecodingModeSettingsForm() override;

    // The dialog's own copy of the map.
    const TDecoderModeMap& Map() const { return map_; }

    void accept() override;

  private:
    void BuildLayout();
    void lvMapListSelectItem(const QModelIndex& current);
    void btnAddClick();
    void btnSaveClick();
    void btnDeleteClick();
    void btnRestoreDefaultsClick();
    // Refreshes the list, keeping the selected position, and puts the buffer into the fields.
    void ShowBuffer();
    [[nodiscard]] bool RowSelected() const;

    TDecoderModeMap map_;
    TDecoderModeMap shipped_;  // the program folder's table, without the user's copy
    TDecoderModeMapItem buffer_;
    bool adding_ = false;
    TDecoderModeListModel* model_;

    QComboBox* cbDefaultDecoderMode;
    QTreeView* lvMapList;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QPushButton* btnSave;
    QLineEdit* edtExt;
    QLineEdit* edtNote;
    QComboBox* cbDecoderMode;
    QRadioButton* cbFirstStream;
    QRadioButton* cbSelectByUser;
};

}  // namespace reelcast
