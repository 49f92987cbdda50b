/*
 * Shows the tracks of one file and turns the user's ticks into a stream choice for the task. The
 * dialog's whole sound state is kept_, a list of distinct track positions in output order. A tick
 * in the list or a pick in the audio box changes kept_, and ShowKept then redraws both controls
 * from it with their signals blocked, so they cannot drift apart or call each other in a loop.
 * ChooseStreams at the end runs the dialog and copies its choice into the task.
 */
#include "ui/analysis/SelectStreamForm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "backends/VideoInfoReader.h"
#include "engine/ConvertTask.h"
#include "engine/SoundTracks.h"
#include "ui/base/DialogLayout.h"
#include "ui/base/ElidedLabel.h"
#include "ui/base/ModalDialogs.h"

namespace reelcast {

namespace {

// The track list's columns.
enum class TTrackColumn : int { Track = 0, Codec, Format, Channels, Language, Title, Order, Count };

// A name from a fixed-size record, which need not end in a zero.
template <size_t N>
QString TextOf(const char (&text)[N]) {
    // The length search stops at N, so a name that fills its field is not read past its end.
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, N))).trimmed();
}

int StreamCount(int32_t count) {
    // Every loop over the reader's streams takes its bound from here: a count of -1 gives no rows,
    // 20 gives 16.
    return std::clamp(count, 0, 16);
}

QString ChannelsText(int channels) {
    switch (channels) {
        case 1:
            return QStringLiteral("1 (mono)");
        case 2:
            return QStringLiteral("2 (stereo)");
        case 6:
            return QStringLiteral("6 (5.1)");
        case 8:
            return QStringLiteral("8 (7.1)");
        default:
            // Layouts are named only for the counts above; 3 channels shows as "3".
            return QString::number(channels);
    }
}

// "French (fra)" for a code the locale data knows, else the code as the file gives it.
QString LanguageText(const QString& code) {
    if (code.isEmpty())
        return {};
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::AnyLanguageCode);
    // AnyLanguage is the answer for an unknown code, C the one for the neutral locale; neither
    // names a language worth showing.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    return QStringLiteral("%1 (%2)").arg(QLocale::languageToString(language), code);
}

QString OneTrackNote(TOneSoundTrack why) {
    switch (why) {
        case TOneSoundTrack::Container:
            return QStringLiteral(
                "This format holds one sound track: only the first one ticked is kept.");
        case TOneSoundTrack::Decoder:
            return QStringLiteral(
                "The DirectShow decoding mode reads one sound track: only the first one ticked "
                "is kept.");
        case TOneSoundTrack::No:
            break;
    }
    // Empty for No; the constructor hides the label in that case.
    return {};
}

// The sound tracks the start choice keeps, in its order, each once; the chosen one when that
// leaves none.
std::vector<int> StartKept(const TStreamChoice& start, int count) {
    // Drops positions outside the file and repeats. With 3 tracks, ticked 2, 5, 2, 0 becomes 2, 0.
    std::vector<int> kept;
    if (count <= 0)
        return kept;
    if (start.Sound == TSoundTracks::All) {
        for (int i = 0; i < count; ++i)
            kept.push_back(i);
    } else if (start.Sound == TSoundTracks::Ticked) {
        for (const int i : start.Ticked)
            if (i >= 0 && i < count && std::find(kept.begin(), kept.end(), i) == kept.end())
                kept.push_back(i);
    }
    // Reached for a single chosen track and for a ticked list with no usable entry. The count is
    // above zero here, so the clamp has valid bounds, and an Audio of -1 becomes track 0.
    if (kept.empty())
        kept.push_back(std::clamp(start.Audio, 0, count - 1));
    return kept;
}

// Every row and column in sight without scrolling, as far as a screen takes them.
void FitToRows(QTreeWidget& tree) {
    QHeaderView& header = *tree.header();
    // A stretched last column would make the header's length follow the widget's width instead of
    // the contents, and the minimum width below is taken from that length.
    header.setStretchLastSection(false);
    header.setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int c = 0; c < tree.columnCount(); ++c)
        tree.resizeColumnToContents(c);
    const int frame = 2 * tree.frameWidth();
    // Room for at least one row, so an empty list keeps its shape, and for ten at most: 14 tracks
    // are shown ten at a time.
    const int rows = std::clamp(tree.topLevelItemCount(), 1, 10);
    // The row hint is -1 for an empty tree; the font height then stands in.
    const int rowHeight = std::max(tree.sizeHintForRow(0), tree.fontMetrics().height());
    tree.setMinimumHeight(header.sizeHint().height() + rows * rowHeight + frame);
    tree.setMinimumWidth(std::min(header.length() + frame, 1000));
}

}  // namespace

QStringList VideoStreamLines(const TVideoInfoReader& reader) {
    QStringList lines;
    for (int i = 0; i < StreamCount(reader.videoCount); ++i) {
        const CodecVideoEntry& v = reader.videoStreams[i];
        // The codec is appended outside the format, since %s would need a terminating zero that
        // the field may lack. A line reads "Video Stream 1 : 1920 x 1080 (16 : 9), 25.000 fps,
        // Video Codec: h264".
        lines.append(
            QString::asprintf("Video Stream %d : %d x %d (%d : %d), %.3f fps, Video Codec: ", i + 1,
                              v.width, v.height, v.aspect_num, v.aspect_den, v.frame_rate) +
            TextOf(v.codec));
    }
    return lines;
}

QStringList AudioStreamLines(const TVideoInfoReader& reader) {
    QStringList lines;
    // One line per stream in file order, so a line's index in the audio box is also the stream's
    // position.
    for (int i = 0; i < StreamCount(reader.audioCount); ++i) {
        const CodecAudioEntry& a = reader.audioStreams[i];
        lines.append(QString::asprintf("Audio Stream %d : %d Hz, %d channels, Audio Codec: ", i + 1,
                                       a.sample_rate, a.channels) +
                     TextOf(a.codec));
    }
    return lines;
}

std::vector<QStringList> TrackRows(const TVideoInfoReader& reader) {
    std::vector<QStringList> rows;
    // Picture rows come first, then sound rows; the constructor relies on this to tell them apart
    // by row number. Each row has six cells, and ShowKept fills the seventh column, "Kept as".
    for (int i = 0; i < StreamCount(reader.videoCount); ++i) {
        const CodecVideoEntry& v = reader.videoStreams[i];
        rows.push_back({QStringLiteral("Video %1").arg(i + 1), TextOf(v.codec),
                        QString::asprintf("%d x %d, %.3f fps", v.width, v.height, v.frame_rate),
                        QString(), QString(), QString()});
    }
    for (int i = 0; i < StreamCount(reader.audioCount); ++i) {
        const CodecAudioEntry& a = reader.audioStreams[i];
        const CodecAudioTags& tags = reader.audioTags[i];
        rows.push_back({QStringLiteral("Audio %1").arg(i + 1), TextOf(a.codec),
                        QStringLiteral("%1 Hz").arg(a.sample_rate), ChannelsText(a.channels),
                        LanguageText(TextOf(tags.language)), TextOf(tags.title)});
    }
    return rows;
}

// The reader is used only while the dialog is being built. The order matters: the rows must exist
// before the start choice is checked against their count, and the first ShowKept must come before
// the signals are connected.
TSelectStreamForm::TSelectStreamForm(QWidget* owner, const TVideoInfoReader& reader,
                                     TStreamChoice start, TOneSoundTrack oneTrack)
    : TBaseForm(owner),
      lblFileName(new TElidedLabel),
      cbVideoStream(new QComboBox),
      cbAudioStream(new QComboBox),
      twTracks(new QTreeWidget),
      lblOneSoundTrack(new QLabel(OneTrackNote(oneTrack))) {
    setObjectName(QStringLiteral("SelectStreamForm"));
    setWindowTitle(QStringLiteral("Select a video & audio stream "));

    lblFileName->SetFullText(reader.Path());
    cbVideoStream->addItems(VideoStreamLines(reader));
    cbAudioStream->addItems(AudioStreamLines(reader));
    for (QComboBox* box : {cbVideoStream, cbAudioStream})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A start position past the last stream falls back to the last one; without any picture stream
    // the box has no current entry.
    cbVideoStream->setCurrentIndex(
        cbVideoStream->count() > 0 ? std::clamp(start.Video, 0, cbVideoStream->count() - 1) : -1);

    twTracks->setObjectName(QStringLiteral("twTracks"));
    twTracks->setAccessibleName(QStringLiteral("Tracks"));
    twTracks->setRootIsDecorated(false);
    twTracks->setUniformRowHeights(true);
    twTracks->setSelectionMode(QAbstractItemView::NoSelection);
    twTracks->setColumnCount(static_cast<int>(TTrackColumn::Count));
    // The labels must follow the order of TTrackColumn, whose values are used as column numbers.
    twTracks->setHeaderLabels({QStringLiteral("Track"), QStringLiteral("Codec"),
                               QStringLiteral("Format"), QStringLiteral("Channels"),
                               QStringLiteral("Language"), QStringLiteral("Title"),
                               QStringLiteral("Kept as")});
    const int videoRows = StreamCount(reader.videoCount);
    int row = 0;
    for (const QStringList& cells : TrackRows(reader)) {
        auto* item = new QTreeWidgetItem(twTracks, cells);
        // With 1 picture and 2 sound streams, row 0 is plain and rows 1 and 2 become soundRows_ 0
        // and 1, the positions that kept_ holds.
        if (row++ >= videoRows) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setToolTip(static_cast<int>(TTrackColumn::Track),
                             QStringLiteral("Keep this sound track in the output"));
            soundRows_.push_back(item);
        } else {
            // A picture row gets no check state, so it shows no box; its stream is picked in the
            // video box.
            item->setFlags(Qt::ItemIsEnabled);
        }
    }
    // From here kept_ holds at least one track whenever the file has sound, and the handlers below
    // preserve that.
    kept_ = StartKept(start, static_cast<int>(soundRows_.size()));
    ShowKept();
    connect(twTracks, &QTreeWidget::itemChanged, this, &TSelectStreamForm::TrackTicked);
    connect(cbAudioStream, &QComboBox::currentIndexChanged, this,
            &TSelectStreamForm::AudioStreamPicked);

    lblOneSoundTrack->setObjectName(QStringLiteral("lblOneSoundTrack"));
    lblOneSoundTrack->setWordWrap(true);
    lblOneSoundTrack->setVisible(oneTrack != TOneSoundTrack::No);

    QFormLayout* form = MakeFormLayout();
    auto* fileCaption = new QLabel(QStringLiteral("Media File:"));
    fileCaption->setObjectName(QStringLiteral("lblMediaFile"));
    lblFileName->setObjectName(QStringLiteral("lblFileName"));
    form->addRow(fileCaption, lblFileName);
    AddFormRow(form, "lblVideoStreams", "Video Streams:", cbVideoStream, "cbVideoStream");
    AddFormRow(form, "lblAudioStreams", "Audio Streams:", cbAudioStream, "cbAudioStream");

    auto* tracksCaption = new QLabel(QStringLiteral("&Tracks (tick the sound tracks to keep):"));
    tracksCaption->setObjectName(QStringLiteral("lblTracks"));
    tracksCaption->setBuddy(twTracks);

    auto* buttons = new QDialogButtonBox;
    AddDialogButton(buttons, "btnOK", "&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    // Accepting only closes the dialog; the choice is read from the controls and kept_ afterwards.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kWindowMargin, kWindowMargin, kWindowMargin, kWindowMargin);
    layout->setSpacing(kWindowMargin);
    layout->addLayout(form);
    layout->addWidget(tracksCaption);
    layout->addWidget(twTracks, 1);
    layout->addWidget(lblOneSoundTrack);
    layout->addWidget(buttons);
    // Measured in the skin's fonts.
    ensurePolished();
    twTracks->ensurePolished();
    FitToRows(*twTracks);
}

void TSelectStreamForm::ShowKept() {
    // Setting a box or its text emits itemChanged, which would call TrackTicked halfway through
    // the redraw. The view still repaints, as the signals of its model are not blocked.
    const QSignalBlocker treeQuiet(twTracks);
    for (size_t i = 0; i < soundRows_.size(); ++i) {
        const auto at = std::find(kept_.begin(), kept_.end(), static_cast<int>(i));
        const bool kept = at != kept_.end();
        QTreeWidgetItem* item = soundRows_[i];
        item->setCheckState(static_cast<int>(TTrackColumn::Track),
                            kept ? Qt::Checked : Qt::Unchecked);
        // The number is the place in the output, from 1. With kept_ at 2, 0 in a file of three
        // tracks, the rows show "2", nothing and "1".
        item->setText(static_cast<int>(TTrackColumn::Order),
                      kept ? QString::number(at - kept_.begin() + 1) : QString());
    }
    // Blocked as well, or the new index would count as a pick by the user and reorder kept_.
    const QSignalBlocker comboQuiet(cbAudioStream);
    // The audio box always stands on the first track kept, which is what AudioStreamIndex reports.
    cbAudioStream->setCurrentIndex(kept_.empty() ? -1 : kept_.front());
}

void TSelectStreamForm::AudioStreamPicked(int index) {
    if (index < 0)
        return;
    // One track kept: the pick replaces it, as the one choice it is. Several: the pick comes
    // first, the others after it.
    if (kept_.size() <= 1) {
        // With track 0 kept, picking 2 leaves only 2.
        kept_ = {index};
    } else {
        // Removed before it is put in front, so the track does not appear twice. With 0, 2, 1
        // kept, picking 1 gives 1, 0, 2.
        std::erase(kept_, index);
        kept_.insert(kept_.begin(), index);
    }
    ShowKept();
}

void TSelectStreamForm::TrackTicked(QTreeWidgetItem* item, int column) {
    // Changes in other columns are not ticks; the box sits in the Track column.
    if (column != static_cast<int>(TTrackColumn::Track))
        return;
    const auto row = std::find(soundRows_.begin(), soundRows_.end(), item);
    if (row == soundRows_.end())
        return;
    const int track = static_cast<int>(row - soundRows_.begin());
    const bool ticked = item->checkState(column) == Qt::Checked;
    const bool wasKept = std::find(kept_.begin(), kept_.end(), track) != kept_.end();
    // The wasKept test keeps kept_ free of repeats, and a newly ticked track goes to the end of
    // the output order.
    if (ticked && !wasKept)
        kept_.push_back(track);
    // The last track kept stays: an output has its sound.
    else if (!ticked && wasKept && kept_.size() > 1)
        std::erase(kept_, track);
    // Also needed when nothing changed: clearing the last ticked box is refused, and this redraw
    // ticks it again.
    ShowKept();
}

int TSelectStreamForm::VideoStreamIndex() const {
    return cbVideoStream->currentIndex();
}

int TSelectStreamForm::AudioStreamIndex() const {
    return cbAudioStream->currentIndex();
}

TStreamChoice TSelectStreamForm::Choice() const {
    TStreamChoice choice;
    choice.Video = VideoStreamIndex();
    choice.Audio = AudioStreamIndex();
    // A single track is told by Audio alone; Sound keeps its default Chosen and Ticked stays
    // empty. A file without sound comes this way too, with Audio at -1.
    if (kept_.size() <= 1)
        return choice;
    // The order counts, not just the number. Of three tracks, 0, 1, 2 gives All, while 1, 0, 2 and
    // 0, 2 both give Ticked with the list.
    bool inFileOrder = kept_.size() == soundRows_.size();
    for (size_t i = 0; inFileOrder && i < kept_.size(); ++i)
        inFileOrder = kept_[i] == static_cast<int>(i);
    choice.Sound = inFileOrder ? TSoundTracks::All : TSoundTracks::Ticked;
    if (!inFileOrder)
        choice.Ticked = kept_;
    return choice;
}

TStreamChoice StreamChoiceOf(const TVideoConvertTask& task) {
    // Filled by position, so the values must stay in the order of the TStreamChoice fields.
    return {task.VideoStream, task.AudioStream, task.SoundTracks, task.TickedSoundTracks};
}

namespace {

TOneSoundTrack OneSoundTrackOf(const TVideoConvertTask& task) {
    // With one sound track or none there is nothing to drop, so no note is needed.
    if (task.VideoInfo.audioCount <= 1)
        return TOneSoundTrack::No;
    // The container is asked first: when both limits apply, the note names the format and not the
    // decoding mode.
    if (!HoldsSeveralSoundTracks(task.Profile))
        return TOneSoundTrack::Container;
    if (task.VideoInfo.decoderKind != TDecoderKind::BuiltIn)
        return TOneSoundTrack::Decoder;
    return TOneSoundTrack::No;
}

}  // namespace

void ChooseStreams(QWidget* owner, TVideoConvertTask& task, bool ask) {
    // The task keeps the choice: every decoder made for it later reads these streams.
    if (!ask) {
        task.VideoStream = 0;
        task.AudioStream = 0;
        return;
    }
    // The dialog starts from what the task holds now, so confirming it unchanged keeps the streams
    // that are still valid for the file.
    TSelectStreamForm form(owner, task.VideoInfo, StreamChoiceOf(task), OneSoundTrackOf(task));
    ShowModal(form);
    // The result of the modal run is not looked at: closing the window by Escape applies the
    // choice as OK does.
    const TStreamChoice choice = form.Choice();
    // -1 means the file has no picture stream; the task then keeps the position it had.
    if (choice.Video >= 0)
        task.VideoStream = choice.Video;
    // The three sound fields are set together, because the kind and the ticked list have meaning
    // only alongside the first track. Without sound all three stay as they were.
    if (choice.Audio >= 0) {
        task.AudioStream = choice.Audio;
        task.SoundTracks = choice.Sound;
        task.TickedSoundTracks = choice.Ticked;
    }
}

}  // namespace reelcast
