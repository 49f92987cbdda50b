/*
 * Builds a small dialog with two prefilled text fields and hands both back without surrounding
 * spaces. One check on the name field switches the OK button, using the same trimming as Name(),
 * so an accepted dialog does not give an empty name.
 */
#include "ui/settingsframe/OwnProfileForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/base/DialogLayout.h"

namespace reelcast {

namespace {
// The same bound as a value of the profile's text parameters.
constexpr int kMostTextLength = 200;
}  // namespace

TOwnProfileForm::TOwnProfileForm(QWidget* parent, const QString& name, const QString& description)
    : TBaseForm(parent), edtName(new QLineEdit(name)), edtDescription(new QLineEdit(description)) {
    setObjectName(QStringLiteral("OwnProfileForm"));
    setWindowTitle(QStringLiteral("Save as My Profile"));
    QFormLayout* form = MakeFormLayout();
    AddFormRow(form, QStringLiteral("lblName"), QStringLiteral("&Name:"), edtName,
               QStringLiteral("edtName"));
    AddFormRow(form, QStringLiteral("lblDescription"), QStringLiteral("&Description:"),
               edtDescription, QStringLiteral("edtDescription"));
    // The prefilled text is cut as well: a name of 250 characters is shown with its first 200.
    edtName->setMaxLength(kMostTextLength);
    edtDescription->setMaxLength(kMostTextLength);
    edtName->setMinimumWidth(260);
    edtName->selectAll();

    QDialogButtonBox* buttons = MakeOkCancelButtons(this);
    auto* ok = buttons->findChild<QPushButton*>(QStringLiteral("btnOK"));
    // A profile is found by its name: none, no profile.
    const auto named = [this, ok] {
        // A name of three spaces trims to nothing and keeps OK disabled.
        if (ok)
            ok->setEnabled(!edtName->text().trimmed().isEmpty());
    };
    connect(edtName, &QLineEdit::textChanged, this, named);
    // The prefilled text was set before the connection and sent no signal, so the first state is
    // worked out here.
    named();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TOwnProfileForm::Name() const {
    return edtName->text().trimmed();
}

QString TOwnProfileForm::Description() const {
    return edtDescription->text().trimmed();
}

}  // namespace reelcast
