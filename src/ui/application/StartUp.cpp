#include "ui/application/StartUp.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QProxyStyle>
#include <QSessionManager>
#include <QStyleFactory>
#include <cstdio>
#include <memory>

#include "backends/DecoderModeMap.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/ProgramStart.h"
#include "engine/TaskListFile.h"
#include "ui/application/Application.h"
#include "ui/application/EndSignals.h"
#include "ui/application/SettingsKeeper.h"
#include "ui/mainwindow/MainForm.h"
#include "ui/resources/ResourceForm.h"
#include "ui/tasklist/NewTasks.h"
#include "ui/update/UpdatePresenter.h"
#include "update/StagingFolder.h"
#include "update/Updater.h"

namespace reelcast {

namespace {

// Tooltips show at once.
class ReelcastStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The shared looks: skins, catalogue icons sized as the catalogue asks, and the fixed pictures.
void LoadResources(TResourceForm& resources) {
    resources.LoadSkins();
    resources.SizeCatalogLists();
    resources.LoadCategoryIcons();
    resources.LoadFormatIcons();
    resources.LoadProfileIcons();
    resources.LoadFixedPictures();
}

void ShowInitializationError() {
    ShowMessageBox(QStringLiteral("Application failed to initialize properly, Please reinstall the "
                                  "application!"),
                   QStringLiteral("Initialization error!"), mb::IconError);
}

int RunSteps(QApplication& app, const StartUpHooks& hooks) {
    TProgramDataResult data;
    {
        MyCursor busy;
        data = LoadProgramData();
    }
    if (data == TProgramDataResult::ProductInfoMissing) {
        ShowInitializationError();
        return -1;
    }
    const TProductInfo& info = ProductInfo();
    // The window keeps no log; what the files held that could not be used goes to standard error.
    for (const QString& note : GetSettings().Notes + GetDecoderModeMap().Notes())
        std::fprintf(stderr, "reelcast: note: %s\n", qUtf8Printable(note));
    // What an update killed before it ended left beside the program folder.
    RemoveStaleStagingFolders(GetProgramFolder());

    QApplication::setApplicationName(info.ApplicationName);
    QApplication::setApplicationVersion(info.ApplicationVersion);
    app.setStyle(new ReelcastStyle);  // the application takes ownership

    const QString programFolder = GetProgramFolder();
    const QString iconPath =
        programFolder + info.SkinPath + QStringLiteral("Images/") + info.ApplicationIcon;
    if (QFileInfo(iconPath).isFile())
        QApplication::setWindowIcon(QIcon(iconPath));

    // Without a catalogue the remaining steps still run; the message loop does not.
    const bool ending = data == TProgramDataResult::CatalogueUnreadable;
    if (ending)
        ShowInitializationError();
    // Every window wears these, so they outlive the main window.
    const auto resources = std::make_unique<TResourceForm>();
    std::unique_ptr<TMainForm> mainForm;
    {
        MyCursor busy;
        LoadResources(*resources);
        mainForm = std::make_unique<TMainForm>(CommandLineFiles(QApplication::arguments()));
    }
    std::unique_ptr<TStagedUpdate> installedUpdate;
    if (!ending) {
        mainForm->KeepTaskList(TaskListFilePath());
        // Nothing of the session is lost to a crash, a logout or a signal to end.
        TSettingsKeeper settings;
        const auto saveAll = [&] {
            mainForm->SaveState();
            static_cast<void>(settings.SaveNow());  // said at the end if it still fails
        };
        TEndSignals ends;
        QObject::connect(&ends, &TEndSignals::Received, &app, [&] {
            saveAll();
            // Ends every event loop, a dialog's too, without asking anything: nobody may be
            // there to answer.
            QCoreApplication::exit(0);
        });
        // The application outlives this run: its connections go with it.
        const QMetaObject::Connection sessionEnds = QObject::connect(
            &app, &QGuiApplication::commitDataRequest, &app, [&](QSessionManager&) { saveAll(); });
        const QMetaObject::Connection quitting =
            QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, saveAll);
        mainForm->show();
        if (hooks.mainWindowShown)
            hooks.mainWindowShown(*mainForm);
        QApplication::exec();
        QObject::disconnect(sessionEnds);
        QObject::disconnect(quitting);
        installedUpdate = mainForm->TakeInstalledUpdate();
    }
    mainForm.reset();
    if (!SaveAndFreeSettings())
        ShowMessageBox(
            QStringLiteral("The settings could not be saved to \"%1\".").arg(GetSettingsFilePath()),
            info.ApplicationName, mb::IconWarning);
    if (installedUpdate)
        StartInstalledVersion(*installedUpdate);
    return 0;
}

}  // namespace

QString ApplicationTitle() {
    return ProductInfo().ApplicationName + QStringLiteral(" v") + ProductInfo().ApplicationVersion;
}

// Exceptions from event handlers are dealt with in Application::notify; the ones caught here come
// from the steps themselves, such as building the main window.
int RunStartUpSequence(QApplication& app, const StartUpHooks& hooks) {
    try {
        return RunSteps(app, hooks);
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(std::runtime_error(""));
    }
    return 0;
}

}  // namespace reelcast
