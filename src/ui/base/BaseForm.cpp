/*
 * Dresses a window in its skin on construction, then names its controls and attaches its shadow on
 * showing, and detaches the shadow on hiding.
 */
#include "ui/base/BaseForm.h"

#include "ui/base/ControlNames.h"
#include "ui/resources/ResourceForm.h"

namespace reelcast {

const TSkinData& SkinOf(TSkinKind kind) {
    // Static because windows keep a reference to the skin, not a copy; for the same reason the
    // shared resources must outlive their windows.
    static const TSkinData desktop;
    const TResourceForm* resources = ResourceForm();
    if (!resources)
        return desktop;
    return kind == TSkinKind::Main ? resources->MainSkinData : resources->FormSkinData;
}

void ApplySkin(QWidget* window, const TSkinData& skin) {
    window->setPalette(skin.Palette());
    window->setFont(skin.Font());
    window->setStyleSheet(skin.StyleSheet());
}

TBaseForm::TBaseForm(QWidget* parent, TSkinKind skin) : QDialog(parent), skin_(SkinOf(skin)) {
    ApplySkin(this, skin_);
}

void TBaseForm::AttachShadow() {
    // Values within the shadow's ranges, which it takes.
    static_cast<void>(shadow_.SetSize(10));
    static_cast<void>(shadow_.SetSharpness(15));
    static_cast<void>(shadow_.SetDarkness(120));
    static_cast<void>(shadow_.SetPosition(2, 4));
    shadow_.Create(this);
}

void TBaseForm::DetachShadow() {
    shadow_.Remove(this);
}

void TBaseForm::showEvent(QShowEvent* event) {
    // Done at the first show, when a derived window's constructor has added its controls; ones
    // added later are not named here.
    if (!named_) {
        NameControls(this);
        named_ = true;
    }
    AttachShadow();
    QDialog::showEvent(event);
}

void TBaseForm::hideEvent(QHideEvent* event) {
    DetachShadow();
    QDialog::hideEvent(event);
}

}  // namespace reelcast
