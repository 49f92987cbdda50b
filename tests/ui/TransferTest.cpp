/*
 * Checks how videos are recognised as playable on a PSP, turned into thumbnails and copied between
 * a folder on the computer and a memory stick. The clips come from fixtures or are generated once
 * with ffmpeg; with them the format probe, the thumbnail maker and the copy worker are tested
 * directly, and then the window that joins them, through its named widgets. The window tests share
 * a fixture that keeps settings and folders inside a temporary directory and offers plain folders
 * as volumes through a fake desktop. Files and volumes have to be in place before the form is
 * opened or told to look again. Listing and copying finish later, so tests pump events until they
 * are done before they look at the results.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

#include "UiTest.h"
#include "core/IniFile.h"
#include "core/OutputFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/Media.h"
#include "support/ProgramJob.h"
#include "support/TempDir.h"
#include "ui/transfer/PSPVideoFormats.h"
#include "ui/transfer/PSPVideoTransferForm.h"
#include "ui/transfer/VideoThumbnail.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

// ---- clips made by the ffmpeg command line ----

QStringList Input(const QString& source) {
    // "lavfi" makes ffmpeg read a generated source instead of a file. Each call adds one input,
    // and ffmpeg numbers inputs in the order given, which the "-map" arguments further down rely
    // on.
    return {"-f", "lavfi", "-i", source};
}

// The rate is text so that a fraction can be passed: "30000/1001" gives the true 29.97 rate, which
// a rounded decimal would only approximate.
QStringList Picture(const QString& size, const QString& rate) {
    return Input(QStringLiteral("testsrc2=size=%1:rate=%2:duration=1").arg(size, rate));
}

// The frequency can differ so that two sound streams in one clip are not the same tone.
QStringList Tone(int sampleRate, int frequency = 440) {
    return Input(QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=1")
                     .arg(frequency)
                     .arg(sampleRate));
}

// These option lists go after the inputs, because ffmpeg applies codec options to the next file
// named, here the output that Clip() appends.
const QStringList kMpeg4 = {"-c:v", "mpeg4", "-q:v", "4"};
// The pixel format is fixed so that ffmpeg does not choose one from the generated picture.
const QStringList kH264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
// The sine source is mono; "-ac 2" turns it into stereo.
const QStringList kAac = {"-c:a", "aac", "-ac", "2"};

// Made once per build beside the shared fixtures, under a private name first so that parallel
// test programs never see half a file.
QString Clip(const QString& name, const QStringList& arguments) {
    // A clip is found again by its name alone. Changing the arguments of an existing name has no
    // effect until the old file is deleted, so a changed clip needs a new name or a cleared
    // folder.
    const QString folder = QStringLiteral(REELCAST_FIXTURE_DIR "/psp/");
    QDir().mkpath(folder);
    const QString path = folder + name;
    if (QFileInfo::exists(path))
        return path;
    // The private name still ends in ".mp4" because ffmpeg chooses the container from the
    // extension.
    const QString temp = folder + QUuid::createUuid().toString(QUuid::Id128) + ".mp4";
    EXPECT_TRUE(RunFfmpeg(arguments + QStringList{"-y", temp})) << name.toStdString();
    // QFile::rename does not overwrite. If another test program has put the clip there first, the
    // rename fails and the next line removes our spare; if it succeeds, there is nothing left to
    // remove.
    QFile::rename(temp, path);
    QFile::remove(temp);
    return path;
}

// The first picture of this clip is red above green, the colours ExpectFirstPicture looks for.
QString FirstPictureClip() {
    return Fixture("psp-first-red.mp4");
}

QString HAvcClip() {
    return Fixture("psp-havc.mp4");
}

// A copy of source grown to exactly bytes with an MP4 "free" box, which players skip.
QString PaddedCopy(const QString& source, const QString& target, qint64 bytes) {
    QByteArray data = TempDir::Read(source);
    const qint64 padding = bytes - data.size();
    // A box starts with a 4-byte size and a 4-byte type, so padding of fewer than 8 bytes could
    // not hold one.
    EXPECT_GE(padding, 8);
    QByteArray box(static_cast<qsizetype>(padding), '\0');
    // The size is stored with the highest byte first and counts the 8 header bytes too. Padding of
    // 1000, which is 0x3E8, gives the bytes 00 00 03 E8.
    for (int i = 0; i < 4; ++i)
        box[i] = static_cast<char>((padding >> (24 - 8 * i)) & 0xFF);
    box.replace(4, 4, "free");
    QFile out(target);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    // The box goes at the end, so nothing in the original data moves and the offsets stored in the
    // MP4 index stay right.
    out.write(data + box);
    return target;
}

QColor PixelAt(const QImage& image, int x, int y) {
    return QColor(image.pixel(x, y));
}

// Lossy encoding and scaling shift colours a little, so each channel may differ by the tolerance
// on its own. Against pure red, a red value of 207 still passes with 48 and 206 does not.
bool Near(const QColor& a, const QColor& b, int tolerance = 48) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The thumbnail shows the first picture the right way up: red on top, green below.
void ExpectFirstPicture(const QImage& thumbnail) {
    // Checked first, since the pixel reads below need a picture of this size. A failed ASSERT
    // leaves only this helper; the calling test runs on with the failure recorded.
    ASSERT_EQ(thumbnail.size(), QSize(160, 120));
    // The clip's colours as the encoder keeps them: pure red and the lavfi green (0, 128, 0).
    EXPECT_TRUE(Near(PixelAt(thumbnail, 80, 25), QColor(255, 0, 0)))
        << PixelAt(thumbnail, 80, 25).name().toStdString();
    // Rows 25 and 95 both lie 35 rows from the middle row 60, well away from the edge between the
    // colours, where scaling blends them.
    EXPECT_TRUE(Near(PixelAt(thumbnail, 80, 95), QColor(0, 128, 0)))
        << PixelAt(thumbnail, 80, 95).name().toStdString();
}

QStringList Files(const QString& folder) {
    // Hidden and system files are included so that a leftover temporary file shows up whatever its
    // name. A folder that does not exist gives an empty list, the same as an empty one.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// ---- the probe ----

// A clip named codec-WIDTHxHEIGHT-RATE[-more].mp4, what the PSP makes of it, and how many sound
// streams it has.
struct ProbeCase {
    const char* name;
    QStringList arguments;
    // Empty when the probe must refuse the clip.
    std::optional<TPSPVideoFormat> expected;
    // Comes last and has a default, so that only the cases without exactly one sound stream have
    // to give it.
    int audioStreams = 1;
};

// GoogleTest finds this by argument type and prints the case name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const ProbeCase& c, std::ostream* out) {
    *out << c.name;
}

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTest, ListsWhatThePSPPlaysUnderItsFormat) {
    const ProbeCase& c = GetParam();
    const QString path = Clip(c.name, c.arguments);
    // The clip is what its name says, as ffprobe reads it.
    const ProbeResult probe = Probe(path);
    // The clip is checked with ffprobe before the code under test sees it. Otherwise a wrongly
    // made clip could be refused for the wrong reason and the test would still pass.
    ASSERT_TRUE(probe.ok);
    // Cutting the 4 characters of ".mp4" and splitting at "-" turns "h264-480x272-25-22050.mp4"
    // into "h264", "480x272", "25" and "22050". Only the first three parts are compared; anything
    // after them just keeps the names apart.
    const QStringList parts = QString(c.name).chopped(4).split('-');
    const ProbeStream* video = probe.First("video");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codec, parts[0]);
    EXPECT_EQ(QStringLiteral("%1x%2").arg(video->width).arg(video->height), parts[1]);
    // The name holds a rounded rate: 30000/1001 is 29.97003, which lies within 0.01 of 29.97.
    EXPECT_NEAR(video->frameRate, parts[2].toDouble(), 0.01);
    EXPECT_EQ(std::count_if(probe.streams.begin(), probe.streams.end(),
                            [](const ProbeStream& s) { return s.type == "audio"; }),
              c.audioStreams);

    EXPECT_EQ(ProbePSPVideoFormat(path), c.expected);
}

// With a picture put before them, these become inputs 1 and 2. The case that uses them needs
// explicit "-map" options, because ffmpeg by default keeps a single sound stream.
const QStringList kTwoTones = Tone(48000) + Tone(48000, 880);

// Many refused clips differ from an accepted one in a single property, so a failure points at the
// rule that broke. For example, 320x240 H.264 at 29.97 is accepted with 48000 Hz sound and refused
// with 44100 Hz, and 480x272 at 25 is accepted with one sound stream but refused with two or none.
// A new case needs a name in the form the test takes apart.
INSTANTIATE_TEST_SUITE_P(
    Clips, ProbeTest,
    ::testing::Values(
        ProbeCase{"mpeg4-320x240-29.97.mp4",
                  Picture("320x240", "30000/1001") + Tone(48000) + kMpeg4 + kAac,
                  TPSPVideoFormat::Mpeg4},
        ProbeCase{"mpeg4-368x208-14.985.mp4",
                  Picture("368x208", "15000/1001") + Tone(24000) + kMpeg4 + kAac,
                  TPSPVideoFormat::Mpeg4},
        ProbeCase{"mpeg4-320x240-25.mp4", Picture("320x240", "25") + Tone(48000) + kMpeg4 + kAac,
                  std::nullopt},
        ProbeCase{"mpeg4-640x480-29.97.mp4",
                  Picture("640x480", "30000/1001") + Tone(48000) + kMpeg4 + kAac, std::nullopt},
        ProbeCase{"mpeg4-320x240-29.97-mp3.mp4",
                  Picture("320x240", "30000/1001") + Tone(48000) + kMpeg4 +
                      QStringList{"-c:a", "libmp3lame"},
                  std::nullopt},
        ProbeCase{"h264-480x272-25-22050.mp4",
                  Picture("480x272", "25") + Tone(22050) + kH264 + kAac, TPSPVideoFormat::HAvc},
        ProbeCase{"h264-720x480-50-44100.mp4",
                  Picture("720x480", "50") + Tone(44100) + kH264 + kAac, TPSPVideoFormat::HAvc},
        ProbeCase{"h264-320x240-29.97-48000.mp4",
                  Picture("320x240", "30000/1001") + Tone(48000) + kH264 + kAac,
                  TPSPVideoFormat::Avc},
        ProbeCase{"h264-320x240-29.97-44100.mp4",
                  Picture("320x240", "30000/1001") + Tone(44100) + kH264 + kAac, std::nullopt},
        ProbeCase{"h264-320x240-25-48000.mp4",
                  Picture("320x240", "25") + Tone(48000) + kH264 + kAac, std::nullopt},
        ProbeCase{"h264-480x272-25-two-audio.mp4",
                  Picture("480x272", "25") + kTwoTones +
                      QStringList{"-map", "0:v", "-map", "1:a", "-map", "2:a"} + kH264 + kAac,
                  std::nullopt, 2},
        ProbeCase{"h264-480x272-25-silent.mp4", Picture("480x272", "25") + kH264, std::nullopt, 0}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) {
        // Test names may hold only letters, digits and underscores and must be unique:
        // "mpeg4-320x240-29.97.mp4" becomes "mpeg4_320x240_29_97".
        return QString(info.param.name)
            .remove(".mp4")
            .replace('-', '_')
            .replace('.', '_')
            .toStdString();
    });

// The extension must not be enough: bytes that are no video, a path with nothing there and a
// folder all give an empty result. The parameterised suite above is registered as
// "Clips/ProbeTest", so this plain test can use the same name.
TEST(ProbeTest, FilesThatAreNotVideosAreNotListed) {
    TempDir dir;
    EXPECT_EQ(ProbePSPVideoFormat(dir.Write("junk.mp4", QByteArray(4096, '\x42'))), std::nullopt);
    EXPECT_EQ(ProbePSPVideoFormat(dir.File("missing.mp4")), std::nullopt);
    EXPECT_EQ(ProbePSPVideoFormat(dir.Path()), std::nullopt);
}

// ---- thumbnails ----

TEST(ThumbnailTest, IsTheFirstPictureStretchedTo160By120) {
    const QImage thumbnail = MakeVideoThumbnail(FirstPictureClip());
    ExpectFirstPicture(thumbnail);
    // When there is no picture to take, the result is a null image, which the caller has to test
    // for.
    EXPECT_TRUE(MakeVideoThumbnail(Fixture("tone.mp3")).isNull());
}

// ---- the copying thread ----

// A source that is not a regular file fails at once instead of blocking the copy, and the run
// stops there: the files after it are not copied.
struct BadSourceCase {
    const char* name;
    // Puts whatever the case needs at the path that the copy will read from; doing nothing is a
    // valid choice and leaves the source missing.
    std::function<void(const QString& path)> make;
    // Compared in full with the reason the worker reports.
    const char* reason;
};

void PrintTo(const BadSourceCase& c, std::ostream* out) {
    *out << c.name;
}

class BadSourceTest : public ::testing::TestWithParam<BadSourceCase> {};

TEST_P(BadSourceTest, FailsTheRunWithoutWritingAnything) {
    const BadSourceCase& c = GetParam();
    TempDir dir;
    const QString source = dir.File("source.mp4");
    c.make(source);
    // The test never creates this folder. Files() gives an empty list whether or not the worker
    // does.
    const QString target = dir.File("target/");
    TCopyRequest request;
    request.direction = TTransferDirection::ToPC;
    // A good clip follows the bad source on purpose. If the run went on after the failure, the
    // clip would turn up in the target folder and the last check would fail.
    request.sources = {source, FirstPictureClip()};
    request.targetFolder = target;

    TPSPCopyWorker worker;
    std::optional<TPSPCopyWorker::TOutcome> outcome;
    QString fileName, reason;
    // With the worker as context object, Qt calls the lambda in the thread that object belongs to,
    // so a signal sent from the copying thread is queued and arrives while events are pumped
    // below.
    QObject::connect(&worker, &TPSPCopyWorker::Finished, &worker,
                     [&](TPSPCopyWorker::TOutcome o, const QString& f, const QString& r) {
                         outcome = o;
                         fileName = f;
                         reason = r;
                     });
    ASSERT_TRUE(worker.Start(request));
    // Fails after 30 seconds if no result arrives, and stops the test before the empty optional is
    // read.
    ASSERT_TRUE(PumpUntil([&] { return outcome.has_value(); }, 30000));
    EXPECT_EQ(*outcome, TPSPCopyWorker::TOutcome::Failed);
    EXPECT_EQ(fileName, "source.mp4");
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(Files(target), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BadSourceTest,
    ::testing::Values(BadSourceCase{"Pipe",
                                    [](const QString& path) {
                                        // Nothing opens the other end of this pipe, so an ordinary
                                        // open for reading would wait for ever.
                                        ASSERT_EQ(
                                            ::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                                    },
                                    "not a regular file"},
                      BadSourceCase{"Folder", [](const QString& path) { QDir().mkpath(path); },
                                    "not a regular file"},
                      BadSourceCase{"Missing", [](const QString&) {}, "No such file or directory"}),
    [](const ::testing::TestParamInfo<BadSourceCase>& info) { return info.param.name; });

// ---- the window ----

template <typename T>
T* Find(QWidget& window, const char* name) {
    // Both the object name and the widget class have to match. Renaming a widget in the window, or
    // changing its class, makes the lookup fail here.
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A small tmpfs mounted for one test: a volume whose free space is known. Needs root.
class TmpfsMount {
  public:
    // Declare one before the form in a test: locals are destroyed in reverse order, so the form is
    // gone before the volume is unmounted.
    TmpfsMount(const QString& path, const char* size) : path_(path) {
        QDir().mkpath(path);
        const QByteArray options = QByteArray("size=") + size;
        // The mount is tried only as root, and it can still be refused then. Either way mounted_
        // stays false, the destructor has nothing to undo and the test can skip itself.
        mounted_ = ::geteuid() == 0 && ::mount("tmpfs", QFile::encodeName(path).constData(),
                                               "tmpfs", 0, options.constData()) == 0;
    }
    ~TmpfsMount() {
        // A plain unmount fails while something still has a file open there. Detaching then takes
        // the volume out of the folder tree at once, so that the temporary directory can be
        // removed.
        if (mounted_ && ::umount(QFile::encodeName(path_).constData()) != 0)
            ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    // A copy would unmount the same path a second time.
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool Mounted() const { return mounted_; }
    // Folder paths in these tests mostly end in a slash, so that a file name can be added
    // directly.
    QString Path() const { return path_ + u'/'; }

  private:
    QString path_;
    bool mounted_ = false;
};

class TransferTest : public ::testing::Test {
  protected:
    // The product info, the program folder and the settings belong to the whole process, so what
    // an earlier test left in them is replaced here. The output folder is what the form lists as
    // the computer's side.
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        SetProgramFolder(dir_.Path());
        pc_ = dir_.File("pc/");
        QDir().mkpath(pc_);
        GetSettings().OutputFolder = pc_;
    }
    // Runs after the locals of the test body, such as the form, are gone and before dir_ is
    // deleted. The output folder is not put back, since the next SetUp sets it again.
    void TearDown() override {
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }

    // A folder offered as a mounted volume; a PSP's memory stick when it has "MP_ROOT".
    QString AddVolume(const QString& name, bool psp) {
        // The same name always leads to the same root, so adding a volume again stands for
        // plugging the same stick back in.
        const QString root = dir_.File("volumes/" + name + "/");
        QDir().mkpath(psp ? root + "MP_ROOT" : root);
        desktop_.volumes.push_back({name, root});
        return root;
    }

    // Waits until the computer list has been read, so a test can look at it right away. Volumes,
    // clips and saved settings must be prepared before this call.
    std::unique_ptr<TPSPVideoTransferForm> OpenForm() {
        auto form = std::make_unique<TPSPVideoTransferForm>();
        EXPECT_TRUE(PumpUntil([&] { return !form->ComputerListPending(); }, 60000));
        return form;
    }

    static QStringList Names(TPSPVideoTransferForm& form, const char* list) {
        QStringList names;
        const QAbstractItemModel* model = Find<QTableView>(form, list)->model();
        for (int row = 0; row < model->rowCount(); ++row)
            names.append(model->index(row, 0).data().toString());
        return names;
    }

    // Column 0 holds the file name, column 1 the size in KB and column 3 the video format.
    static QString Cell(TPSPVideoTransferForm& form, const char* list, int row, int column) {
        return Find<QTableView>(form, list)->model()->index(row, column).data().toString();
    }

    static void Select(TPSPVideoTransferForm& form, const char* list,
                       std::initializer_list<int> rows) {
        QTableView* view = Find<QTableView>(form, list);
        // The old selection is cleared and the rows are added one at a time, so the window passes
        // through an empty selection and, for two rows, through a single one before it reaches the
        // final state.
        view->clearSelection();
        for (const int row : rows)
            view->selectionModel()->select(view->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    static void Click(TPSPVideoTransferForm& form, const char* button) {
        // click() runs the button's handler before it returns, and does nothing if the button is
        // disabled. Answers for dialogs opened by the handler must therefore be queued beforehand.
        Find<QPushButton>(form, button)->click();
    }

    static void WaitForCopy(TPSPVideoTransferForm& form) {
        ASSERT_TRUE(PumpUntil([&] { return !form.Copying(); }, 60000));
    }

    static QString Status(TPSPVideoTransferForm& form) {
        return Find<QLabel>(form, "CopyInfoPanel")->text();
    }

    // Declared first and so destroyed last, after the members that may still refer to paths inside
    // it.
    TempDir dir_;
    QString pc_;
    FakeDesktop desktop_;
    ModalRecorder modals_;
};

TEST_F(TransferTest, DetectsTheFirstVolumeWithAPSPRootFolder) {
    const QString disk = AddVolume("Data", false);
    const QString stick = AddVolume("PSP", true);
    AddVolume("Other", true);
    auto form = OpenForm();
    auto* folders = Find<QComboBox>(*form, "cbPSPMovieFolder");
    auto* info = Find<QLabel>(*form, "lblDetectInfo");

    // Volumes without "MP_ROOT" are listed too. Of the two that have it, at index 1 and 2, the
    // first is chosen.
    ASSERT_EQ(folders->count(), 3);
    EXPECT_TRUE(form->Detected());
    EXPECT_EQ(form->PSPRoot(), stick);
    EXPECT_EQ(folders->currentIndex(), 1);
    EXPECT_EQ(info->text(), "PSP detected");
    EXPECT_TRUE(folders->currentText().contains("PSP"));
    EXPECT_TRUE(folders->currentText().endsWith(stick + "MP_ROOT/100MNV01/"));
    EXPECT_TRUE(Find<QLabel>(*form, "lblFreeSizeInfo")->text().endsWith(" MB"));
    EXPECT_TRUE(Find<QLabel>(*form, "lblTotalSizeInfo")->text().endsWith(" MB"));

    // Every entry follows the chosen format.
    Find<QComboBox>(*form, "cbPSPVideoFormat")->setCurrentIndex(2);
    // The folder depends on the format: "MP_ROOT/100MNV01/" for the one set at the start,
    // "MP_ROOT/100ANV01/" for index 1 and "Video/" directly below the root for index 2.
    EXPECT_TRUE(folders->itemText(0).endsWith(disk + "Video/"));
    Find<QComboBox>(*form, "cbPSPVideoFormat")->setCurrentIndex(1);
    EXPECT_TRUE(folders->currentText().endsWith(stick + "MP_ROOT/100ANV01/"));

    // Picking a volume without "MP_ROOT" is not a PSP.
    folders->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only when a user picks an entry, so
    // the test sends it itself.
    emit folders->activated(0);
    EXPECT_FALSE(form->Detected());
    // The refused volume does not stay selected; -1 means that no entry is.
    EXPECT_EQ(folders->currentIndex(), -1);
    EXPECT_EQ(info->text(), "PSP not detected");
    EXPECT_EQ(Find<QLabel>(*form, "lblFreeSizeInfo")->text(), "n/a");
    EXPECT_EQ(Find<QLabel>(*form, "lblTotalSizeInfo")->text(), "n/a");
    folders->setCurrentIndex(2);
    emit folders->activated(2);
    EXPECT_TRUE(form->Detected());
    EXPECT_EQ(form->PSPRoot(), dir_.File("volumes/Other/"));

    // The stick is pulled out: Detect finds nothing; plugged in again, Detect finds it.
    desktop_.volumes.erase(desktop_.volumes.begin() + 1, desktop_.volumes.end());
    // Only "Data" is still offered. The other folders remain on disk with their "MP_ROOT", so
    // detection has to go by the current list of volumes.
    Click(*form, "btnDetectPSP");
    EXPECT_FALSE(form->Detected());
    EXPECT_EQ(info->text(), "PSP not detected");
    EXPECT_EQ(folders->count(), 1);
    EXPECT_EQ(folders->currentIndex(), -1);
    EXPECT_EQ(Find<QProgressBar>(*form, "Gauge")->value(), 0);
    // Gives the same root as the first time, which is why the check below can compare with stick.
    AddVolume("PSP", true);
    Click(*form, "btnDetectPSP");
    EXPECT_TRUE(form->Detected());
    EXPECT_EQ(form->PSPRoot(), stick);
}

TEST_F(TransferTest, ComputerListShowsOnlyWhatThePSPPlays) {
    AddVolume("PSP", true);
    // The two playable clips are added out of order, and one has its extension in capitals: the
    // list must be sorted by name and accept either case.
    QFile::copy(FirstPictureClip(), pc_ + "b-mpeg4.mp4");
    QFile::copy(HAvcClip(), pc_ + "a-wide.MP4");
    // This file and the ones after it must stay out of the list: a refused frame rate, an AVI
    // file, a folder named like a video, a hidden file and a symbolic link.
    QFile::copy(
        Clip("mpeg4-320x240-25.mp4", Picture("320x240", "25") + Tone(48000) + kMpeg4 + kAac),
        pc_ + "c-25fps.mp4");
    QFile::copy(Fixture("clip.avi"), pc_ + "d-avi.avi");
    QDir().mkpath(pc_ + "folder.mp4");
    QFile::copy(FirstPictureClip(), pc_ + ".hidden.mp4");
    QFile::link(pc_ + "b-mpeg4.mp4", pc_ + "e-link.mp4");
    auto form = OpenForm();

    EXPECT_EQ(Names(*form, "lvFileListPC"), (QStringList{"a-wide.MP4", "b-mpeg4.mp4"}));
    EXPECT_EQ(Cell(*form, "lvFileListPC", 0, 3), "H-AVC(H.264) Video");
    EXPECT_EQ(Cell(*form, "lvFileListPC", 1, 3), "MPEG4 Video");
    // Whole kilobytes, rounded down: 10000 bytes would show as "9 KB".
    EXPECT_EQ(Cell(*form, "lvFileListPC", 1, 1),
              QStringLiteral("%1 KB").arg(QFileInfo(pc_ + "b-mpeg4.mp4").size() / 1024));
    EXPECT_FALSE(Cell(*form, "lvFileListPC", 1, 2).isEmpty());
    EXPECT_EQ(Find<QLineEdit>(*form, "edtVideoFolder")->text(), pc_);
    EXPECT_EQ(Find<QLineEdit>(*form, "edtVideoFolder")->toolTip(), pc_);

    // One row selected shows its thumbnail; two hide it.
    auto* thumbnail = Find<QLabel>(*form, "imgThumbnailPC");
    Select(*form, "lvFileListPC", {1});
    // The thumbnail for this list arrives some time after the selection, so the test waits for it.
    // The tests of the PSP list check theirs straight after selecting.
    ASSERT_TRUE(PumpUntil([&] { return !thumbnail->isHidden(); }, 30000));
    ExpectFirstPicture(thumbnail->pixmap().toImage());
    Select(*form, "lvFileListPC", {0, 1});
    EXPECT_TRUE(thumbnail->isHidden());

    // Browse reads another folder.
    const QString other = dir_.File("other");
    // Made without a slash at the end; the window must add one before it shows the path.
    QDir().mkpath(other);
    QFile::copy(HAvcClip(), other + "/only.mp4");
    // Queued before the click, because the folder dialog is answered from this list while the
    // handler runs.
    desktop_.folderAnswers.push_back(other);
    Click(*form, "btnBrowse");
    ASSERT_TRUE(PumpUntil([&] { return !form->ComputerListPending(); }, 60000));
    EXPECT_EQ(Find<QLineEdit>(*form, "edtVideoFolder")->text(), other + "/");
    EXPECT_EQ(Names(*form, "lvFileListPC"), QStringList{"only.mp4"});

    form->show();
    EXPECT_EQ(UnnamedControls(form.get()), QStringList());
}

// The number advances once per copy and skips names the PSP already holds.
TEST_F(TransferTest, CopiesToThePSPGetTheNextFreeNumber) {
    const QString stick = AddVolume("PSP", true);
    const QString movies = stick + "MP_ROOT/100MNV01/";
    QDir().mkpath(movies);
    // Takes number 10002 with a file that is no video, so that the second copy below has to step
    // over it.
    QFile existing(movies + "M4V10002.mp4");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("taken");
    existing.close();
    // What a killed copy left behind goes; nothing holds it any more.
    ASSERT_EQ(KilledJobLeftover(movies + "M4V10009.mp4", "half a copy"),
              TemporaryNameFor(movies + "M4V10009.mp4"));
    const QString source = pc_ + "holiday.mp4";
    QFile::copy(FirstPictureClip(), source);
    auto form = OpenForm();
    auto* number = Find<QSpinBox>(*form, "edtPSPOutputIndex");
    EXPECT_EQ(number->value(), 10001);
    ASSERT_EQ(Names(*form, "lvFileListPC"), QStringList{"holiday.mp4"});

    Select(*form, "lvFileListPC", {0});
    Click(*form, "btnTransferToPSP");
    EXPECT_TRUE(form->Copying());
    EXPECT_FALSE(Find<QPushButton>(*form, "btnCancelCopy")->isHidden());
    WaitForCopy(*form);
    // The number only goes up by one after a copy, even though 10002 is taken. Taken names are
    // skipped when the next copy looks for its name.
    EXPECT_EQ(number->value(), 10002);
    EXPECT_EQ(Status(*form), "Transfer completed!");
    EXPECT_TRUE(Find<QPushButton>(*form, "btnCancelCopy")->isHidden());
    EXPECT_TRUE(Find<QProgressBar>(*form, "CopyGauge")->isHidden());

    Select(*form, "lvFileListPC", {0});
    Click(*form, "btnTransferToPSP");
    WaitForCopy(*form);
    // The second copy starts at 10002, finds it taken, uses 10003 and leaves 10004 for the next
    // one.
    EXPECT_EQ(number->value(), 10004);
    // Capitals sort before small letters, so ".THM" comes before ".mp4". The leftover for number
    // 10009 would show here if it had not been removed.
    EXPECT_EQ(Files(movies), (QStringList{"M4V10001.THM", "M4V10001.mp4", "M4V10002.mp4",
                                          "M4V10003.THM", "M4V10003.mp4"}));
    // "M4V10002.mp4" is listed although it holds only the text "taken"; unlike the computer list,
    // this one does not leave out files that cannot be played.
    EXPECT_EQ(Names(*form, "lvFileListPSP"),
              (QStringList{"M4V10001.mp4", "M4V10002.mp4", "M4V10003.mp4"}));
    const QString total = QString::number(QFileInfo(source).size() / 1024);
    EXPECT_EQ(Find<QProgressBar>(*form, "CopyGauge")->format(), total + " KB / " + total + " KB");

    // The copies are the source byte for byte; the thumbnails are 160 x 120 JPEG pictures of
    // the first picture.
    for (const char* copy : {"M4V10001", "M4V10003"}) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(TempDir::Read(movies + copy + ".mp4"), TempDir::Read(source));
        const ProbeResult probe = Probe(movies + copy + ".mp4");
        ASSERT_NE(probe.First("video"), nullptr);
        EXPECT_EQ(probe.First("video")->codec, "mpeg4");
        QImageReader reader(movies + copy + ".THM");
        EXPECT_EQ(reader.format(), "jpeg");
        ExpectFirstPicture(reader.read());
    }
    EXPECT_EQ(TempDir::Read(movies + "M4V10002.mp4"), "taken");

    // The PSP list shows a copy's thumbnail.
    Select(*form, "lvFileListPSP", {0});
    EXPECT_FALSE(Find<QLabel>(*form, "imgThumbnailPSP")->isHidden());
    // Row 1 is the file that was there before, which has no ".THM" beside it, so the thumbnail
    // must disappear.
    Select(*form, "lvFileListPSP", {1});
    EXPECT_TRUE(Find<QLabel>(*form, "imgThumbnailPSP")->isHidden());

    // The number is kept for the next time.
    form->reject();
    // Read back with a fresh IniFile after the form has closed. The default of 0 makes a value
    // that was never saved stand out.
    EXPECT_EQ(IniFile(GetSettingsFilePath()).ReadInteger("LastSettings", "PSPOutputIndex", 0),
              10004);
}

TEST_F(TransferTest, NothingMoreIsCopiedOnceEveryNumberIsTaken) {
    {
        // The inner block ends the life of this object before the form is opened, so the form
        // starts from the flushed file.
        IniFile ini(GetSettingsFilePath());
        ini.WriteInteger("LastSettings", "PSPOutputIndex", 99998);
        ASSERT_TRUE(ini.Flush());
    }
    const QString movies = AddVolume("PSP", true) + "MP_ROOT/100MNV01/";
    QDir().mkpath(movies);
    // An empty file is enough to take the last number.
    QFile last(movies + "M4V99999.mp4");
    ASSERT_TRUE(last.open(QIODevice::WriteOnly));
    last.close();
    QFile::copy(FirstPictureClip(), pc_ + "one.mp4");
    QFile::copy(FirstPictureClip(), pc_ + "two.mp4");
    auto form = OpenForm();
    // Without thumbnails only ".mp4" files are written, which keeps the lists below short.
    Find<QCheckBox>(*form, "chkSaveThumbnail")->setChecked(false);
    EXPECT_EQ(Find<QSpinBox>(*form, "edtPSPOutputIndex")->value(), 99998);

    // The first file gets 99998. The second finds 99999 taken and has no number after it, so it is
    // not copied, one message appears and the status names it.
    Select(*form, "lvFileListPC", {0, 1});
    Click(*form, "btnTransferToPSP");
    WaitForCopy(*form);
    EXPECT_EQ(Files(movies), (QStringList{"M4V99998.mp4", "M4V99999.mp4"}));
    EXPECT_EQ(TempDir::Read(movies + "M4V99998.mp4"), TempDir::Read(pc_ + "one.mp4"));
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_TRUE(desktop_.messages[0].text.contains("99999"));
    EXPECT_TRUE(Status(*form).contains("two.mp4"));
    EXPECT_EQ(Find<QSpinBox>(*form, "edtPSPOutputIndex")->value(), 99999);

    // A second try starts at 99999 and ends the same way: nothing is written and another message
    // appears.
    Select(*form, "lvFileListPC", {1});
    Click(*form, "btnTransferToPSP");
    WaitForCopy(*form);
    EXPECT_EQ(Files(movies), (QStringList{"M4V99998.mp4", "M4V99999.mp4"}));
    EXPECT_EQ(desktop_.messages.size(), 2u);
}

TEST_F(TransferTest, DeleteRemovesTheVideosAndTheirThumbnails) {
    const QString movies = AddVolume("PSP", true) + "MP_ROOT/100MNV01/";
    QDir().mkpath(movies);
    const QByteArray thumbnail = EncodeThumbnail(MakeVideoThumbnail(FirstPictureClip()));
    ASSERT_FALSE(thumbnail.isEmpty());
    // Each video gets a ".THM" of the same base name; that shared name is what ties the two
    // together when one is deleted.
    for (const QString name : {"M4V10001", "M4V10002"}) {
        QFile::copy(FirstPictureClip(), movies + name + ".mp4");
        QFile thm(movies + name + ".THM");
        ASSERT_TRUE(thm.open(QIODevice::WriteOnly));
        thm.write(thumbnail);
    }
    auto form = OpenForm();
    ASSERT_EQ(Names(*form, "lvFileListPSP"), (QStringList{"M4V10001.mp4", "M4V10002.mp4"}));
    Select(*form, "lvFileListPSP", {0});
    EXPECT_FALSE(Find<QLabel>(*form, "imgThumbnailPSP")->isHidden());

    // Answers "No" first: all four files must still be there, and the row stays selected for the
    // second click.
    desktop_.answers.push_back(mb::IdNo);
    Click(*form, "btnDeletePSP");
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "Selected video will delete, Are you sure?");
    EXPECT_EQ(desktop_.messages[0].caption, "Delete");
    EXPECT_EQ(desktop_.messages[0].flags, mb::YesNo | mb::IconInformation);
    EXPECT_EQ(Files(movies).size(), 4);

    desktop_.answers.push_back(mb::IdYes);
    Click(*form, "btnDeletePSP");
    // Both files of the selected video are gone, and the other pair is untouched.
    EXPECT_EQ(Files(movies), (QStringList{"M4V10002.THM", "M4V10002.mp4"}));
    EXPECT_EQ(Names(*form, "lvFileListPSP"), QStringList{"M4V10002.mp4"});
    EXPECT_TRUE(Find<QLabel>(*form, "imgThumbnailPSP")->isHidden());
}

// Cancel after the first block: the partial copy goes, the next file is not started, and the
// window cannot be closed meanwhile.
TEST_F(TransferTest, CancelLeavesNoPartialFile) {
    const QString movies = AddVolume("PSP", true) + "MP_ROOT/100MNV01/";
    // 24 << 20 is 25165824 bytes, large enough that the first progress report comes well before
    // the end. The name makes it sort, and so copy, before the small one.
    PaddedCopy(FirstPictureClip(), pc_ + "a-big.mp4", 24 << 20);
    QFile::copy(FirstPictureClip(), pc_ + "b-small.mp4");
    auto form = OpenForm();
    form->show();
    ASSERT_EQ(Names(*form, "lvFileListPC").size(), 2);

    // Written in the copying thread, which calls the lambda for each progress report. exchange
    // returns the old value, so only the first report gets past the check.
    std::atomic<bool> once{false};
    QStringList partial;
    QString status;
    bool closed = true;
    // The direct connection runs the outer lambda in the thread that reports progress. The inner
    // call is queued to the window's thread and waits there until WaitForCopy pumps events. While
    // it runs the copying thread is held, so the plain variables need no lock. Were progress
    // reported from the window's own thread, the blocking call would wait on itself.
    QObject::connect(
        &form->CopyWorker(), &TPSPCopyWorker::Progress, &form->CopyWorker(),
        [&](qint64) {
            if (once.exchange(true))
                return;
            // The copying thread waits here while the window does what a user would.
            QMetaObject::invokeMethod(
                form.get(),
                [&] {
                    partial = Files(movies);
                    status = Status(*form);
                    // close() returns false when the window refuses to close.
                    closed = form->close();
                    Click(*form, "btnCancelCopy");
                },
                Qt::BlockingQueuedConnection);
        },
        Qt::DirectConnection);
    Select(*form, "lvFileListPC", {0, 1});
    Click(*form, "btnTransferToPSP");
    WaitForCopy(*form);

    // In the middle of a copy the folder holds a single file under a temporary name, while the
    // status already shows the final one.
    ASSERT_EQ(partial.size(), 1);
    EXPECT_TRUE(IsTemporaryName(partial[0])) << partial[0].toStdString();
    EXPECT_EQ(status, "Transfering a-big.mp4 to PSP(" + movies + "M4V10001.mp4)");
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Files(movies), QStringList());
    EXPECT_TRUE(Status(*form).startsWith("Transfer cancelled")) << Status(*form).toStdString();
    // A cancelled copy does not use up its number.
    EXPECT_EQ(Find<QSpinBox>(*form, "edtPSPOutputIndex")->value(), 10001);
    EXPECT_TRUE(Find<QWidget>(*form, "pnlComputer")->isEnabled());
    EXPECT_TRUE(form->close());
}

// A copy never replaces a file: one of the same name makes it take the next free name.
TEST_F(TransferTest, CopiesToThePCKeepFilesOfTheSameName) {
    const QString movies = AddVolume("PSP", true) + "MP_ROOT/100MNV01/";
    QDir().mkpath(movies);
    QFile::copy(FirstPictureClip(), movies + "M4V10001.mp4");
    QFile old(pc_ + "M4V10001.mp4");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    auto form = OpenForm();
    // The file is there, but its content "old" is no video, so the computer list leaves it out.
    EXPECT_EQ(Names(*form, "lvFileListPC"), QStringList());

    Select(*form, "lvFileListPSP", {0});
    Click(*form, "btnTransferToPC");
    WaitForCopy(*form);
    EXPECT_EQ(Status(*form), "Transfer completed!");
    // The suffix goes before the extension, so the copy is still listed as an MP4 file.
    EXPECT_EQ(Files(pc_), (QStringList{"M4V10001.mp4", "M4V10001_1.mp4"}));
    EXPECT_EQ(TempDir::Read(pc_ + "M4V10001.mp4"), "old");
    EXPECT_EQ(TempDir::Read(pc_ + "M4V10001_1.mp4"), TempDir::Read(movies + "M4V10001.mp4"));
    // A finished copy makes the window read the computer folder again, and that ends later than
    // the copy itself.
    ASSERT_TRUE(PumpUntil([&] { return !form->ComputerListPending(); }, 60000));
    EXPECT_EQ(Names(*form, "lvFileListPC"), QStringList{"M4V10001_1.mp4"});
}

// 3 MB free: 2 MB is kept free, so 2048 KB is refused and 1500 KB is copied.
TEST_F(TransferTest, CopiesToThePSPLeaveTwoMegabytesFree) {
    TmpfsMount stick(dir_.File("stick"), "3m");
    if (!stick.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    QDir().mkpath(stick.Path() + "MP_ROOT");
    desktop_.volumes.push_back({"PSP", stick.Path()});
    // Padding gives an exact size while the clip stays playable; otherwise the list would not
    // offer it for copying.
    PaddedCopy(HAvcClip(), pc_ + "a-2048.mp4", 2048 * 1024);
    PaddedCopy(HAvcClip(), pc_ + "b-1500.mp4", 1500 * 1024);
    auto form = OpenForm();
    Find<QComboBox>(*form, "cbPSPVideoFormat")->setCurrentIndex(2);
    ASSERT_TRUE(form->Detected());
    EXPECT_EQ(Find<QLabel>(*form, "lblFreeSizeInfo")->text(), "3 MB");
    ASSERT_EQ(Names(*form, "lvFileListPC"), (QStringList{"a-2048.mp4", "b-1500.mp4"}));

    Select(*form, "lvFileListPC", {0});
    Click(*form, "btnTransferToPSP");
    // The refusal comes during the click, before a run starts, so not even the target folder has
    // been made.
    EXPECT_FALSE(form->Copying());
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "Not enough disk space");
    EXPECT_FALSE(QFileInfo::exists(stick.Path() + "Video"));

    Select(*form, "lvFileListPC", {1});
    Click(*form, "btnTransferToPSP");
    WaitForCopy(*form);
    EXPECT_EQ(Status(*form), "Transfer completed!");
    // In this format the copy keeps the name of its source instead of getting an "M4V" number.
    EXPECT_EQ(Files(stick.Path() + "Video"), (QStringList{"b-1500.THM", "b-1500.mp4"}));
    EXPECT_EQ(QFileInfo(stick.Path() + "Video/b-1500.mp4").size(), 1500 * 1024);
    EXPECT_EQ(Names(*form, "lvFileListPSP"), QStringList{"b-1500.mp4"});
}

// The computer's disk fills up part way: the partial copy goes, the file it would have replaced
// stays as it was, and the status bar says what happened.
TEST_F(TransferTest, ACopyThatFailsPartWayIsDeleted) {
    TmpfsMount disk(dir_.File("disk"), "1m");
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    // Replaces the folder chosen in SetUp, and has to happen before the form is opened.
    GetSettings().OutputFolder = disk.Path();
    QFile old(disk.Path() + "M4V10001.mp4");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString movies = AddVolume("PSP", true) + "MP_ROOT/100MNV01/";
    QDir().mkpath(movies);
    // 3 << 20 is 3145728 bytes, three times what the 1 MB volume can hold, so the copy is bound to
    // run out of space.
    PaddedCopy(FirstPictureClip(), movies + "M4V10001.mp4", 3 << 20);
    auto form = OpenForm();

    Select(*form, "lvFileListPSP", {0});
    Click(*form, "btnTransferToPC");
    WaitForCopy(*form);
    EXPECT_TRUE(Status(*form).contains("M4V10001.mp4"));
    EXPECT_TRUE(Status(*form).contains("failed"));
    EXPECT_TRUE(Status(*form).contains("partial copy was deleted")) << Status(*form).toStdString();
    // Hidden files count here as well, so a partial copy left under a temporary name would make
    // this fail.
    EXPECT_EQ(Files(disk.Path()), QStringList{"M4V10001.mp4"});
    EXPECT_EQ(TempDir::Read(disk.Path() + "M4V10001.mp4"), "old");
    EXPECT_EQ(QFileInfo(movies + "M4V10001.mp4").size(), 3 << 20);
}

TEST_F(TransferTest, OpensModallyAndClosesOnEscape) {
    // The call is modal, so returning from it already shows that the window was closed.
    ShowPSPVideoTransferForm(nullptr);
    EXPECT_EQ(modals_.shown, QStringList{"TPSPVideoTransferForm"});
}

}  // namespace
