/*
 * Builds a small dialog around one line edit and runs it modally through InputQuery. The caller's
 * string is both the default and the result, and the form lives only as long as the call, so its
 * text is copied out before the return.
 */
#include "ui/edit/InputQueryForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/base/DialogLayout.h"
#include "ui/base/ModalDialogs.h"

namespace reelcast {

TInputQueryForm::TInputQueryForm(QWidget* parent, const QString& title, const QString& prompt,
                                 const QString& text)
    : TBaseForm(parent), edtValue(new QLineEdit(text)) {
    setObjectName(QStringLiteral("InputQueryForm"));
    setWindowTitle(title);
    QFormLayout* form = MakeFormLayout();
    AddFormRow(form, QStringLiteral("lblPrompt"), prompt, edtValue, QStringLiteral("edtValue"));
    edtValue->setMinimumWidth(160);
    // With the default selected, the first character typed replaces it.
    edtValue->selectAll();

    QDialogButtonBox* buttons = MakeOkCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TInputQueryForm::Text() const {
    return edtValue->text();
}

bool InputQuery(QWidget* owner, const QString& title, const QString& prompt, QString& text) {
    TInputQueryForm form(owner, title, prompt, text);
    // Closing the window any other way than by OK leaves the caller's text untouched.
    if (ShowModal(form) != QDialog::Accepted)
        return false;
    text = form.Text();
    return true;
}

}  // namespace reelcast
