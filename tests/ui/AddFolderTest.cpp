/*
 * Runs the folder search and its dialog against real files in temporary folders. The first group
 * runs a SearchFile on the test's own thread, mostly through Search, and compares sorted names
 * relative to the root. The second drives TAddFolderForm through its named child widgets: a folder
 * is chosen, the button clicked and the event loop pumped until the form hides itself, and only
 * then are the result and the found paths read. Tests that act in the middle of a search put a
 * Gate into the form's limits before the click, wait until the worker is inside it, and open it to
 * let the search go on.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <condition_variable>
#include <mutex>

#include "UiTest.h"
#include "core/IniFile.h"
#include "core/MediaFileTypes.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "support/EventLoop.h"
#include "support/FakeDesktop.h"
#include "support/TempDir.h"
#include "ui/addfolder/AddFolderForm.h"
#include "ui/addfolder/SearchFile.h"
#include "ui/addfolder/SearchFileTypes.h"

using namespace reelcast;
using namespace reelcast::test;

namespace {

QString Patterns(const QString& caption) {
    for (const TSearchFileType& type : SearchFileTypes()) {
        if (type.Caption == caption)
            return type.Patterns;
    }
    // The ASSERT macros return without a value and cannot be used in a function that returns one,
    // so an unknown caption is recorded as a failure and the caller goes on.
    ADD_FAILURE() << caption.toStdString();
    return {};
}

// The file names a search reports, relative to root, sorted.
QStringList Relative(const QStringList& paths, const QString& root) {
    QStringList names;
    // The root must end with a slash: "/t/" turns "/t/sub/d.avi" into "sub/d.avi". A path outside
    // the root is kept whole, so it shows up as a mismatch and is not cut at a wrong place.
    for (const QString& path : paths)
        names.append(path.startsWith(root) ? path.mid(root.size()) : path);
    // The order found on disk is not fixed, so the names are sorted by character code. The
    // expected lists must follow it: "sub/d.avi" comes before "sub/deeper/e.Rm" because '.' is
    // less than 'e'.
    names.sort();
    return names;
}

QStringList Search(const QString& patterns, const QString& folder, bool subdirs,
                   const SearchLimits& limits = {}) {
    // Everything happens on the calling thread and nobody sets the stop flag, so the search runs
    // to its end. The default limits argument lives until the caller's full expression ends,
    // longer than this local object that is given it.
    SearchFile search(patterns, folder, limits, subdirs);
    SearchCallBackBase quiet;
    std::atomic<bool> stop{false};
    search.Run(quiet, stop);
    QStringList paths;
    for (const SearchResultItem& item : search.Results())
        paths.append(item.FullPath);
    return Relative(paths, folder);
}

// A folder of mixed names: upper and lower case extensions, look-alike extensions, a subfolder
// and a hidden folder.
class SearchFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // "avi" has no dot and "c.avi.txt" ends in another extension, so matching a bare suffix or
        // the middle of a name would bring an extra result.
        for (const char* name : {"a.AVI", "b.avi", "x.rm", "y.rmvb", "notes.txt", "avi",
                                 "c.avi.txt", "sub/d.avi", "sub/deeper/e.Rm", ".hidden/f.avi"})
            dir_.Write(QString::fromLatin1(name), "x");
        QDir().mkpath(dir_.File("folder.avi"));  // a folder is never a file found
    }
    TempDir dir_;
};

TEST_F(SearchFileTest, ExtensionsMatchWholeAndIgnoringCase) {
    struct Case {
        const char* type;
        bool subdirs;
        QStringList expected;
    };
    // The hidden folder's f.avi is in none of these lists, even where subfolders are searched.
    const Case cases[] = {
        {"AVI Files(*.avi)", false, {"a.AVI", "b.avi"}},
        {"AVI Files(*.avi)", true, {"a.AVI", "b.avi", "sub/d.avi"}},
        {"Real Video(*.rmvb, *.rm)", false, {"x.rm", "y.rmvb"}},
        {"Real Video(*.rmvb, *.rm)", true, {"sub/deeper/e.Rm", "x.rm", "y.rmvb"}},
        {"All Supported Video Files",
         true,
         {"a.AVI", "b.avi", "sub/d.avi", "sub/deeper/e.Rm", "x.rm", "y.rmvb"}},
        {"DVD Files(*.vob)", true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Search(Patterns(c.type), dir_.Path(), c.subdirs), c.expected)
            << c.type << (c.subdirs ? " with subfolders" : "");
    }
    // The Real Video type accepts both extensions and cannot show whether "*.rm" wrongly takes
    // y.rmvb, so the single pattern is tried by itself.
    EXPECT_EQ(Search("*.rm", dir_.Path(), true), (QStringList{"sub/deeper/e.Rm", "x.rm"}));
}

TEST_F(SearchFileTest, LimitsMustAllAcceptAFile) {
    struct NotNamed : SearchLimit {
        explicit NotNamed(QString n) : name(std::move(n)) {}
        bool Accept(const QString& path) const override { return !path.endsWith(name); }
        QString name;
    };
    // Three files match the pattern and each limit refuses a different one, so only b.avi passes
    // both. If one accepting limit were enough, all three would be found.
    SearchLimits limits;
    limits.push_back(std::make_unique<NotNamed>("a.AVI"));
    limits.push_back(std::make_unique<NotNamed>("d.avi"));
    EXPECT_EQ(Search("*.avi", dir_.Path(), true, limits), QStringList{"b.avi"});
}

TEST_F(SearchFileTest, LinkLoopsAndTwoWaysToAFolderAreSearchedOnce) {
    // A relative target is resolved from the folder holding the link, so ".." in sub leads back to
    // the top and makes the loop.
    ASSERT_EQ(::symlink("..", QFile::encodeName(dir_.File("sub/up")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(dir_.File("sub")).constData(),
                        QFile::encodeName(dir_.File("again")).constData()),
              0);
    // Two folders given that are one, and a loop back to the top: every file once, and an end.
    const SearchLimits none;
    // A semicolon separates the two start folders. Path() already ends with a slash, so "again" is
    // appended directly.
    SearchFile search("*.avi", dir_.Path() + ";" + dir_.Path() + "again", none, true);
    SearchCallBackBase quiet;
    std::atomic<bool> stop{false};
    search.Run(quiet, stop);
    QStringList names;
    // d.avi can be reached through sub or through again. Comparing bare names leaves open which
    // way is taken first, while a second visit would still show as a duplicate.
    for (const SearchResultItem& item : search.Results())
        names.append(item.FileName);
    names.sort();
    EXPECT_EQ(names, (QStringList{"a.AVI", "b.avi", "d.avi"}));
}

TEST_F(SearchFileTest, UnreadableFoldersAreSkipped) {
    dir_.Write("locked/g.avi", "x");
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.File("locked")).constData(), 0), 0);
    // Some users, such as root, read a folder whatever its mode. That has to be found out while
    // the mode is still 0, because the result below then means nothing.
    const bool stillReadable = !QDir(dir_.File("locked")).entryList(QDir::Files).isEmpty();
    const QStringList found = Search("*.avi", dir_.Path(), true);
    ::chmod(QFile::encodeName(dir_.File("locked")).constData(), 0755);
    // GTEST_SKIP returns from the test, so the folder's mode is put back before this point.
    if (stillReadable)
        GTEST_SKIP() << "this user reads every folder";
    EXPECT_EQ(found, (QStringList{"a.AVI", "b.avi", "sub/d.avi"}));
}

TEST_F(SearchFileTest, StopEndsTheSearchAtTheNextFile) {
    struct StopAtFirst : SearchCallBackBase {
        // Run calls this on the thread that searches, before it goes on to the next file, so the
        // flag is already set when it is next looked at.
        void FileFound(const SearchResultItem&) override { stop->store(true); }
        std::atomic<bool>* stop;
    };
    std::atomic<bool> stop{false};
    StopAtFirst callback;
    callback.stop = &stop;
    const SearchLimits none;
    SearchFile search("*.avi;*.rm;*.rmvb", dir_.Path(), none, true);
    search.Run(callback, stop);
    // Six files match these patterns. The one whose report set the flag stays in the results, and
    // the other five are never reached.
    EXPECT_EQ(search.Results().size(), 1u);
}

// Holds the worker at its first file until the test lets it go, so that a search is surely
// running while the test acts.
class Gate : public SearchLimit {
  public:
    // Called on the worker. The wait gives up the mutex, so the test can take it in WaitEntered
    // and Open. If nobody opens the gate within 20 seconds, wait_for returns false and the file is
    // refused, which keeps a failed test from hanging. Once open, the gate lets later files
    // through at once.
    bool Accept(const QString&) const override {
        std::unique_lock lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
    }
    // Called on the test's thread. entered_ stays set, so this returns true at once if the worker
    // arrived first; false means no file reached the gate within 20 seconds.
    bool WaitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return entered_; });
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    // Accept is const in the base class, yet it has to lock, wait and record its arrival, hence
    // the mutable members.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable bool entered_ = false;
    bool open_ = false;
};

class AddFolderFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The product information is one object shared by the whole program, so it is reset before
        // and after each test. The settings get a folder of their own, apart from the one
        // searched.
        ProductInfo() = TProductInfo{};
        ProductInfo().ConfigFile = "Reelcast.ini";
        SetProgramFolder(settings_.Path());
        for (const char* name : {"one.avi", "two.MKV", "three.rmvb", "skip.txt", "sub/four.avi"})
            media_.Write(QString::fromLatin1(name), "x");
    }
    void TearDown() override {
        SetProgramFolder({});
        ProductInfo() = TProductInfo{};
    }
    template <typename T>
    static T* Find(TAddFolderForm& form, const char* name) {
        auto* child = form.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Fills a folder with many subfolders of one video each.
    void ManyFolders(int count) {
        // The videos share one name and differ only in their folder.
        for (int i = 0; i < count; ++i)
            media_.Write(QStringLiteral("many/%1/v.avi").arg(i), "x");
    }

    FakeDesktop desktop_;
    TempDir settings_;
    TempDir media_;
};

TEST_F(AddFolderFormTest, SearchesTheChosenFolderAndClosesWithWhatItFound) {
    TAddFolderForm form;
    form.show();
    EXPECT_TRUE(UnnamedControls(&form).isEmpty())
        << UnnamedControls(&form).join(", ").toStdString();
    auto* button = Find<QPushButton>(form, "btnAddFolder");
    EXPECT_EQ(Find<QComboBox>(form, "cbFileType")->currentText(), "All Supported Video Files");
    EXPECT_EQ(Find<QComboBox>(form, "cbFileType")->count(),
              static_cast<int>(MediaFileGroups().size()));
    ASSERT_TRUE(form.SelectFolder(media_.Path()));
    EXPECT_TRUE(button->isEnabled());
    Find<QCheckBox>(form, "chkIncludedSubdir")->setChecked(true);
    button->click();
    EXPECT_TRUE(form.SearchStarted());
    // The form hides itself once the search is over, and it needs a running event loop to get
    // there.
    ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }, 20000));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(Relative(form.FoundPaths(), media_.Path()),
              (QStringList{"one.avi", "sub/four.avi", "three.rmvb", "two.MKV"}));
    EXPECT_EQ(Find<QLabel>(form, "lblFoundFilesCount")->text(), "4");
}

TEST_F(AddFolderFormTest, IncludeSubdirectoriesIsRememberedAcrossUses) {
    {
        TAddFolderForm form;
        EXPECT_FALSE(Find<QCheckBox>(form, "chkIncludedSubdir")->isChecked());
        Find<QCheckBox>(form, "chkIncludedSubdir")->setChecked(true);
    }
    // The default of -1 tells a missing value from a stored 0 or 1. The form is gone by now, so
    // the value must have reached the file by the time it was destroyed.
    EXPECT_EQ(IniFile(GetSettingsFilePath()).ReadInteger("LastSettings", "IncludedSubdir", -1), 1);
    {
        TAddFolderForm form;
        EXPECT_TRUE(Find<QCheckBox>(form, "chkIncludedSubdir")->isChecked());
        Find<QCheckBox>(form, "chkIncludedSubdir")->setChecked(false);
    }
    // A third form shows that switching the box off is remembered too, not only switching it on.
    TAddFolderForm form;
    EXPECT_FALSE(Find<QCheckBox>(form, "chkIncludedSubdir")->isChecked());
}

TEST_F(AddFolderFormTest, WithoutSubdirectoriesOnlyTheFolderItselfIsSearched) {
    TAddFolderForm form;
    form.show();
    Find<QCheckBox>(form, "chkIncludedSubdir")->setChecked(false);
    Find<QComboBox>(form, "cbFileType")->setCurrentIndex(1);  // AVI
    ASSERT_TRUE(form.SelectFolder(media_.Path()));
    Find<QPushButton>(form, "btnAddFolder")->click();
    ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }, 20000));
    // two.MKV and three.rmvb fall to the type, sub/four.avi to the unchecked box.
    EXPECT_EQ(Relative(form.FoundPaths(), media_.Path()), QStringList{"one.avi"});
}

TEST_F(AddFolderFormTest, EscapeClosesAnIdleDialogWithoutASearch) {
    TAddFolderForm form;
    form.show();
    EXPECT_EQ(PressEscape(form), QDialog::Rejected);
    EXPECT_FALSE(form.SearchStarted());
    EXPECT_TRUE(form.FoundPaths().isEmpty());
}

TEST_F(AddFolderFormTest, StopAndEscapeEndARunningSearchAndKeepWhatWasFound) {
    ManyFolders(200);
    for (const char* how : {"Stop", "Escape"}) {
        TAddFolderForm form;
        // The form's list takes ownership of the gate. The raw pointer is only for reaching it
        // from the test and must not be deleted here.
        auto* gate = new Gate;
        form.Limits().emplace_back(gate);
        form.show();
        Find<QCheckBox>(form, "chkIncludedSubdir")->setChecked(true);
        ASSERT_TRUE(form.SelectFolder(media_.Path() + "many"));
        auto* button = Find<QPushButton>(form, "btnAddFolder");
        button->click();
        EXPECT_EQ(button->text(), "Stop");
        // Without this wait the stop could come before the worker has reached a file, and nothing
        // would show that a running search was interrupted.
        ASSERT_TRUE(gate->WaitEntered());
        if (QString::fromLatin1(how) == "Stop") {
            button->click();
        } else {
            // sendEvent delivers the key before it returns, so the form can be checked while the
            // gate still holds the worker.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(&form, &escape);
            EXPECT_TRUE(form.isVisible()) << "Escape only stops a running search";
        }
        gate->Open();
        ASSERT_TRUE(PumpUntil([&] { return !form.isVisible(); }, 20000)) << how;
        EXPECT_EQ(form.result(), QDialog::Accepted) << how;
        // The file held in the gate may still be accepted, but the stop was asked for before the
        // gate opened, so the other 199 are not reached.
        EXPECT_LE(form.FoundPaths().size(), 1) << how;
        EXPECT_TRUE(form.SearchStarted());
    }
}

TEST_F(AddFolderFormTest, ClosingDuringASearchStopsAndJoinsTheWorker) {
    ManyFolders(300);
    TAddFolderForm form;
    auto* gate = new Gate;
    form.Limits().emplace_back(gate);
    form.show();
    Find<QCheckBox>(form, "chkIncludedSubdir")->setChecked(true);
    ASSERT_TRUE(form.SelectFolder(media_.Path() + "many"));
    Find<QPushButton>(form, "btnAddFolder")->click();
    ASSERT_TRUE(gate->WaitEntered());
    // The gate must open before reject, which waits for the worker: a closed gate would hold both
    // until its 20 seconds run out.
    gate->Open();
    form.reject();  // returns once the worker has ended
    EXPECT_FALSE(form.Searching());
    EXPECT_FALSE(form.isVisible());
    EXPECT_LT(form.FoundPaths().size(), 300);
    // Whatever number was found before the stop, the label must agree with the list.
    EXPECT_EQ(Find<QLabel>(form, "lblFoundFilesCount")->text(),
              QString::number(form.FoundPaths().size()));
    for (const QString& path : form.FoundPaths())
        EXPECT_TRUE(path.endsWith("/v.avi")) << path.toStdString();
}

}  // namespace
