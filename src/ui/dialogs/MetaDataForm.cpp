/*
 * Edits the texts and the output path of one task. EditTaskMetadata copies the task's values into
 * the form, runs it and, after OK, copies them back; the form holds only text and knows nothing of
 * the task. The typed output may be partial, and OutputTyped completes it from the path the task
 * had before.
 */
#include "ui/dialogs/MetaDataForm.h"

#include <QDir>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Settings.h"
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

// The dialog is opened to name the video: typing replaces the title at once.
void TMetaDataForm::showEvent(QShowEvent* event) {
    TBaseForm::showEvent(event);
    edtTitle->setFocus(Qt::OtherFocusReason);
    edtTitle->selectAll();
}

TMetadataTexts TMetaDataForm::ReadBack() const {
    // Filled by position, so the order must stay that of the fields in TMetadataTexts; all five
    // are strings, and the compiler would not notice two of them swapped.
    return {edtTitle->text(), edtAuthor->text(), edtYear->text(), edtCopyright->text(),
            edtComment->text()};
}

void TMetaDataForm::SetOutputFile(const QString& path) {
    edtOutputFile->setText(path);
}

QString TMetaDataForm::OutputFile() const {
    return edtOutputFile->text();
}

namespace {

QString FolderOf(const QString& path) {
    // Keeps the final slash: "/v/out/a.mp4" gives "/v/out/". Without a slash lastIndexOf is -1 and
    // the result is empty.
    return path.left(path.lastIndexOf(u'/') + 1);
}

// The output the user typed: a bare name stays in the folder of the output before, a folder
// keeps the name, nothing keeps both.
QString OutputTyped(const QString& text, const QString& before) {
    QString typed = text.trimmed();
    if (typed.isEmpty())
        return before;
    // Only the user's own home is expanded; "~name/a.mp4" counts as a relative path and goes below
    // the folder before.
    if (typed == u"~" || typed.startsWith(QStringLiteral("~/")))
        typed = QDir::homePath() + typed.mid(1);
    if (!QDir::isAbsolutePath(typed))
        typed = FolderOf(before) + typed;
    // Has to be noted before cleanPath, which drops the final slash. With "/v/out/a.mp4" before,
    // typing "sub/" gives "/v/out/sub" and then, with the old name added, "/v/out/sub/a.mp4";
    // typing "b.mp4" gives "/v/out/b.mp4".
    const bool folderOnly = typed.endsWith(u'/');
    typed = QDir::cleanPath(typed);
    if (folderOnly)
        typed += u'/' + before.mid(before.lastIndexOf(u'/') + 1);
    return typed;
}

}  // namespace

bool EditTaskMetadata(QWidget* owner, TConvertTaskBase& task) {
    TMetaDataForm form(owner);
    form.Fill({task.Title, task.Author, task.Year, task.Rights, task.Comment});
    form.SetOutputFile(task.OutputFile);
    // Anything but OK leaves the task as it was.
    if (ShowModal(form) != QDialog::Accepted)
        return false;
    const TMetadataTexts texts = form.ReadBack();
    task.Title = texts.Title;
    task.Author = texts.Author;
    task.Year = texts.Year;
    task.Rights = texts.Rights;
    task.Comment = texts.Comment;
    // The old path is needed here and in the comparison of folders below, so task.OutputFile is
    // replaced only at the end. While the folder stays the same, OwnOutputFolder keeps its value.
    const QString output = OutputTyped(form.OutputFile(), task.OutputFile);
    const QString folder = FolderOf(output);
    // A folder picked here is the task's own; the output folder of the window no longer moves it.
    if (folder != FolderOf(task.OutputFile))
        task.OwnOutputFolder = folder != GetSettings().OutputFolder;
    task.OutputFile = output;
    return true;
}

}  // namespace reelcast
