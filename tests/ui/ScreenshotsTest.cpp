/*
 * Runs the screenshot script as a child process, then checks what it left on disk. A window's name
 * leads to a PNG and to a JSON layout; the layout says where the controls lie, and the pixels of
 * those areas in the PNG say whether anything was drawn there. Last comes the guide's index.html,
 * whose picture references are loaded one by one. The script has to finish first, since the checks
 * after it read the files it writes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include "support/TempDir.h"

namespace {

// Colours in a part of a picture; one means nothing is drawn there.
int Colours(const QImage& image, const QRect& area) {
    // QRgb holds alpha too, so two pixels that differ in alpha alone count as two colours. An
    // empty area gives 0.
    QSet<QRgb> seen;
    // QRect's bottom() and right() are the last pixels inside: left 10 and width 5 give right 14,
    // hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

}  // namespace

// The screenshot script renders every window, every control shows in its picture, and the user
// guide shows the pictures.
TEST(ScreenshotsTest, EveryWindowIsRenderedWithItsControls) {
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD_DIR", REELCAST_BUILD_DIR);
    script.setProcessEnvironment(env);
    // Puts the script's error output into readAll() as well, so a failed run explains itself.
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(REELCAST_SOURCE_DIR "/scripts/screenshots", {"--no-build"});
    ASSERT_TRUE(script.waitForFinished(180000));
    ASSERT_EQ(script.exitCode(), 0) << script.readAll().toStdString();

    const QString folder = REELCAST_BUILD_DIR "/screenshots/";
    for (const char* window : {"TAboutForm",
                               "TMetaDataForm",
                               "TDecodingModeSettingsForm",
                               "TLoadFailedListForm",
                               "TSelectStreamForm",
                               "TAnalysisVideoInfoForm",
                               "TUpdateWizardForm",
                               "TPSPVideoTransferForm",
                               "TFormatFrame",
                               "TCatalogMenuForm",
                               "TProcessingForm",
                               "TShutDownForm",
                               "TBatchSummaryForm",
                               "TSettingsFrame",
                               "TSettingsFrame_Custom",
                               "TAddFolderForm",
                               "TTasksListView",
                               "TAdvanceForm",
                               "TAdvanceForm-Split",
                               "TMainForm",
                               "TMainForm_Empty"}) {
        SCOPED_TRACE(window);
        const QImage picture(folder + window + ".png");
        ASSERT_FALSE(picture.isNull());
        const QJsonObject layout =
            QJsonDocument::fromJson(reelcast::test::TempDir::Read(folder + window + ".json"))
                .object();
        EXPECT_EQ(layout["window"].toString(), window);
        // Equal sizes mean the layout's coordinates can be used as pixel positions without
        // scaling.
        EXPECT_EQ(picture.size(), QSize(layout["width"].toInt(), layout["height"].toInt()));
        const QJsonArray controls = layout["controls"].toArray();
        // Without this an empty or unreadable layout would skip the loop and pass.
        EXPECT_GE(controls.size(), 1);
        for (const QJsonValue& value : controls) {
            const QJsonObject c = value.toObject();
            const QRect area(c["x"].toInt(), c["y"].toInt(), c["width"].toInt(),
                             c["height"].toInt());
            SCOPED_TRACE(c["name"].toString().toStdString());
            EXPECT_FALSE(c["accessibleName"].toString().isEmpty());
            // Has to come before Colours(), which reads pixels without a bounds check. A control
            // with no geometry reads as 0 x 0, a null rectangle, and contains() refuses that.
            ASSERT_TRUE(picture.rect().contains(area));
            EXPECT_GE(Colours(picture, area), 2);
        }
    }

    // The script remakes the user guide with the pictures just made, and shows no other.
    const QString help = REELCAST_PROGRAM_DIR "/help/";
    const QString guide = QString::fromUtf8(reelcast::test::TempDir::Read(help + "index.html"));
    ASSERT_FALSE(guide.isEmpty());
    EXPECT_TRUE(guide.contains("images/TFormatFrame.png"));
    EXPECT_TRUE(guide.contains("images/TCatalogMenuForm.png"));
    static const QRegularExpression source("(?:src|srcset)=\"([^\"]+)\"");
    int pictures = 0;
    // Counts references, so a picture shown twice adds two.
    for (auto it = source.globalMatch(guide); it.hasNext(); ++pictures) {
        const QString file = it.next().captured(1);
        EXPECT_FALSE(QImage(help + file).isNull()) << file.toStdString();
    }
    EXPECT_GE(pictures, 8);
}
