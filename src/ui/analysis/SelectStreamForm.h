#pragma once

#include <QStringList>

#include "ui/base/BaseForm.h"

class QComboBox;

namespace reelcast {

class TElidedLabel;
class TVideoConvertTask;
class TVideoInfoReader;

// "Select a video & audio stream": lists the streams of one file for the user to choose from.
// Closing it any way gives the chosen positions; the first streams are chosen at the start.
class TSelectStreamForm : public TBaseForm {
    Q_OBJECT
  public:
    TSelectStreamForm(QWidget* owner, const TVideoInfoReader& reader);

    // Stream positions from 0; -1 when the file has no stream of that kind.
    int VideoStreamIndex() const;
    int AudioStreamIndex() const;

  private:
    TElidedLabel* lblFileName;
    QComboBox* cbVideoStream;
    QComboBox* cbAudioStream;
};

// Gives the task the streams the user picks in the dialog when ask, else the first ones.
void ChooseStreams(QWidget* owner, TVideoConvertTask& task, bool ask);

// One line per stream, numbered from 1, as the dialog lists them.
QStringList VideoStreamLines(const TVideoInfoReader& reader);
QStringList AudioStreamLines(const TVideoInfoReader& reader);

}  // namespace reelcast
