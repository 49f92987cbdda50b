/*
 * Holds the shared skins and pictures and makes the current holder reachable through
 * ResourceForm(). The constructor registers the object and sets a drawn segment bar picture, which
 * LoadFixedPictures replaces when the skin has its own. Both loaders build their paths from
 * SkinFolder.
 */
#include "ui/resources/ResourceForm.h"

#include <QLinearGradient>
#include <QPainter>

#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "ui/resources/FixedPictures.h"

namespace reelcast {

namespace {

// Does not own the object; the constructor and destructor keep it up to date.
TResourceForm* g_resources = nullptr;

// Each name makes exactly one slot, because positions are how pictures are found: an empty second
// name still leaves the third at position 2.
void FillFixedList(TImageList& list, const std::vector<QString>& files, const QString& folder) {
    list.Clear();
    for (const QString& file : files) {
        if (file.isEmpty())
            list.AddEmpty();
        else
            static_cast<void>(list.Add(folder + file));  // an unreadable one keeps its slot, empty
    }
}

}  // namespace

TResourceForm::TResourceForm() : SplitAreaImage(BuiltInSplitAreaImage()) {
    g_resources = this;
}

// Only the current holder clears the pointer, so destroying an older one leaves a newer one
// registered.
TResourceForm::~TResourceForm() {
    if (g_resources == this)
        g_resources = nullptr;
}

TResourceForm* ResourceForm() {
    return g_resources;
}

// Callers append names directly, so SkinPath has to end with a slash.
QString TResourceForm::SkinFolder() const {
    return GetProgramFolder() + ProductInfo().SkinPath;
}

void TResourceForm::LoadSkins() {
    // A skin file that is missing leaves the look it gives at its defaults.
    static_cast<void>(MainSkinData.LoadFromFile(SkinFolder() + QStringLiteral("MainForm.ini")));
    static_cast<void>(FormSkinData.LoadFromFile(SkinFolder() + QStringLiteral("Form.ini")));
}

void TResourceForm::LoadFixedPictures() {
    const QString folder = SkinFolder() + QStringLiteral("Images/");
    FillFixedList(PreviewButtonImageList, PreviewButtonPictureFiles(), folder);
    FillFixedList(TasksListButtonImageList, TasksListButtonPictureFiles(), folder);
    FillFixedList(ImageList16x16, SmallPictureFiles(), folder);
    const QImage splitArea = ReadPictureFile(folder + kSplitAreaPictureFile);
    if (!splitArea.isNull())
        SplitAreaImage = splitArea;
}

QImage BuiltInSplitAreaImage() {
    QImage image(17, 7, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 7);
    fill.setColorAt(0, QColor(0x5b, 0x8d, 0xcf));
    fill.setColorAt(1, QColor(0x2f, 0x62, 0xa8));
    painter.setBrush(fill);
    painter.setPen(QPen(QColor(0x26, 0x4f, 0x88), 1));
    // The one-pixel pen is centred on the outline, so the half-pixel inset makes the stroke fill
    // exactly 0 to 17 by 0 to 7.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 16, 6), 2, 2);
    return image;
}

}  // namespace reelcast
