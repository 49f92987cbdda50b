#pragma once

#include <QStringList>
#include <vector>

#include "engine/SoundTrackChoice.h"
#include "ui/base/BaseForm.h"

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace reelcast {

class TElidedLabel;
class TVideoConvertTask;
class TVideoInfoReader;

// The streams a task reads and the sound tracks it keeps, as the stream dialog shows them.
struct TStreamChoice {
    int Video = 0;  // positions from 0; -1 when the file has no stream of that kind
    int Audio = 0;  // the first sound track kept
    TSoundTracks Sound = TSoundTracks::Chosen;
    std::vector<int> Ticked;  // the sound tracks kept, in the order the output holds them
};

// Why an output keeps only the first of the sound tracks ticked.
enum class TOneSoundTrack : std::uint8_t {
    No = 0,
    Container,  // the profile's files hold one
    Decoder,    // the graph decoder reads one
};

// "Select a video & audio stream": lists the tracks of one file for the user to choose from:
// every picture and sound track with its codec, channels, language and title, with a "keep" box
// on each sound track. Closing it any way gives the choice.
class TSelectStreamForm : public TBaseForm {
    Q_OBJECT
  public:
    TSelectStreamForm(QWidget* owner, const TVideoInfoReader& reader, TStreamChoice start = {},
                      TOneSoundTrack oneTrack = TOneSoundTrack::No);

    // Stream positions from 0; -1 when the file has no stream of that kind.
    int VideoStreamIndex() const;
    int AudioStreamIndex() const;
    // The choice as the dialog stands: one sound track ticked is the chosen one, all of them in
    // the file's order are all, any other set the ticked ones in the order they were ticked.
    TStreamChoice Choice() const;

  private:
    void AudioStreamPicked(int index);
    void TrackTicked(QTreeWidgetItem* item, int column);
    // The boxes, their order column and the audio stream box as kept_ says.
    void ShowKept();

    TElidedLabel* lblFileName;
    QComboBox* cbVideoStream;
    QComboBox* cbAudioStream;
    QTreeWidget* twTracks;
    QLabel* lblOneSoundTrack;
    std::vector<QTreeWidgetItem*> soundRows_;  // one for each sound track, in the file's order
    std::vector<int> kept_;                    // ticked sound tracks, in the order ticked
    bool showing_ = false;                     // the boxes are being set, not ticked
};

// The choice a task holds, to start the dialog with.
TStreamChoice StreamChoiceOf(const TVideoConvertTask& task);

// Gives the task the streams the user picks in the dialog when ask, else the first ones.
void ChooseStreams(QWidget* owner, TVideoConvertTask& task, bool ask);

// One line per stream, numbered from 1, as the dialog lists them.
QStringList VideoStreamLines(const TVideoInfoReader& reader);
QStringList AudioStreamLines(const TVideoInfoReader& reader);

// What the dialog's track list says of each track: the cells of its row, from the "Track"
// column to the "Title" one.
std::vector<QStringList> TrackRows(const TVideoInfoReader& reader);

}  // namespace reelcast
