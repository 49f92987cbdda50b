#pragma once

#include "ui/base/BaseForm.h"

class QLabel;

namespace reelcast {

struct TProductInfo;

// "About <name>": the program's name, version and build, and its web site and support addresses,
// which open through the desktop.
class TAboutForm : public TBaseForm {
    Q_OBJECT
  public:
    explicit TAboutForm(QWidget* parent = nullptr);

  private:
    QLabel* lblNameAndCopy;
    QLabel* lblVersion;
    QLabel* lblSiteURL;
    QLabel* lblSupportMail;
};

// "Version: 3.5.0(Build: 20080101)".
QString VersionLine(const TProductInfo& info);

// Whether an address from the product information may be handed to the desktop to open: web and
// mail addresses only.
[[nodiscard]] bool IsOpenableAddress(const QString& address);

}  // namespace reelcast
