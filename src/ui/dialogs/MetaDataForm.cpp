/*
 * Lets the user edit the output file and metadata texts of one task. EditTaskMetadata() copies the
 * task's values into the form, runs it modally and copies the fields back after OK. The form
 * itself works on texts alone and knows nothing of the task.
 */
#include "ui/dialogs/MetaDataForm.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/ConvertTask.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ModalDialogs.h"

namespace reelcast {

TMetaDataForm::TMetaDataForm(QWidget* parent)
    : TBaseForm(parent),
      edtOutputFile(new QLineEdit),
      edtTitle(new QLineEdit),
      edtAuthor(new QLineEdit),
      edtYear(new QLineEdit),
      edtCopyright(new QLineEdit),
      edtComment(new QLineEdit) {
    setObjectName(QStringLiteral("MetaDataForm"));
    setWindowTitle(QStringLiteral("Edit Metadata"));

    QFormLayout* form = MakeFormLayout();
    AddFormRow(form, "lblOutputFile", "Output File:", edtOutputFile, "edtOutputFile");
    AddFormRow(form, "lblTitle", "Title:", edtTitle, "edtTitle");
    AddFormRow(form, "lblAuthor", "Author:", edtAuthor, "edtAuthor");
    AddFormRow(form, "lblYear", "Year:", edtYear, "edtYear");
    AddFormRow(form, "lblCopyright", "Copyright:", edtCopyright, "edtCopyright");
    AddFormRow(form, "lblComment", "Comment:", edtComment, "edtComment");
    edtOutputFile->setMinimumWidth(360);

    QDialogButtonBox* buttons = MakeOkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

void TMetaDataForm::Fill(const TMetadataTexts& texts) {
    edtTitle->setText(texts.Title);
    edtAuthor->setText(texts.Author);
    edtYear->setText(texts.Year);
    edtCopyright->setText(texts.Rights);
    edtComment->setText(texts.Comment);
}

TMetadataTexts TMetaDataForm::ReadBack() const {
    // Filled by position, so the order has to follow TMetadataTexts. All five members are QString,
    // and a swapped pair would still compile.
    return {edtTitle->text(), edtAuthor->text(), edtYear->text(), edtCopyright->text(),
            edtComment->text()};
}

void TMetaDataForm::SetOutputFile(const QString& path) {
    edtOutputFile->setText(path);
}

QString TMetaDataForm::OutputFile() const {
    return edtOutputFile->text();
}

bool EditTaskMetadata(QWidget* owner, TConvertTaskBase& task) {
    TMetaDataForm form(owner);
    // Also by position: Title, Author, Year, Rights, Comment.
    form.Fill({task.Title, task.Author, task.Year, task.Rights, task.Comment});
    form.SetOutputFile(task.OutputFile);
    // The task has not been touched yet, so leaving here needs no undoing.
    if (ShowModal(form) != QDialog::Accepted)
        return false;
    // The form is a local object that outlives its modal run, so its fields can still be read. All
    // of them are written back, changed or not, and an emptied field empties the task's text.
    const TMetadataTexts texts = form.ReadBack();
    task.Title = texts.Title;
    task.Author = texts.Author;
    task.Year = texts.Year;
    task.Rights = texts.Rights;
    task.Comment = texts.Comment;
    task.OutputFile = form.OutputFile();
    return true;
}

}  // namespace reelcast
