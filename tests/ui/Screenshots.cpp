// Usage: ui_screenshots [--dark] [--home HOME] [--media FOLDER] OUTPUT_FOLDER
// Renders every window built so far, filled with real media, into OUTPUT_FOLDER/<ClassName>.png,
// with OUTPUT_FOLDER/<ClassName>.json listing where each control is and what it is called.
// --dark renders them as on a desktop with a dark theme. The windows run on an account of their
// own: HOME (made, with the usual folders; a temporary one without --home) and removable media
// under FOLDER; the program folder is a copy of the build's, so nothing is written into either.
// scripts/screenshots runs it.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>

#include "SlowFile.h"
#include "UiTest.h"
#include "backends/DecoderModeMap.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "core/ShellHelpers.h"
#include "engine/BatchSummary.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "engine/SourceCheck.h"
#include "engine/TaskManager.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/Profiles.h"
#include "support/TempDir.h"
#include "ui/addfolder/AddFolderForm.h"
#include "ui/analysis/AnalysisVideoInfoForm.h"
#include "ui/analysis/SelectStreamForm.h"
#include "ui/base/BaseForm.h"
#include "ui/base/ControlNames.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/DecodingModeSettingsForm.h"
#include "ui/dialogs/LoadFailedListForm.h"
#include "ui/dialogs/MetaDataForm.h"
#include "ui/edit/AdvanceForm.h"
#include "ui/edit/SplitItemFrame.h"
#include "ui/formatbar/CatalogMenuForm.h"
#include "ui/formatbar/FormatFrame.h"
#include "ui/mainwindow/MainForm.h"
#include "ui/preview/ImageView.h"
#include "ui/processing/BatchStart.h"
#include "ui/processing/BatchSummaryForm.h"
#include "ui/processing/ProcessingForm.h"
#include "ui/processing/ShutDownForm.h"
#include "ui/resources/ResourceForm.h"
#include "ui/settingsframe/SettingsFrame.h"
#include "ui/settingsframe/SettingsGrid.h"
#include "ui/tasklist/TaskListModel.h"
#include "ui/tasklist/TasksListView.h"
#include "ui/transfer/PSPVideoTransferForm.h"
#include "ui/transfer/VideoThumbnail.h"
#include "ui/update/UpdateWizardForm.h"

using namespace reelcast;

namespace {

// Each setColor call names no colour group, so one value serves active, inactive and disabled
// widgets alike.
QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// Where the pictures' user keeps things: the home folder and the mount point of removable media,
// both ending in "/".
struct TAccount {
    QString Home;
    QString Media;
    QString Videos() const { return Home + QStringLiteral("Videos/"); }
};
TAccount g_account;

bool WriteFile(const QString& path, const QByteArray& bytes = "x") {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// A new user's home as a desktop makes it, with nothing of the build machine's in it.
bool MakeAccount(const QString& home, const QString& media) {
    g_account = {WithTrailingSlash(home), WithTrailingSlash(media)};
    bool ok = true;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"})
        ok &= QDir().mkpath(g_account.Home + QString::fromLatin1(name));
    ok &= QDir().mkpath(g_account.Media);
    qputenv("HOME", QFile::encodeName(QDir::cleanPath(g_account.Home)));
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_DOCUMENTS_DIR", "XDG_VIDEOS_DIR"})
        qunsetenv(name);
    return ok;
}

// The build's program folder, copied: what the windows write beside the program stays there.
bool CopyProgramFolder(const QString& to) {
    const QString from = QStringLiteral(REELCAST_PROGRAM_DIR) + u'/';
    bool ok = QFile::copy(from + QStringLiteral("DecoderMode.cfg"), to + "DecoderMode.cfg");
    for (const char* tree : {"profiles", "Skin"}) {
        QDirIterator it(from + QString::fromLatin1(tree), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + file.mid(from.size());
            ok &= QDir().mkpath(QFileInfo(target).path()) && QFile::copy(file, target);
        }
    }
    return ok;
}

// What the program's start-up prepares: product information, skins, pictures, decoder table.
// False when a file of the program folder does not load.
bool PrepareLikeTheProgram(const QString& programFolder) {
    SetProgramFolder(programFolder);
    if (!ProductInfo().LoadProductInfo(ProductInfoFilePath(), true))
        return false;
    const QString icon = GetProgramFolder() + ProductInfo().SkinPath + QStringLiteral("Images/") +
                         ProductInfo().ApplicationIcon;
    if (QFileInfo(icon).isFile())
        QApplication::setWindowIcon(QIcon(icon));
    return GetDecoderModeMap().Load(GetProgramFolder() + QStringLiteral("DecoderMode.cfg")) &&
           GetProfileDeploy().LoadFromFile(GetProgramFolder() + ProductInfo().ProfilePath +
                                           QStringLiteral("RCDeploy.xpf"));
}

// The visible controls of window, placed offset further into the picture.
void AddControls(QWidget& window, QPoint offset, QJsonArray& controls) {
    // A control also counts as not visible when a parent is hidden, such as a tab page that is not
    // in front. The window itself must therefore be on the screen when this runs, or the list
    // comes out empty.
    for (QWidget* control : ControlsOf(&window)) {
        if (!control->isVisible())
            continue;
        // mapTo gives the position within the window however deeply the control is nested, and
        // offset then moves it into the picture. A control at (10, 20) in a pop-up drawn at (30,
        // 60) is listed at (40, 80).
        const QRect r(control->mapTo(&window, QPoint(0, 0)) + offset, control->size());
        controls.append(QJsonObject{{"name", control->objectName()},
                                    {"accessibleName", control->accessibleName()},
                                    {"x", r.x()},
                                    {"y", r.y()},
                                    {"width", r.width()},
                                    {"height", r.height()}});
    }
}

// The positions are relative to the window's top left corner, with no offset, because the picture
// made by Save shows this window and nothing else. The test compares width and height with the
// size of the picture.
QJsonObject Layout(QWidget& window, const QString& name) {
    QJsonArray controls;
    AddControls(window, QPoint(), controls);
    return {{"window", name},
            {"width", window.width()},
            {"height", window.height()},
            {"controls", controls}};
}

// Saved under the window's class name, or under name when one window is shown in several states.
bool Save(QWidget& window, const QDir& folder, QString name = {}) {
    // Handles the layout and paint requests still waiting, so that picture and control list
    // describe the settled window.
    QCoreApplication::processEvents();
    if (name.isEmpty())
        name = test::ClassName(window);
    QFile layout(folder.filePath(name + QStringLiteral(".json")));
    // The steps are chained: the layout file is opened only once the picture is saved, and any
    // failing step makes the whole result false. Layout() runs after grab() with no events handled
    // in between, so both show the same state.
    const bool saved = window.grab().save(folder.filePath(name + QStringLiteral(".png"))) &&
                       layout.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       layout.write(QJsonDocument(Layout(window, name)).toJson()) > 0;
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(name));
    return saved;
}

// Shows a window, lets it lay itself out, and saves its picture.
bool Shoot(QDialog& window, const QDir& folder) {
    // The window has to stay shown until Save returns, since AddControls skips the controls of a
    // hidden window. Hiding it afterwards keeps it off the screen while the caller still owns it.
    window.show();
    test::Pump(50);
    const bool saved = Save(window, folder);
    window.hide();
    return saved;
}

// A window with the pop-ups open over it, as one picture named name: the parts are placed as on
// the screen, and what lies between them stays transparent.
bool SaveComposite(QWidget& window, const std::vector<QWidget*>& popups, const QString& name,
                   const QDir& folder) {
    QCoreApplication::processEvents();
    // The area is kept in screen coordinates and grown to take in each pop-up, whose geometry() is
    // on the screen too because it is a window of its own. A bar at (0, 40) of 930x100 with a menu
    // at (20, 140) of 200x300 gives an area at (0, 40) of 930x400.
    QRect area(window.mapToGlobal(QPoint(0, 0)), window.size());
    for (QWidget* popup : popups)
        area |= popup->geometry();
    // The format needs an alpha channel for the gaps between the parts, and the fill is required
    // because a new QImage starts with undefined pixels.
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QJsonArray controls;
    {
        // The painter lives in a block of its own so that it has finished with the picture before
        // the picture is saved.
        QPainter painter(&picture);
        // Subtracting the area's corner turns screen positions into picture positions. It is (0,
        // 0) unless a pop-up reaches further left or higher than the window.
        const QPoint at = window.mapToGlobal(QPoint(0, 0)) - area.topLeft();
        painter.drawPixmap(at, window.grab());
        AddControls(window, at, controls);
        // Pop-ups are drawn after the window and in the given order, so where they overlap the
        // later one covers the earlier, as on the screen. The same offset serves picture and
        // control list, which keeps the two in step.
        for (QWidget* popup : popups) {
            const QPoint offset = popup->pos() - area.topLeft();
            painter.drawPixmap(offset, popup->grab());
            AddControls(*popup, offset, controls);
        }
    }
    // The size written is that of the whole area, not of the window alone, so it matches the
    // picture.
    const QJsonObject layout{{"window", name},
                             {"width", area.width()},
                             {"height", area.height()},
                             {"controls", controls}};
    QFile file(folder.filePath(name + QStringLiteral(".json")));
    const bool saved = picture.save(folder.filePath(name + QStringLiteral(".png"))) &&
                       file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       file.write(QJsonDocument(layout).toJson()) > 0;
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(name));
    return saved;
}

// The format bar in a plain window, as the main window will host it, with the shipped catalogue
// and no remembered settings.
class BarHost {
  public:
    // The old settings file is removed and ConfigFile redirected before the frame exists, so the
    // frame can neither find remembered choices nor write over the program's own settings.
    BarHost(QPoint at, int width) {
        QFile::remove(GetProgramFolder() + kSettings);
        ProductInfo().ConfigFile = kSettings;
        // The height of 200 is provisional. The frame brings its own height, and the host is cut
        // down to it two steps later.
        host_.setGeometry(QRect(at, QSize(width, 200)));
        frame_ = std::make_unique<TFormatFrame>(&host_);
        frame_->setGeometry(0, 0, width, frame_->height());
        host_.resize(width, frame_->height());
        host_.show();
        // Setup runs once the host is shown and has its final width, the width that decides how
        // many formats fit.
        frame_->Setup();
        test::Pump(50);
    }
    // The order matters: the frame must go while ConfigFile still names the temporary file, the
    // file can be deleted only after that last write, and the old name comes back at the end.
    // Being a destructor, it also cleans up when a caller returns early.
    ~BarHost() {
        frame_.reset();  // writes its settings
        QFile::remove(GetProgramFolder() + kSettings);
        ProductInfo().ConfigFile = kConfig;
    }
    TFormatFrame& Frame() { return *frame_; }
    QWidget& Host() { return host_; }

  private:
    inline static const QString kSettings = QStringLiteral("screenshots-settings.ini");
    // Initialised before the constructor body runs, so it holds the name that was set before the
    // redirection.
    const QString kConfig = ProductInfo().ConfigFile;
    QWidget host_;
    // Declared after host_, its parent widget, so it is destroyed first and the parent never
    // deletes it a second time.
    std::unique_ptr<TFormatFrame> frame_;
};

// The bar with the drop-down of its first format open.
bool ShootFormatBar(const QDir& folder) {
    BarHost bar(QPoint(0, 40), 930);  // the main window at its narrowest
    auto* button = bar.Frame().findChild<QToolButton*>(QStringLiteral("btnFormat0_0"));
    if (!button)
        return false;
    // click() runs its handlers before it returns, so the menu can be asked for straight away.
    button->click();
    TCatalogMenuForm* menu = bar.Frame().OpenMenu();
    if (!menu || !menu->IsOpen())
        return false;
    test::Pump(50);
    // Saved while the menu is still open, since a closed one would add no controls. The name is
    // passed in because the picture joins two windows and has no single class name.
    const bool saved = SaveComposite(bar.Host(), {menu}, QStringLiteral("TFormatFrame"), folder);
    menu->CloseMenu();
    return saved;
}

// A bar too narrow for its formats, with "More Formats..." open on a chosen profile.
bool ShootMoreFormats(const QDir& folder) {
    BarHost bar(QPoint(372, 40), 428);  // the menu to its left stays on the screen
    if (!bar.Frame().SelectByProfileFile(QStringLiteral("MKV_H265_AAC.xml")))
        return false;
    auto* more = bar.Frame().findChild<QToolButton*>(QStringLiteral("btnMore"));
    if (!more || !more->isVisible())
        return false;
    more->click();
    TCatalogMenuForm* menu = bar.Frame().OpenMenu();
    if (!menu || !menu->IsOpen())
        return false;
    test::Pump(50);
    const bool saved =
        SaveComposite(bar.Host(), {menu}, QStringLiteral("TCatalogMenuForm"), folder);
    menu->CloseMenu();
    return saved;
}

bool ShootAnalysis(const QDir& folder) {
    // The second file is slow to open, so the picture catches the window at work.
    const QString videos = g_account.Videos();
    test::SlowFile slow(QStringLiteral("Holiday 2023 - Old Town.mkv"), 20000, videos);
    QFile::copy(test::Fixture("clip.avi"), videos + "Holiday 2023 - Arrival.avi");
    QFile::copy(test::Fixture("clip.mp4"), videos + "Holiday 2023 - Harbour.mp4");
    TAnalysisVideoInfoForm::TaskList tasks;
    for (const QString& path : {videos + "Holiday 2023 - Arrival.avi", slow.Path(),
                                videos + "Holiday 2023 - Harbour.mp4"})
        tasks.push_back(std::make_unique<TVideoConvertTask>(path));
    TAnalysisVideoInfoForm form(nullptr, tasks);
    form.UseDecodingMode(TUsingDecodingMode::BuiltInOnly);
    test::ModalRecorder modals;
    form.show();
    auto* progress = form.findChild<QLabel*>(QStringLiteral("lblProgress"));
    const bool working = test::PumpUntil([&] { return progress->text() == "2 / 3"; }, 30000);
    test::Pump(50);
    const bool saved = working && Save(form, folder);
    slow.Release();
    test::PumpUntil([&] { return !form.isVisible(); }, 30000);
    return saved;
}

// The window must have a table view of this name with a model set, and the list must already be
// filled, since an empty model has no row 0. Select without Clear adds to the current selection,
// and Rows widens it from one cell to the whole row.
void SelectFirstRow(QWidget& window, const char* list) {
    auto* view = window.findChild<QTableView*>(QString::fromLatin1(list));
    view->selectionModel()->select(view->model()->index(0, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Both lists filled, a copy to the PSP just done, a thumbnail on each side.
bool ShootTransfer(const QDir& folder) {
    const QString videos = GetSettings().OutputFolder;
    const QString stick = g_account.Media + "PSP/";
    const QString movies = stick + "MP_ROOT/100MNV01/";
    bool ok = QDir().mkpath(videos) && QDir().mkpath(movies);
    for (const auto& [fixture, name] : {std::pair{"psp-mpeg4.mp4", "Summer Trip.mp4"},
                                        std::pair{"psp-havc.mp4", "Birthday Party.mp4"},
                                        std::pair{"psp-mpeg4.mp4", "Concert - Encore.mp4"}})
        ok &= QFile::copy(test::Fixture(fixture), videos + name);
    const QByteArray thumbnail =
        EncodeThumbnail(MakeVideoThumbnail(test::Fixture("psp-mpeg4.mp4")));
    for (const QString number : {"M4V10001", "M4V10002"}) {
        ok &= QFile::copy(test::Fixture("psp-mpeg4.mp4"), movies + number + ".mp4");
        QFile thm(movies + number + ".THM");
        ok &= thm.open(QIODevice::WriteOnly) && thm.write(thumbnail) == thumbnail.size();
    }
    test::FakeDesktop desktop;
    desktop.volumes = {{"System", "/"}, {"PSP", stick}};

    TPSPVideoTransferForm form;
    ok &= test::PumpUntil([&] { return !form.ComputerListPending(); }, 30000);
    SelectFirstRow(form, "lvFileListPC");
    form.findChild<QPushButton*>("btnTransferToPSP")->click();
    ok &= test::PumpUntil([&] { return !form.Copying(); }, 30000);
    SelectFirstRow(form, "lvFileListPC");
    SelectFirstRow(form, "lvFileListPSP");
    auto* picture = form.findChild<QLabel*>("imgThumbnailPC");
    ok &= test::PumpUntil([&] { return !picture->isHidden(); }, 30000);
    ok &= Shoot(form, folder);
    // The copies made here are no part of the other pictures.
    for (const QString& name : QDir(videos).entryList(QDir::Files))
        QFile::remove(videos + name);
    return ok;
}

// A desktop that answers questions from a queue but keeps the real clock, so the figures of a
// running batch are real.
class RunningDesktop : public test::FakeDesktop {
  public:
    // Calls the Desktop version by name and so passes over the one in FakeDesktop. The other
    // overrides of FakeDesktop stay in force.
    qint64 TickCount() override { return Desktop::TickCount(); }
};

// Three holiday clips in a batch, caught while the first two convert with a picture in the preview;
// then stopped.
bool ShootProcessing(const QDir& folder) {
    const QString videos = g_account.Videos();
    const QString first = videos + "Holiday 2023 - Beach.mp4";
    if (!test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=20", "-f",
                          "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20", "-c:v",
                          "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                          "-shortest", first}))
        return false;
    QStringList files{first};
    for (const char* name : {"Holiday 2023 - Harbour.mp4", "Holiday 2023 - Old Town.mp4"}) {
        files << videos + name;
        QFile::copy(first, files.back());
    }
    const TProfile profile = test::MakeProfile("mp4", "mp4", 0,
                                               {{"vcodec", "libx264"},
                                                {"acodec", "aac"},
                                                {"b", "1200"},
                                                {"ab", "128"},
                                                {"preset", "medium"}});
    RunningDesktop desktop;
    desktop.answers.push_back(mb::IdYes);  // the stop question at the end
    GetSettings().Shutdown = false;
    GetSettings().PreviewMovie = true;
    GetSettings().SimultaneousTasks = 2;  // two rows, as a user with cores to spare sees it
    if (!AddFilesToTaskManager(files, profile, GetSettings().OutputFolder).isEmpty())
        return false;
    bool saved = false;
    {
        TProcessingForm form;
        form.show();
        auto* preview = form.findChild<TImageView*>(QStringLiteral("PreviewImage"));
        auto* fps = form.findChild<QLabel*>(QStringLiteral("lblFPS"));
        const QString idle = fps->text();
        const bool running = test::PumpUntil(
            [&] {
                return preview->PicturesShown() > 0 && fps->text() != idle &&
                       form.Batch().Running().size() == 2;
            },
            60000);
        saved = running && Save(form, folder);
        form.findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
        test::PumpUntil([&] { return !form.isVisible(); }, 60000);
    }
    GetTaskManager().Clear();
    return saved;
}

// The end of a batch in which one of three tasks failed: its source was taken away meanwhile.
bool ShootBatchSummary(const QDir& folder) {
    TBatchSummary summary;
    const QString videos = g_account.Videos();
    for (const char* name : {"Holiday 2023 - Beach.mp4", "Holiday 2023 - Harbour.mp4"}) {
        TVideoConvertTask task(videos + name);
        task.Outcome = {TOutcomeKind::Converted,
                        {},
                        {GetSettings().OutputFolder + QFileInfo(name).completeBaseName() + ".mp4"}};
        summary.Add(task);
    }
    TVideoConvertTask gone(videos + "Holiday 2023 - Old Town.mp4");
    TFailure missing;
    missing.Kind = TFailureKind::SourceMissing;
    gone.Outcome = {TOutcomeKind::Failed, OutcomeText({}, missing), {}};
    summary.Add(gone);
    TBatchSummaryForm form(nullptr, summary, GetSettings().OutputFolder);
    return Shoot(form, folder);
}

// The settings frame as the main window holds it: a task's simple page, and the parameter grid
// of a Windows Media profile with its plug-in lists.
bool ShootSettingsFrame(const QDir& folder) {
    const QString profiles = GetProgramFolder() + QStringLiteral("profiles/");
    TVideoConvertTask task(test::Fixture("clip.mp4"));
    TProfile mp4;
    bool ok = mp4.LoadFromFile(profiles + QStringLiteral("MP4_H264_AAC.xml"));
    task.ApplyProfile(mp4);
    task.Title = QStringLiteral("Summer Trip");
    task.OutputFile = GetSettings().OutputFolder + QStringLiteral("Summer Trip.mp4");
    ok = ok && task.VideoInfo.Read(true, BuiltInOnly);
    TSettingsFrame frame;
    frame.resize(443, 560);
    frame.ShowTask(&task);
    frame.show();
    // A picture of the source in the preview, held still.
    auto* view = frame.findChild<TImageView*>(QStringLiteral("PreviewImage"));
    frame.StartOrPausePreview();
    ok = ok && test::PumpUntil([&] { return view->PicturesShown() >= 12; }, 30000);
    frame.StartOrPausePreview();
    test::Pump(50);
    ok = ok && Save(frame, folder);
    frame.ShowTask(nullptr);
    frame.ShowProfileFile(profiles + QStringLiteral("WMV_WMV8.xml"));
    frame.rbCustomModeClick();
    frame.Grid()->FocusRow(frame.Grid()->Row(QStringLiteral("acodec")));
    test::Pump(50);
    ok = ok && Save(frame, folder, QStringLiteral("TSettingsFrame_Custom"));
    return ok;
}

// The edit window with both previews held on a picture of the source and the cropping
// rectangle inside it, and its Split page cutting ten seconds into three segments.
bool ShootAdvanceForm(const QDir& folder) {
    TVideoConvertTask task(test::Fixture("long.avi"));
    TProfile mp4;
    bool ok = mp4.LoadFromFile(GetProgramFolder() + QStringLiteral("profiles/MP4_H264_AAC.xml"));
    task.ApplyProfile(mp4);
    ok = ok && task.VideoInfo.Read(true, BuiltInOnly);
    task.Crop = {40, 24, 40, 24};
    // With ten seconds of source this gives segments of 4, 4 and 2 seconds, the three frames
    // checked further down.
    task.SplitInfo.SplitTime = 4;
    TAdvanceForm form;
    form.Load(&task);
    form.show();
    auto* original = form.findChild<TImageView*>(QStringLiteral("OriginalImage"));
    auto* output = form.findChild<TImageView*>(QStringLiteral("OutputImage"));
    // Both previews have to reach 12 pictures before they are held, or one side could still be
    // empty.
    ok = ok && test::PumpUntil(
                   [&] { return original->PicturesShown() >= 12 && output->PicturesShown() >= 12; },
                   30000);
    form.btnPlayPauseClick();  // held still
    // The timer's handler is run once by hand after the pause, so the picture need not wait for
    // the next tick.
    form.PreviewTimerTimer();
    test::Pump(50);
    ok = ok && Save(form, folder);
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("SettingsPageControl"));
    pages->setCurrentIndex(1);
    form.findChild<QComboBox*>(QStringLiteral("cbSplitMode"))->setCurrentIndex(1);
    // Besides checking the split, this guards the access to Frames()[1], which is valid only when
    // the frames exist.
    ok = ok && form.Frames().size() == 3;
    if (ok)
        form.Frames()[1]->Select(true);
    test::Pump(50);
    ok = ok && Save(form, folder, QStringLiteral("TAdvanceForm-Split"));
    form.reject();
    return ok;
}

// Lets the first files through, then holds the search until released, so that the picture
// catches the dialog at work.
class HoldAfter : public SearchLimit {
  public:
    // With 5, the first five calls to Accept pass at once and count left_ down to 0. The sixth
    // waits for Release.
    explicit HoldAfter(int files) : left_(files) {}
    // It only delays and never turns a file away, so the search finds the same files as without
    // it. The search calls it while the window's thread goes on, hence the lock.
    bool Accept(const QString&) const override {
        std::unique_lock lock(mutex_);
        if (left_ > 0) {
            --left_;
            return true;
        }
        // Returns at once if Release came first. The limit of 30 seconds keeps a search from
        // hanging for good when Release is never called.
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
        return true;
    }
    void Release() {
        // The flag is set under the lock, so a waiting search cannot miss the change between
        // testing it and going to sleep.
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    // The lock, the condition and the counter are mutable because Accept is const and still has to
    // change them.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int left_;
    bool released_ = false;
};

bool ShootAddFolder(const QDir& folder) {
    const QString videos = g_account.Videos();
    for (const char* name : {"Holidays/Beach.mp4", "Holidays/Harbour.MOV", "Holidays/Market.avi",
                             "Family/Birthday 2023/Cake.mkv", "Family/Birthday 2023/Song.mkv",
                             "Family/Garden.flv", "Concerts/Encore.vob", "Concerts/Notes.txt"})
        WriteFile(videos + QString::fromLatin1(name));
    TAddFolderForm form;
    auto* hold = new HoldAfter(5);
    form.Limits().emplace_back(hold);
    form.findChild<QCheckBox*>("chkIncludedSubdir")->setChecked(true);
    form.show();
    bool ok = form.SelectFolder(videos);
    form.findChild<QPushButton*>("btnAddFolder")->click();
    auto* count = form.findChild<QLabel*>("lblFoundFilesCount");
    ok &= test::PumpUntil([&] { return count->text() == "5"; }, 30000);
    test::Pump(50);
    const bool saved = ok && Save(form, folder);
    hold->Release();
    test::PumpUntil([&] { return !form.isVisible(); }, 30000);
    return saved;
}

std::unique_ptr<TVideoConvertTask> ReadTask(const QString& path, const QString& shownAs,
                                            const TProfile& profile) {
    auto task = std::make_unique<TVideoConvertTask>(path);
    if (!task->VideoInfo.ReadBuiltIn())
        std::fprintf(stderr, "ui_screenshots: cannot read %s\n", qPrintable(path));
    task->VideoInfo.duration *= 200;  // a fixture is short; the list shows a feature's length
    task->SourceFile = g_account.Videos() + shownAs;
    task->ApplyProfile(profile);
    task->OutputFile =
        GetSettings().OutputFolder + QFileInfo(shownAs).completeBaseName() + "." + profile.Ext;
    return task;
}

// A plain task, one split in three, one split by size and a merge of two.
bool ShootTaskList(const QDir& folder) {
    TProfile profile;
    if (!profile.LoadFromFile(GetProgramFolder() + "profiles/MP4_MPEG4_AAC.xml"))
        return false;
    TTaskManager manager;
    TTaskListModel model(manager);
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    const QString clip = test::Fixture("clip.mp4");
    tasks.push_back(ReadTask(clip, "Summer Trip.mp4", profile));
    auto split = ReadTask(clip, "Concert - Encore.mkv", profile);
    split->SplitInfo.SplitByTime(split->VideoInfo.duration, 240);
    tasks.push_back(std::move(split));
    auto bySize = ReadTask(clip, "Birthday Party.avi", profile);
    bySize->SplitInfo.SplitMode = TSplitMode::BySize;
    bySize->SplitInfo.SplitSizeMB = 100;
    tasks.push_back(std::move(bySize));
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(ReadTask(clip, "Harbour 1.mov", profile));
    items.push_back(ReadTask(clip, "Harbour 2.mov", profile));
    auto merge = std::make_unique<TVideoMergeTask>(profile, std::move(items));
    merge->OutputFile = GetSettings().OutputFolder + "Harbour 1(MergedVideo).mp4";
    tasks.push_back(std::move(merge));
    model.AddTasks(std::move(tasks));
    manager.Task(2)->Checked = false;

    TTasksListView view;
    ApplySkin(&view, SkinOf(TSkinKind::Main));
    view.SetTaskModel(&model);
    view.resize(760, 330);
    view.setCurrentIndex(model.index(0, 0));
    view.show();
    test::Pump(50);
    const bool saved = Save(view, folder);

    TTaskManager none;
    TTaskListModel empty(none);
    view.SetTaskModel(&empty);
    view.SetBackground(LoadTaskBackground());
    view.setObjectName("TasksListEmpty");
    test::Pump(50);
    view.grab().save(folder.filePath("TTasksListView-empty.png"));
    return saved;
}

// The main window as a user sees it at work: a plain task, a split one and a merge task, the
// first one focused, with a catalogue profile.
bool ShootMainForm(const QDir& folder) {
    TProfile profile;
    if (!profile.LoadFromFile(GetProgramFolder() + "profiles/MP4_H264_AAC.xml"))
        return false;
    const QString clip = test::Fixture("clip.mp4");
    std::vector<std::unique_ptr<TConvertTaskBase>> tasks;
    tasks.push_back(ReadTask(clip, "Summer Trip.mp4", profile));
    tasks.back()->Title = QStringLiteral("Summer Trip");
    auto split = ReadTask(clip, "Concert - Encore.mkv", profile);
    split->SplitInfo.SplitByTime(split->VideoInfo.duration, 240);
    tasks.push_back(std::move(split));
    tasks.push_back(ReadTask(clip, "Birthday Party.avi", profile));
    std::vector<std::unique_ptr<TVideoConvertTask>> items;
    items.push_back(ReadTask(clip, "Harbour 1.mov", profile));
    items.push_back(ReadTask(clip, "Harbour 2.mov", profile));
    auto merge = std::make_unique<TVideoMergeTask>(profile, std::move(items));
    merge->OutputFile = GetSettings().OutputFolder + "Harbour 1(MergedVideo).mp4";
    tasks.push_back(std::move(merge));

    // The format bar remembers its choice in a settings file of its own here.
    const QString config = ProductInfo().ConfigFile;
    ProductInfo().ConfigFile = QStringLiteral("screenshots-settings.ini");
    bool saved = false;
    {
        TMainForm form;
        form.show();
        form.TaskModel()->AddTasks(std::move(tasks));
        // Converted in an earlier batch: unchecked, and its row says so.
        TConvertTaskBase& done = *GetTaskManager().Task(2);
        done.Checked = false;
        done.Outcome = {TOutcomeKind::Converted, {}, {done.OutputFile}};
        form.RefreshRows();
        form.TasksList()->setCurrentIndex(form.TaskModel()->index(0, 0));
        test::Pump(100);
        saved = Save(form, folder);
        form.Actions().actClearAll->trigger();
        test::Pump(50);
        saved &= Save(form, folder, QStringLiteral("TMainForm_Empty"));
    }
    GetTaskManager().Clear();
    QFile::remove(GetProgramFolder() + ProductInfo().ConfigFile);
    ProductInfo().ConfigFile = config;
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments().mid(1);
    const bool dark = args.removeAll(QStringLiteral("--dark")) > 0;
    auto option = [&args](const char* name) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        if (at < 0 || at + 1 >= args.size())
            return QString();
        const QString value = args[at + 1];
        args.remove(at, 2);
        return value;
    };
    QString home = option("--home");
    QString media = option("--media");
    if (args.size() != 1) {
        std::fprintf(stderr,
                     "usage: ui_screenshots [--dark] [--home HOME] [--media FOLDER] "
                     "OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir account, program;
    if (home.isEmpty())
        home = account.filePath(QStringLiteral("alex"));
    if (media.isEmpty())
        media = account.filePath(QStringLiteral("media"));
    if (!account.isValid() || !program.isValid() || !MakeAccount(home, media) ||
        !CopyProgramFolder(program.path() + u'/')) {
        std::fprintf(stderr, "ui_screenshots: cannot make the account or the program folder\n");
        return 1;
    }
    const QDir folder(args[0]);
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "ui_screenshots: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (dark)
        QApplication::setPalette(DarkPalette());
    if (!PrepareLikeTheProgram(program.path() + u'/')) {
        std::fprintf(stderr, "ui_screenshots: the program folder does not load\n");
        return 1;
    }
    TResourceForm resources;
    resources.LoadSkins();
    resources.SizeCatalogLists();
    resources.LoadCategoryIcons();
    resources.LoadFormatIcons();
    resources.LoadProfileIcons();
    resources.LoadFixedPictures();

    bool ok = true;
    {
        TAboutForm about;
        ok &= Shoot(about, folder);
    }
    {
        TVideoConvertTask task(test::Fixture("clip.mp4"));
        TMetaDataForm metadata;
        metadata.Fill(
            {"Summer Trip", "Alex Doe", "2023", "(c) 2023 Alex Doe", "Day one, the coast"});
        metadata.SetOutputFile(GetSettings().OutputFolder + "Summer Trip.mp4");
        ok &= Shoot(metadata, folder);
    }
    {
        TDecodingModeSettingsForm modes;
        ok &= Shoot(modes, folder);
    }
    {
        TLoadFailedListForm failed;
        const QString videos = g_account.Videos();
        WriteFile(videos + "Holiday 2023 - Beach.mkv", QByteArray(2048, '\x5a'));
        WriteFile(videos + "camera/MVI_0042.MOV");
        // The reasons the program itself gives for such files.
        for (const QString& path : {videos + "Holiday 2023 - Beach.mkv",
                                    videos + "camera/MVI_0042.MOV", videos + "camera/MVI_0043.MOV"})
            failed.Add(path, OutcomeText({}, SourceReadFailure(path)));
        ok &= Shoot(failed, folder);
    }
    {
        // A film with its own sound and a commentary, both kept.
        const QString film = g_account.Videos() + "Harbour Tour (with commentary).mkv";
        ok &= QFile::copy(test::Fixture("languages.mkv"), film);
        TVideoInfoReader reader(film);
        ok &= reader.ReadBuiltIn();
        TSelectStreamForm streams(nullptr, reader, {0, 0, TSoundTracks::All, {}});
        ok &= Shoot(streams, folder);
    }
    ok &= ShootFormatBar(folder);
    ok &= ShootMoreFormats(folder);
    ok &= ShootAnalysis(folder);
    {
        TUpdateOffer offer;
        offer.Settings = TUpdateSettings::FromProductInfo();
        offer.Control.Version = QStringLiteral("3.6.0");
        offer.Control.Build = QStringLiteral("20270301");
        offer.Control.PackageSize = QStringLiteral("48213344");
        offer.WhatsNew = QStringLiteral(
            "Version 3.6.0\n\n"
            "- Adding a folder of several hundred files no longer makes the window wait.\n"
            "- New profiles for phones and tablets with 1080p screens.\n"
            "- The preview keeps its place when a segment is split by hand.\n"
            "- Snapshots are saved as PNG when the folder asks for it.\n"
            "- Fixes for sources whose sound starts after the picture.\n");
        offer.ProgramFolderWritable = true;
        TUpdateWizardForm wizard(nullptr, offer);
        ok &= Shoot(wizard, folder);
    }
    ok &= ShootTransfer(folder);
    ok &= ShootProcessing(folder);
    {
        TShutDownForm shutdown;
        ok &= Shoot(shutdown, folder);
    }
    ok &= ShootBatchSummary(folder);
    ok &= ShootSettingsFrame(folder);
    ok &= ShootAdvanceForm(folder);
    ok &= ShootAddFolder(folder);
    ok &= ShootTaskList(folder);
    ok &= ShootMainForm(folder);
    return ok ? 0 : 1;
}
