#pragma once

#include <QString>

#include "ui/base/BaseForm.h"

class QLineEdit;

namespace reelcast {

class TConvertTaskBase;

// The five metadata texts of a task, in its order.
struct TMetadataTexts {
    QString Title, Author, Year, Rights, Comment;
};

// "Edit Metadata": the output file and the metadata texts of one task; free text, nothing checked.
class TMetaDataForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TMetaDataForm(QWidget* parent = nullptr);

    void Fill(const TMetadataTexts& texts);
    TMetadataTexts ReadBack() const;
    void SetOutputFile(const QString& path);
    QString OutputFile() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* edtOutputFile;
    QLineEdit* edtTitle;
    QLineEdit* edtAuthor;
    QLineEdit* edtYear;
    QLineEdit* edtCopyright;
    QLineEdit* edtComment;
};

// Shows the dialog for a task; on OK the task takes the texts and the output file. True on OK.
[[nodiscard]] bool EditTaskMetadata(QWidget* owner, TConvertTaskBase& task);

}  // namespace reelcast
