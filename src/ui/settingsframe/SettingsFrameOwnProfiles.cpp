// The frame's profiles of one's own: saving the profile on show as one, importing one from a file,
// exporting the profile on show anywhere and deleting one.
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

#include "core/Desktop.h"
#include "core/ShellHelpers.h"
#include "engine/ConvertTask.h"
#include "profiles/OwnProfiles.h"
#include "profiles/Profile.h"
#include "profiles/ProfileDeploy.h"
#include "ui/base/ModalDialogs.h"
#include "ui/settingsframe/OwnProfileForm.h"
#include "ui/settingsframe/SettingsFrame.h"

namespace reelcast {

namespace {

// Carries out the four commands on a user's own profiles: save, import, export and delete.
// CreateOwnProfileButtons ties the save button and the menu entries to their slots, and
// UpdateOwnProfileActions derives from Profile_ what is enabled. Save, import and delete end
// alike: AddOwnProfiles runs on the shared deploy first, then OwnProfilesChanged goes out with the
// path of the profile written, or an empty one after a deletion. Failures are shown in a message
// box, with the reason put together by Words.
const QString kCaption = QStringLiteral("My Profiles");
const QString kFilter = QStringLiteral("Profiles (*.xml)");

// A failure in words that follow "cannot be ...: ".
QString Words(const TFailure& failure) {
    // A refusal is explained by Why alone. Otherwise the subject goes in front, as in "Subject:
    // Why", and if one half is empty the other stands without a colon.
    if (failure.Kind == TFailureKind::Refused || failure.Subject.isEmpty())
        return failure.Why;
    if (failure.Why.isEmpty())
        return failure.Subject;
    return failure.Subject + QStringLiteral(": ") + failure.Why;
}

}  // namespace

void TSettingsFrame::CreateOwnProfileButtons(QWidget* panel) {
    btnSaveMyProfile = new QPushButton(QStringLiteral("Save as My Profile..."), panel);
    btnSaveMyProfile->setObjectName(QStringLiteral("btnSaveMyProfile"));
    btnSaveMyProfile->setToolTip(QStringLiteral("Keeps these settings as a profile of your own"));
    connect(btnSaveMyProfile, &QPushButton::clicked, this, &TSettingsFrame::SaveAsMyProfile);

    btnMyProfiles = new QPushButton(kCaption, panel);
    btnMyProfiles->setObjectName(QStringLiteral("btnMyProfiles"));
    btnMyProfiles->setAccessibleName(kCaption);
    MyProfilesMenu = new QMenu(btnMyProfiles);
    MyProfilesMenu->setObjectName(QStringLiteral("MyProfilesMenu"));
    actImportProfile = MyProfilesMenu->addAction(QStringLiteral("&Import Profile..."), this,
                                                 &TSettingsFrame::ImportProfile);
    actExportProfile = MyProfilesMenu->addAction(QStringLiteral("&Export Profile..."), this,
                                                 &TSettingsFrame::ExportProfile);
    actDeleteProfile = MyProfilesMenu->addAction(QStringLiteral("&Delete This Profile"), this,
                                                 &TSettingsFrame::DeleteMyProfile);
    btnMyProfiles->setMenu(MyProfilesMenu);
    connect(MyProfilesMenu, &QMenu::aboutToShow, this, &TSettingsFrame::UpdateOwnProfileActions);
}

// Deleting needs more than a profile on show: its file must be one of the user's own. The && keeps
// FileName from being read while Profile_ is null.
void TSettingsFrame::UpdateOwnProfileActions() {
    const bool shown = Profile_ != nullptr;
    btnSaveMyProfile->setEnabled(shown);
    actExportProfile->setEnabled(shown);
    actDeleteProfile->setEnabled(shown && IsOwnProfileFile(Profile_->FileName));
}

void TSettingsFrame::SaveAsMyProfile() {
    TProfile* profile = CurrentProfile();
    if (!profile)
        return;
    TOwnProfileForm form(window(), profile->Name, profile->Desc);
    if (ShowModal(form) != QDialog::Accepted)
        return;
    QString path;
    // The first try passes false, so a profile of the same name is not replaced unasked. A refusal
    // alone does not tell its reason, so the existence of the file decides whether to ask, and
    // only a Yes leads to the second try with true. Other failures, and a failure of the second
    // try, reach the error box below.
    TResult saved = SaveOwnProfile(*profile, form.Name(), form.Description(), false, path);
    if (!saved && saved.Failure().Kind == TFailureKind::Refused &&
        QFileInfo::exists(OwnProfileFolder() + OwnProfileFileName(form.Name()))) {
        if (ShowMessageBox(
                QStringLiteral("A profile of your own is already called \"%1\". Replace it?")
                    .arg(form.Name()),
                kCaption, mb::YesNo | mb::IconQuestion) != mb::IdYes)
            return;
        saved = SaveOwnProfile(*profile, form.Name(), form.Description(), true, path);
    }
    if (!saved) {
        ShowMessageBox(
            QStringLiteral("The profile cannot be saved: %1").arg(Words(saved.Failure())), kCaption,
            mb::IconError);
        return;
    }
    // The profile on show is now that profile of one's own.
    profile->Name = form.Name();
    profile->Desc = form.Description();
    // SaveOwnProfile filled in the path. FileName is the field IsOwnProfileFile is asked about
    // when the delete entry is enabled.
    profile->FileName = path;
    lblProfileName->setText(profile->Name);
    if (Task_)
        emit TaskEdited();
    AddOwnProfiles(GetProfileDeploy());
    emit OwnProfilesChanged(path);
}

void TSettingsFrame::ImportProfile() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QStringList files =
        GetDesktop().OpenFileNames(QStringLiteral("Import Profile"), folder, kFilter);
    QString last;
    // A file that fails is reported and skipped, and the rest go on. With three files of which the
    // second fails, one message appears and last ends as the path of the third.
    for (const QString& file : files) {
        QString path;
        if (const TResult imported = ImportOwnProfile(file, path); !imported) {
            ShowMessageBox(QStringLiteral("The profile %1 cannot be imported: %2")
                               .arg(QFileInfo(file).fileName(), Words(imported.Failure())),
                           kCaption, mb::IconError);
            continue;
        }
        last = path;
    }
    // Nothing was chosen or nothing could be imported, so there is no change to announce.
    if (last.isEmpty())
        return;
    AddOwnProfiles(GetProfileDeploy());
    emit OwnProfilesChanged(last);
}

void TSettingsFrame::ExportProfile() {
    TProfile* profile = CurrentProfile();
    if (!profile)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString target =
        GetDesktop().SaveFileName(QStringLiteral("Export Profile"),
                                  folder + u'/' + OwnProfileFileName(profile->Name), kFilter);
    if (target.isEmpty())
        return;
    // The qualifier is needed: inside this class the plain name finds the member function without
    // parameters, which hides the free function.
    if (const TResult written = reelcast::ExportProfile(*profile, target); !written)
        ShowMessageBox(
            QStringLiteral("The profile cannot be exported: %1").arg(Words(written.Failure())),
            kCaption, mb::IconError);
}

void TSettingsFrame::DeleteMyProfile() {
    // Tested again although the menu entry is disabled in this case, so a call by another way
    // cannot delete a profile that is not the user's own.
    if (!Profile_ || !IsOwnProfileFile(Profile_->FileName))
        return;
    if (ShowMessageBox(QStringLiteral("Delete your profile \"%1\"?").arg(Profile_->Name), kCaption,
                       mb::YesNo | mb::IconQuestion) != mb::IdYes)
        return;
    if (const TResult deleted = DeleteOwnProfile(Profile_->FileName); !deleted) {
        ShowMessageBox(
            QStringLiteral("The profile cannot be deleted: %1").arg(Words(deleted.Failure())),
            kCaption, mb::IconError);
        return;
    }
    AddOwnProfiles(GetProfileDeploy());
    emit OwnProfilesChanged({});
}

}  // namespace reelcast
