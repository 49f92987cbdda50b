#include "ui/mainwindow/MainForm.h"

#include "core/Settings.h"
#include "ui/application/StartUp.h"

namespace reelcast {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(ApplicationTitle());
    resize(800, 600);
    GetSettings();
}

}  // namespace reelcast
