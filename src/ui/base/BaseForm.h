#pragma once

#include <QDialog>

#include "ui/base/WndShadow.h"
#include "ui/resources/SkinData.h"

namespace reelcast {

// Which of the two skins a window wears.
enum class TSkinKind { Form, Main };

// The base of every window: it wears its skin (palette, font and style sheet), gives its
// controls accessible names when first shown, keeps the window shadow's settings while it is
// shown, and closes on Escape through reject(), so Cancel where the window has one.
class TBaseForm : public QDialog {
    Q_OBJECT
  public:
    explicit TBaseForm(QWidget* parent = nullptr, TSkinKind skin = TSkinKind::Form);

    void AttachShadow();
    void DetachShadow();
    const TWndShadow& Shadow() const { return shadow_; }
    // The skin the window wears.
    const TSkinData& Skin() const { return skin_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    const TSkinData& skin_;
    TWndShadow shadow_;
    bool named_ = false;
};

// The skin a window of that kind wears: the shared resources', or the desktop's own look when
// there are none.
const TSkinData& SkinOf(TSkinKind kind);

// Dresses a window in a skin.
void ApplySkin(QWidget* window, const TSkinData& skin);

}  // namespace reelcast
