/*
 * Works the metadata, decoding mode, load failure and about dialogs through their named child
 * widgets. The metadata dialog is opened by EditTaskMetadata, which returns only when it closes,
 * so a handler queued in modals_ beforehand types and clicks from inside; the others are created
 * directly and ended by a button, accept or reject. The decoding mode tests follow a table from
 * its file into the program's shared map, into the copy the dialog edits, and on OK back to the
 * map and to disk. Product information, program folder and mode map are shared by the program, so
 * the fixture resets them around each test. Messages meant for the user end up in desktop_.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include "UiTest.h"
#include "backends/DecoderModeMap.h"
#include "backends/DecoderModeTables.h"
#include "core/IniFile.h"
#include "core/Installation.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "engine/ConvertTask.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/FreshHome.h"
#include "support/TempDir.h"
#include "ui/dialogs/AboutForm.h"
#include "ui/dialogs/DecodingModeSettingsForm.h"
#include "ui/dialogs/LoadFailedListForm.h"
#include "ui/dialogs/MetaDataForm.h"

using namespace reelcast;

namespace {

template <typename T>
T* Find(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(QString::fromLatin1(name));
    // Only records the failure, under the missing control's name, since a function that returns a
    // value cannot use ASSERT.
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// A program folder with a settings file and a decoder mode table of its own.
class DialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        // The settings file and the decoder mode table are both looked for in this folder.
        SetProgramFolder(dir_.Path());
        GetDecoderModeMap() = TDecoderModeMap{};
    }
    void TearDown() override {
        // The tests load tables and save edits into the shared map, so it is emptied here too and
        // does not reach whichever test comes next.
        GetDecoderModeMap() = TDecoderModeMap{};
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    void LoadModes(const QByteArray& table) {
        // A failed ASSERT leaves only this function; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(GetDecoderModeMap().Load(dir_.Write("DecoderMode.cfg", table)));
    }
    static QStringList Extensions(const TDecoderModeMap& map) {
        QStringList exts;
        TDecoderModeMapItem item;
        // GetItem returns false past the last item, which ends the loop. The result is in the
        // map's own order, which is also the order of the rows in the dialog.
        for (int i = 0; map.GetItem(i, item); ++i)
            exts.append(item.Ext);
        return exts;
    }
    static void Select(TDecodingModeSettingsForm& form, int row) {
        auto* list = Find<QTreeView>(form, "lvMapList");
        // Making a row current is what fills the dialog's edit fields from it, as a click on the
        // row would.
        list->setCurrentIndex(list->model()->index(row, 0));
    }

    QString UserCopy() const { return home_.File(".config/Reelcast/DecoderMode.cfg"); }
    void WriteUserCopy(const QByteArray& text) const {
        ASSERT_TRUE(QDir().mkpath(home_.File(".config/Reelcast")));
        // The file is closed when this object goes out of scope, so the text is on disk when the
        // function returns.
        QFile file(UserCopy());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    test::FreshHome home_;  // where the user's copy of the table goes
    test::TempDir dir_;
    test::FakeDesktop desktop_;
    test::ModalRecorder modals_;
};

// [Ext] lists the extensions, and each has a section with its note and mode. The mode numbers are
// also the rows of the mode combo boxes: 0 is BuiltInThenDirectShow, 1 DirectShowThenBuiltIn, 2
// BuiltInOnly and 3 DirectShowOnly. The three items have different modes, so a mix-up of rows
// shows.
const QByteArray kModes =
    "[Default]\nDefaultDecoderMode=0\n"
    "[Ext]\n.avi=\n.mkv=\n.wmv=\n"
    "[.avi]\nNote=AVI\nDecoderMode=0\n"
    "[.mkv]\nNote=Matroska\nDecoderMode=2\n"
    "[.wmv]\nNote=Windows Media\nDecoderMode=1\n";

}  // namespace

TEST_F(DialogsTest, MetadataOkCopiesTheTextsAndTheOutputFileToTheTask) {
    TVideoConvertTask task("/videos/a.avi");
    task.OutputFile = "/out/a.mp4";
    task.Title = "Old";
    // Runs while EditTaskMetadata is waiting for the dialog, so the task still holds its old texts
    // here.
    modals_.Queue([](QDialog& dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "edtTitle")->text(), "Old");
        EXPECT_EQ(Find<QLineEdit>(dialog, "edtOutputFile")->text(), "/out/a.mp4");
        const std::pair<const char*, const char*> typed[] = {
            {"edtOutputFile", "/out/b.mp4"}, {"edtTitle", "Title"},
            {"edtAuthor", "Author"},         {"edtYear", "2024"},
            {"edtCopyright", "(c) Me"},      {"edtComment", "Note"}};
        // Each field gets a different text, so a value copied into the wrong member of the task
        // would be noticed.
        for (const auto& [name, text] : typed)
            Find<QLineEdit>(dialog, name)->setText(text);
        Find<QPushButton>(dialog, "btnOK")->click();
        return dialog.result();
    });
    EXPECT_TRUE(EditTaskMetadata(nullptr, task));
    EXPECT_EQ(task.OutputFile, "/out/b.mp4");
    EXPECT_EQ(task.Title, "Title");
    EXPECT_EQ(task.Author, "Author");
    EXPECT_EQ(task.Year, "2024");
    EXPECT_EQ(task.Rights, "(c) Me");
    EXPECT_EQ(task.Comment, "Note");
}

// Shown, the dialog has the keyboard in the title with its text selected: typing replaces it.
TEST_F(DialogsTest, MetadataOpensTypingIntoTheTitle) {
    TVideoConvertTask task("/videos/a.avi");
    task.OutputFile = "/out/a.mp4";
    task.Title = "Old title";
    task.Author = "Someone";
    modals_.Queue([](QDialog& dialog) {
        auto* title = Find<QLineEdit>(dialog, "edtTitle");
        // Focus arrives with events after the dialog is shown, so it has to be waited for before
        // it can be compared.
        EXPECT_TRUE(test::PumpUntil([] { return QApplication::focusWidget() != nullptr; }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), title);
        EXPECT_EQ(title->selectedText(), "Old title");
        // The keys go to whichever widget has the focus and not to the title by name, so this also
        // tests where a user's typing would land.
        QTest::keyClicks(QApplication::focusWidget(), "Holiday");
        EXPECT_EQ(title->text(), "Holiday");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // the default button
        return dialog.result();
    });
    EXPECT_TRUE(EditTaskMetadata(nullptr, task));
    EXPECT_EQ(task.Title, "Holiday");
    // The fields that were not touched must come back from the dialog as they went in.
    EXPECT_EQ(task.Author, "Someone");
    EXPECT_EQ(task.OutputFile, "/out/a.mp4");
}

TEST_F(DialogsTest, MetadataEscapeLeavesTheTaskUnchanged) {
    TVideoConvertTask task("/videos/a.avi");
    task.OutputFile = "/out/a.mp4";
    task.Title = "Old";
    modals_.Queue([](QDialog& dialog) {
        Find<QLineEdit>(dialog, "edtTitle")->setText("New");
        // Both a text and the output file are changed, because they are separate members that must
        // both stay as they were.
        Find<QLineEdit>(dialog, "edtOutputFile")->setText("/elsewhere.mp4");
        return test::PressEscape(dialog);
    });
    EXPECT_FALSE(EditTaskMetadata(nullptr, task));
    EXPECT_EQ(task.Title, "Old");
    EXPECT_EQ(task.OutputFile, "/out/a.mp4");
    EXPECT_EQ(modals_.shown, QStringList{"TMetaDataForm"});
}

TEST_F(DialogsTest, DecodingModeDialogStartsFromACopyWithTheFirstRowSelected) {
    LoadModes(kModes);
    TDecodingModeSettingsForm form;
    EXPECT_EQ(Find<QLineEdit>(form, "edtExt")->text(), ".avi");
    EXPECT_EQ(Find<QLineEdit>(form, "edtNote")->text(), "AVI");
    // The settings file has no MultiStreamsMethod yet, and a missing value means asking the user.
    EXPECT_TRUE(Find<QRadioButton>(form, "cbSelectByUser")->isChecked());
    auto* list = Find<QTreeView>(form, "lvMapList");
    const QAbstractItemModel* rows = list->model();
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), "Decoder Mode");
    // Row 1 is .mkv, whose mode 2 is shown by its caption; column 2 holds the note.
    EXPECT_EQ(rows->index(1, 1).data().toString(), "Built-in Decoder Only");
    EXPECT_EQ(rows->index(2, 2).data().toString(), "Windows Media");
    EXPECT_GE(list->columnWidth(0), 100);  // wider where the caption needs it
    EXPECT_EQ(list->columnWidth(1), 280);

    Select(form, 1);
    // The combo box follows the selected row: .mkv has mode 2, and that is its index.
    EXPECT_EQ(Find<QComboBox>(form, "cbDecoderMode")->currentIndex(), 2);
    // Typed changes reach the copy only through Modify; Cancel keeps the program's map.
    Find<QPushButton>(form, "btnDelete")->click();
    // Delete has changed the dialog's copy only. The shared map is compared after reject and still
    // has .mkv.
    EXPECT_EQ(Extensions(form.Map()), (QStringList{".avi", ".wmv"}));
    form.reject();
    EXPECT_EQ(Extensions(GetDecoderModeMap()), (QStringList{".avi", ".mkv", ".wmv"}));
    // Cancel writes no stream choice either; even the default shown by the radio button stays out
    // of the file.
    EXPECT_FALSE(
        IniFile(dir_.File("Reelcast.ini")).ValueExists("LastSettings", "MultiStreamsMethod"));
}

TEST_F(DialogsTest, ModifyMovesTheSelectedItemToTheTypedExtension) {
    LoadModes(kModes);
    TDecodingModeSettingsForm form;
    // Row 0 is .avi. Modify replaces it, so the map still has three items afterwards and .avi is
    // gone, not kept beside .divx.
    Select(form, 0);
    Find<QLineEdit>(form, "edtExt")->setText(".divx");
    Find<QComboBox>(form, "cbDecoderMode")->setCurrentIndex(3);
    Find<QPushButton>(form, "btnSave")->click();
    EXPECT_EQ(Extensions(form.Map()), (QStringList{".divx", ".mkv", ".wmv"}));
    EXPECT_EQ(form.Map().GetMode(".divx"), DirectShowOnly);
    // The fields show the item under its new extension, so the selection has followed it.
    EXPECT_EQ(Find<QLineEdit>(form, "edtExt")->text(), ".divx");
}

TEST_F(DialogsTest, AddThenModifyInsertsTheNewItemAndRemoveNothingWhileAdding) {
    LoadModes(kModes);
    TDecodingModeSettingsForm form;
    // Selecting .wmv first gives a wrongly handled Modify something to damage; its mode is checked
    // at the end.
    Select(form, 2);
    Find<QPushButton>(form, "btnAdd")->click();
    // Add puts a template into the fields, the extension ".Ext" with mode 0, and the map gets the
    // item only with Modify.
    EXPECT_EQ(Find<QLineEdit>(form, "edtExt")->text(), ".Ext");
    EXPECT_EQ(Find<QComboBox>(form, "cbDecoderMode")->currentIndex(), 0);
    Find<QPushButton>(form, "btnDelete")->click();  // while adding: the map stays
    EXPECT_EQ(form.Map().Count(), 3);
    // Add is pressed again, so the insertion starts from a fresh template after the Delete.
    Find<QPushButton>(form, "btnAdd")->click();
    Find<QPushButton>(form, "btnSave")->click();
    // The capital E sorts before the small letters, so the new item comes first.
    EXPECT_EQ(Extensions(form.Map()), (QStringList{".Ext", ".avi", ".mkv", ".wmv"}));
    EXPECT_EQ(form.Map().GetMode(".Ext"), BuiltInThenDirectShow);
    // The row that was selected before Add keeps its mode 1 and is not overwritten by the new
    // item's 0.
    EXPECT_EQ(form.Map().GetMode(".wmv"), DirectShowThenBuiltIn);
}

TEST_F(DialogsTest, OkSavesTheTableReloadsItAndStoresTheStreamChoice) {
    LoadModes(kModes);
    TDecodingModeSettingsForm form;
    Select(form, 1);
    Find<QPushButton>(form, "btnDelete")->click();
    Find<QComboBox>(form, "cbDefaultDecoderMode")->setCurrentIndex(3);  // DirectShow Decoder Only
    Find<QRadioButton>(form, "cbFirstStream")->setChecked(true);
    form.show();
    Find<QPushButton>(form, "btnOK")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);

    // Read afresh from disk, so these checks cover what was saved and not what the dialog holds in
    // memory.
    const IniFile table(dir_.File("DecoderMode.cfg"));
    EXPECT_EQ(table.ReadInteger("Default", "DefaultDecoderMode", -1), 3);
    EXPECT_FALSE(table.ValueExists("Ext", ".mkv"));
    // The shared map must have the edit as well, because the rest of the program takes its modes
    // from there.
    EXPECT_EQ(GetDecoderModeMap().GetDefaultMode(), DirectShowOnly);
    EXPECT_EQ(Extensions(GetDecoderModeMap()), (QStringList{".avi", ".wmv"}));
    // Taking the first stream is stored as 0; the default of -1 would show that nothing was
    // written.
    EXPECT_EQ(
        IniFile(dir_.File("Reelcast.ini")).ReadInteger("LastSettings", "MultiStreamsMethod", -1),
        0);
    EXPECT_TRUE(desktop_.messages.empty());

    // A new dialog has only the settings file to learn the choice from.
    TDecodingModeSettingsForm again;
    EXPECT_TRUE(Find<QRadioButton>(again, "cbFirstStream")->isChecked());
}

TEST_F(DialogsTest, ATableThatCannotBeSavedStillHoldsForThisRunAndIsReported) {
    LoadModes(kModes);
    // A folder with the table's name makes the write fail even for a user who is not held back by
    // file permissions. The table was loaded before, so the dialog still has its three items.
    ASSERT_TRUE(QFile::remove(dir_.File("DecoderMode.cfg")));
    ASSERT_TRUE(QDir().mkdir(dir_.File("DecoderMode.cfg")));  // in the way of the file
    TDecodingModeSettingsForm form;
    Find<QComboBox>(form, "cbDefaultDecoderMode")->setCurrentIndex(2);
    form.accept();
    // The edit is in force although nothing could be written: index 2 became the default mode, and
    // the items are still there.
    EXPECT_EQ(GetDecoderModeMap().GetDefaultMode(), BuiltInOnly);
    EXPECT_EQ(GetDecoderModeMap().Count(), 3);
    // Exactly one message: the stream choice went to its own file without trouble.
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_TRUE(desktop_.messages[0].text.contains("could not be saved"));
}

// In an installation the shipped table stays as it came: OK keeps the edit in the user's copy,
// which the program reads over the shipped table.
TEST_F(DialogsTest, InAnInstallationOkKeepsTheTableInTheUsersCopy) {
    // The marker's presence makes the program folder count as an installation. It is written
    // before the dialog saves, because it decides where the table goes.
    dir_.Write(kInstallationMarker, "");
    LoadModes(kModes);
    TDecodingModeSettingsForm form;
    Select(form, 1);
    Find<QPushButton>(form, "btnDelete")->click();
    Find<QComboBox>(form, "cbDefaultDecoderMode")->setCurrentIndex(3);
    form.accept();

    EXPECT_TRUE(desktop_.messages.empty());
    // The shipped table is compared byte for byte, so rewriting it with the same meaning would
    // fail too.
    EXPECT_EQ(test::TempDir::Read(dir_.File("DecoderMode.cfg")), kModes);
    const IniFile copy(UserCopy());
    // The user's copy notes the deletion as an entry under Removed; leaving .mkv out would not
    // hide it, as the shipped table still lists it.
    EXPECT_EQ(copy.ReadSection("Removed"), QStringList{".mkv"});
    EXPECT_EQ(copy.ReadInteger("Default", "DefaultDecoderMode", -1), 3);
    EXPECT_EQ(Extensions(GetDecoderModeMap()), (QStringList{".avi", ".wmv"}));
    // Emptied first, so that the items below can come only from the two files read together.
    GetDecoderModeMap() = TDecoderModeMap{};
    ASSERT_TRUE(LoadDecoderModeTables());  // as the next start reads it
    EXPECT_EQ(Extensions(GetDecoderModeMap()), (QStringList{".avi", ".wmv"}));
    EXPECT_EQ(GetDecoderModeMap().GetDefaultMode(), DirectShowOnly);
}

// Restore Defaults shows the shipped table; Cancel keeps the user's copy, OK removes it.
TEST_F(DialogsTest, RestoreDefaultsBringsTheShippedTableBackAndOkRemovesTheUsersCopy) {
    dir_.Write(kInstallationMarker, "");
    dir_.Write("DecoderMode.cfg", kModes);
    // Laid over the shipped table, this removes .avi, adds .flv and sets the default to 2, which
    // leaves .flv, .mkv and .wmv.
    WriteUserCopy(
        "[Default]\nDefaultDecoderMode=2\n[Removed]\n.avi=\n"
        "[Ext]\n.flv=\n[.flv]\nNote=Flash\nDecoderMode=3\n");
    ASSERT_TRUE(LoadDecoderModeTables());
    // Cancel goes first, because OK deletes the user's copy. The second round starts with the same
    // three items only if Cancel has left everything alone.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        TDecodingModeSettingsForm form;
        EXPECT_EQ(Extensions(form.Map()), (QStringList{".flv", ".mkv", ".wmv"}));
        // The last row is selected so that the jump back to row 0 after the restore can be seen.
        Select(form, 2);
        Find<QPushButton>(form, "btnRestoreDefaults")->click();
        EXPECT_EQ(Extensions(form.Map()), (QStringList{".avi", ".mkv", ".wmv"}));
        EXPECT_EQ(Find<QTreeView>(form, "lvMapList")->model()->rowCount(), 3);
        EXPECT_EQ(Find<QTreeView>(form, "lvMapList")->currentIndex().row(), 0);
        EXPECT_EQ(Find<QLineEdit>(form, "edtExt")->text(), ".avi");
        EXPECT_EQ(Find<QLineEdit>(form, "edtNote")->text(), "AVI");
        // The default mode is restored along with the items, from the user's 2 to the shipped 0.
        EXPECT_EQ(Find<QComboBox>(form, "cbDefaultDecoderMode")->currentIndex(), 0);
        if (ok)
            form.accept();
        else
            form.reject();
        // The button by itself deletes nothing; the copy goes only when the restored table is
        // accepted.
        EXPECT_EQ(QFileInfo::exists(UserCopy()), !ok);
        EXPECT_EQ(Extensions(GetDecoderModeMap()),
                  (ok ? QStringList{".avi", ".mkv", ".wmv"} : QStringList{".flv", ".mkv", ".wmv"}));
    }
    // After the OK round the shared map has the shipped default again.
    EXPECT_EQ(GetDecoderModeMap().GetDefaultMode(), BuiltInThenDirectShow);
    EXPECT_EQ(test::TempDir::Read(dir_.File("DecoderMode.cfg")), kModes);
    EXPECT_TRUE(desktop_.messages.empty());
}

// A user's copy that cannot be written is said, with where and why, and the edit holds for this
// run.
TEST_F(DialogsTest, AUsersCopyThatCannotBeWrittenIsReported) {
    dir_.Write(kInstallationMarker, "");
    LoadModes(kModes);
    // Creating a folder below a plain file fails with "not a directory", the reason the message
    // has to give.
    QFile inTheWay(home_.File(".config"));  // a file where the configuration folder would be
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    TDecodingModeSettingsForm form;
    Select(form, 0);
    Find<QPushButton>(form, "btnDelete")->click();
    form.accept();
    // The deletion holds in memory although neither file has it.
    EXPECT_EQ(Extensions(GetDecoderModeMap()), (QStringList{".mkv", ".wmv"}));
    // More than one message is allowed here, and only the first is compared.
    ASSERT_FALSE(desktop_.messages.empty());
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("The decoding mode settings could not be saved to \"%1\" (not a "
                             "directory); they apply until the program ends.")
                  .arg(home_.File(".config/Reelcast/")));
    // A failed save to the user's copy must not fall back to writing the shipped table.
    EXPECT_EQ(test::TempDir::Read(dir_.File("DecoderMode.cfg")), kModes);
}

// The stream choice is read from the settings file whenever it is needed, so one that is not
// written would be lost without a word.
TEST_F(DialogsTest, AStreamChoiceThatCannotBeSavedIsReported) {
    LoadModes(kModes);
    // The settings path is taken by a folder, while the table's path stays free, so just one of
    // the two saves fails.
    ASSERT_TRUE(QDir().mkdir(dir_.File("Reelcast.ini")));  // in the way of the settings file
    TDecodingModeSettingsForm form;
    Find<QRadioButton>(form, "cbFirstStream")->setChecked(true);
    form.accept();
    EXPECT_EQ(GetDecoderModeMap().Count(), 3);  // the table itself was saved
    // One message, about the stream choice alone.
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text,
              QStringLiteral("The choice for files with several streams could not be saved to "
                             "\"%1\".")
                  .arg(dir_.File("Reelcast.ini")));
}

TEST_F(DialogsTest, LoadFailedListKeepsThePathsAndReasonsInOrder) {
    TLoadFailedListForm form;
    // b.avi is added before a.avi, so a list that sorted its entries would fail the comparison
    // below.
    form.Add("/videos/b.avi", "the source file is missing");
    form.Add("/videos/a.avi", "the file is empty");
    EXPECT_EQ(form.Paths(), (QStringList{"/videos/b.avi", "/videos/a.avi"}));
    // Paths and reasons are two lists matched by position, so both must keep the order of the
    // calls.
    EXPECT_EQ(form.Reasons(), (QStringList{"the source file is missing", "the file is empty"}));
    EXPECT_EQ(form.windowTitle(), "List of files failed to load");
    form.show();
    Find<QPushButton>(form, "btnClose")->click();
    // Close has nothing to confirm and counts as Rejected.
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(DialogsTest, AboutShowsTheVersionLineAndOpensItsLinksThroughTheDesktop) {
    // Filled in before the dialog is created, which takes its texts from here.
    ProductInfo().ApplicationName = "Clipper";
    ProductInfo().ApplicationVersion = "3.5.0";
    ProductInfo().ApplicationBuild = "20080101";
    ProductInfo().WebSiteURL = "https://clipper.example/";
    ProductInfo().SupportURL = "file:///etc/passwd";
    TAboutForm form;
    EXPECT_EQ(form.windowTitle(), "About Clipper");
    EXPECT_EQ(Find<QLabel>(form, "lblNameAndCopy")->text(), "Clipper");
    EXPECT_EQ(Find<QLabel>(form, "lblVersion")->text(), "Version: 3.5.0(Build: 20080101)");

    auto* site = Find<QLabel>(form, "lblSiteURL");
    // Emitting the label's signal stands for a click on the link, without having to find its place
    // on the screen.
    emit site->linkActivated("https://clipper.example/");
    EXPECT_EQ(desktop_.shellOpened, QStringList{"https://clipper.example/"});
    EXPECT_TRUE(desktop_.messages.empty());
    // A desktop that opens nothing for it says so.
    desktop_.shellOpens = false;
    // The same address is used again, so only the desktop's answer differs from the first time,
    // when no message came.
    emit site->linkActivated("https://clipper.example/");
    ASSERT_EQ(desktop_.messages.size(), 1u);
    EXPECT_EQ(desktop_.messages[0].text, "The desktop could not open https://clipper.example/.");
    // An address of another kind is shown but never handed to the desktop.
    auto* support = Find<QLabel>(form, "lblSupportMail");
    EXPECT_EQ(support->text(), "file:///etc/passwd");
    // As plain text the label offers no link to click, whatever the address contains.
    EXPECT_EQ(support->textFormat(), Qt::PlainText);
    // Mail addresses pass as well as web ones; what counts is the kind of address.
    EXPECT_TRUE(IsOpenableAddress("mailto:support@clipper.example"));
    EXPECT_FALSE(IsOpenableAddress("javascript:alert(1)"));
}

TEST_F(DialogsTest, EveryControlHasAnAccessibleName) {
    // With a table loaded, the decoding mode dialog is checked with rows in its list and its
    // fields filled.
    LoadModes(kModes);
    // Held as QDialog pointers, so that four different classes can go through one loop; QDialog's
    // virtual destructor ends each one properly.
    std::vector<std::unique_ptr<QDialog>> windows;
    windows.push_back(std::make_unique<TMetaDataForm>());
    windows.push_back(std::make_unique<TDecodingModeSettingsForm>());
    windows.push_back(std::make_unique<TLoadFailedListForm>());
    windows.push_back(std::make_unique<TAboutForm>());
    for (const auto& window : windows) {
        window->show();
        EXPECT_EQ(test::UnnamedControls(window.get()), QStringList{})
            << test::ClassName(*window).toStdString();
        window->close();
    }
}
