#include "ui/analysis/SelectStreamForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "backends/VideoInfoReader.h"
#include "engine/ConvertTask.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ElidedLabel.h"
#include "ui/base/ModalDialogs.h"

namespace reelcast {

namespace {

// A codec name from a fixed-size record, which need not end in a zero.
QString CodecName(const char (&codec)[32]) {
    return QString::fromUtf8(codec, static_cast<qsizetype>(strnlen(codec, sizeof codec)));
}

int StreamCount(int32_t count) {
    return std::clamp(count, 0, 16);
}

}  // namespace

QStringList VideoStreamLines(const TVideoInfoReader& reader) {
    QStringList lines;
    for (int i = 0; i < StreamCount(reader.videoCount); ++i) {
        const CodecVideoEntry& v = reader.videoStreams[i];
        lines.append(
            QString::asprintf("Video Stream %d : %d x %d (%d : %d), %.3f fps, Video Codec: ", i + 1,
                              v.width, v.height, v.aspect_num, v.aspect_den, v.frame_rate) +
            CodecName(v.codec));
    }
    return lines;
}

QStringList AudioStreamLines(const TVideoInfoReader& reader) {
    QStringList lines;
    for (int i = 0; i < StreamCount(reader.audioCount); ++i) {
        const CodecAudioEntry& a = reader.audioStreams[i];
        lines.append(QString::asprintf("Audio Stream %d : %d Hz, %d channels, Audio Codec: ", i + 1,
                                       a.sample_rate, a.channels) +
                     CodecName(a.codec));
    }
    return lines;
}

TSelectStreamForm::TSelectStreamForm(QWidget* owner, const TVideoInfoReader& reader)
    : TBaseForm(owner),
      lblFileName(new TElidedLabel),
      cbVideoStream(new QComboBox),
      cbAudioStream(new QComboBox) {
    setObjectName(QStringLiteral("SelectStreamForm"));
    setWindowTitle(QStringLiteral("Select a video & audio stream "));

    lblFileName->SetFullText(reader.Path());
    cbVideoStream->addItems(VideoStreamLines(reader));
    cbAudioStream->addItems(AudioStreamLines(reader));
    for (QComboBox* box : {cbVideoStream, cbAudioStream}) {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }

    QFormLayout* form = MakeFormLayout();
    auto* fileCaption = new QLabel(QStringLiteral("Media File:"));
    fileCaption->setObjectName(QStringLiteral("lblMediaFile"));
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    form->addRow(fileCaption, lblFileName);
    AddFormRow(form, "lblVideoStreams", "Video Streams:", cbVideoStream, "cbVideoStream");
    AddFormRow(form, "lblAudioStreams", "Audio Streams:", cbAudioStream, "cbAudioStream");

    auto* buttons = new QDialogButtonBox;
    AddDialogButton(buttons, "btnOK", "&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

int TSelectStreamForm::VideoStreamIndex() const {
    return cbVideoStream->currentIndex();
}

int TSelectStreamForm::AudioStreamIndex() const {
    return cbAudioStream->currentIndex();
}

void ChooseStreams(QWidget* owner, TVideoConvertTask& task, bool ask) {
    int video = 0, audio = 0;
    if (ask) {
        TSelectStreamForm form(owner, task.VideoInfo);
        ShowModal(form);
        video = form.VideoStreamIndex();
        audio = form.AudioStreamIndex();
    }
    // The task keeps the choice: every decoder made for it later reads these streams.
    if (video >= 0)
        task.VideoStream = video;
    if (audio >= 0)
        task.AudioStream = audio;
}

}  // namespace reelcast
