#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "backends/EncoderObject.h"
#include "backends/Failure.h"
#include "backends/SourceStreamInfo.h"
#include "backends/SubtitleTrack.h"
#include "core/OutputFile.h"
#include "engine/ConversionResult.h"
#include "engine/EncodedNotices.h"
#include "engine/OutputCheck.h"
#include "engine/OutputVerification.h"

namespace reelcast {

class TConvertTaskBase;

// Where a conversion's pictures and sound become files: the encoder, the file it writes, the
// hand-off from one piece's file to the next (the encoder going on into it, or the piece
// completed on a thread of its own while the next one is encoded) and the closing of files.
// Every file is written under a temporary name and takes its final name only when complete and
// the run wants it kept. A kept file is then read back and checked against what it was given
// (OutputVerification.h), unless told not to; a file found wrong stays, and fails the run.
//
// Pictures and sound arrive on the output's time line: source times shifted by the offsets of
// the piece being written (ContinueAt, StartPieceAt).
//
// Threads: called from the main thread, the decoder's and the encoding thread, one at a time
// under Lock(); the file completed in the background runs on a thread of its own, which takes no
// lock of the stage's.
class TOutputStage {
  public:
    using FailHandler = std::function<void(TConvertResult, TFailure)>;
    // A file has its final name, and what its check found.
    using WrittenHandler =
        std::function<void(const QString& path, const TOutputVerification& verification)>;
    // Whether the run has failed, and whether it has been asked to stop: what is written is
    // kept only when neither.
    using Query = std::function<bool()>;

    TOutputStage(FailHandler fail, WrittenHandler written, Query failed, Query stopped,
                 TEncodedNotices& notices);
    // Waits for a file still being completed; an open one is removed.
    ~TOutputStage();
    TOutputStage(const TOutputStage&) = delete;
    TOutputStage& operator=(const TOutputStage&) = delete;

    std::recursive_mutex& Lock() { return lock_; }

    // Whether the files whose writing ends from now on are read back and checked.
    void SetVerify(bool verify) {
        std::lock_guard lock(lock_);
        verify_ = verify;
    }

    // A file is open.
    bool IsOpen() const { return encoder_ != nullptr; }
    // The picture and sound of the source being decoded now.
    void SetSource(const SourceStreamInfo& source) { source_ = source; }
    // The chapters of the source being decoded now, on its own time line.
    void SetChapters(std::vector<TChapter> chapters) { chapters_ = std::move(chapters); }
    // The current file's part of the source, from where its piece or item began to portionEnd
    // (source seconds), gets the source's chapters of that stretch. False when the file could not
    // take one.
    [[nodiscard]] bool WriteChapters(double portionEnd);
    // The subtitle tracks of the source being decoded now (the output's, in order) and where its
    // part ends (source seconds, -1 its end). Each event goes into the file as the pictures or
    // the sound reach its start, cut to the file's part; the rest when the part ends.
    void SetSubtitles(std::vector<std::shared_ptr<const TSubtitleTrack>> tracks, double end);
    // Opens a fresh file for task's profile under the first free name of wanted, wanted_1 ...,
    // its encoder made for source. False, with the failure told, when it cannot.
    [[nodiscard]] bool Open(const TConvertTaskBase& task, const TOutputSettings& settings,
                            const QString& wanted, const SourceStreamInfo& source);
    // The open file goes on with pictures and sound of another source.
    [[nodiscard]] bool Configure(const SourceStreamInfo& source, const TEdges& crop,
                                 TZoomMode zoom);
    // The piece being written is seconds long: a picture that would fall on a frame at or past
    // it goes to the next piece.
    void LimitLength(double seconds);

    // Into the open file, on its time line. False, with the failure told, when it failed.
    [[nodiscard]] bool WritePicture(double start, double end, Picture* picture);
    [[nodiscard]] bool WriteSound(double start, double end, uint8_t* data, int length);
    // Sound of the source's further track (from 1), on the first track's time line.
    [[nodiscard]] bool WriteTrackSound(int track, double start, double end, uint8_t* data,
                                       int length);
    // What the encoders had to change from what was asked, each once, in the order they said it.
    QStringList Notes() const;
    // Bytes written to the open file so far; 0 without one.
    int64_t OutputSize();
    // Seconds of its time line the open file holds so far.
    double WrittenSeconds() const;
    // Seconds still to reach the open file if it ended where decoding has got: what the stream
    // behind has to bring up to there (behind), and the pictures the codec holds back (held).
    void StillToCome(double& behind, double& held);
    // Where the source's pictures and sound have got to (source seconds, the later of the two).
    double DecodedEnd() const { return std::max(lastVideoEnd_, lastAudioEnd_); }
    double LastVideoEnd() const { return lastVideoEnd_; }
    double LastAudioEnd() const { return lastAudioEnd_; }
    // Pictures passed by undecoded up to seconds count as decoded.
    void NotePassedPictures(double seconds);

    // The next piece, its pictures and sound starting at boundary (source seconds), going into
    // a file of its own: the encoder goes on into it where its codecs allow (Continued), else
    // NotPossible changes nothing; a failure is told.
    TContinuation ContinueInto(const QString& wanted);
    // Hands the open file to a thread of its own that completes it, so the next piece is encoded
    // meanwhile. False when the run has failed.
    [[nodiscard]] bool EndPiece();
    // The output's time line for a piece from boundary on, starting the file at 0.
    void StartPieceAt(double boundary) {
        videoOffset_ = audioOffset_ = -boundary;
        portionStart_ = boundary;
        RewindSubtitles();
    }
    // The output's time line for a source from pieceStart on, right after what the open file
    // holds (at 0 for a file not open yet).
    void ContinueAt(double pieceStart);
    // A decoder run has ended: where the open file has got to.
    void NoteRunEnd();
    // Ends a merge item on the output's time line: black or silence where it had none, so the
    // next item's pictures and sound start together. False, with the failure told, when that
    // fails.
    [[nodiscard]] bool EndItem();
    // Completes the open file (and the one still held) and gives them their final names, or
    // removes them when the run is not to be kept.
    void Close();
    // Returns once the file being completed in the background has its final name or is gone.
    void WaitForClosing();

  private:
    void RewindSubtitles();
    // Writes the events that start before upTo (source seconds); to ends the part when >= 0.
    void WriteSubtitles(double upTo, double to = -1);
    TFailure FailureOf(TEncoderObject* encoder, const TOutputFile* output) const;
    TFailure EncoderFailure() const { return FailureOf(encoder_.get(), output_.get()); }
    // Gives output its final name when keep, or removes it.
    void Finish(std::unique_ptr<TOutputFile> output, bool keep);
    void CompleteClosing();
    void StartClosing();
    void CommitHeld();
    [[nodiscard]] bool HeldFailed();
    // The file being written is complete: one that was given nothing fails the run. False then.
    [[nodiscard]] bool CheckContent();

    bool Keep() const { return !failed_() && !stopped_(); }
    // output_ is given nothing more: what it was given is what its check expects.
    void Seal();
    // A file that goes unkept is checked against nothing.
    void Forget(const TOutputFile* output);
    // The check of a file that has its final name, when it is to be checked.
    TOutputVerification Verify(const TOutputFile& output);

    // What is written into output_ so far.
    TPlannedContent planned_;
    bool verify_ = true;
    // What each sealed file is checked against, when it is checked; taken by Finish, which the
    // closing thread calls too.
    std::mutex sealedLock_;
    std::map<const TOutputFile*, TPlannedContent> sealed_;

    FailHandler fail_;
    WrittenHandler written_;
    Query failed_, stopped_;
    TEncodedNotices& notices_;
    mutable std::recursive_mutex lock_;
    SourceStreamInfo source_;
    QStringList notes_;
    std::unique_ptr<TEncoderObject> encoder_;
    std::unique_ptr<TOutputFile> output_;  // the file the encoder writes
    // The piece before output_, kept: the encoder writes the last of its sound with output_'s
    // first.
    std::unique_ptr<TOutputFile> held_;
    TOutputContent content_;  // what output_ was given
    std::vector<TChapter> chapters_;
    std::vector<std::shared_ptr<const TSubtitleTrack>> subtitles_;
    std::vector<size_t> nextSubtitle_;       // of each track, the first event not yet written
    double subtitlesEnd_ = -1;               // source seconds where the run's part ends; -1 its end
    double pieceEnd_ = -1;                   // of the piece being written, when its length is set
    double portionStart_ = 0;                // source seconds where the file's current part began
    std::vector<TSoundTrack> openedTracks_;  // the further tracks the open file was made for
    double videoOffset_ = 0, audioOffset_ = 0;
    double lastVideoEnd_ = 0, lastAudioEnd_ = 0;  // source seconds
    // Where the open file ends so far: the offsets plus the last ends.
    double videoOutputEnd_ = 0, audioOutputEnd_ = 0;
    std::thread closing_;  // completes the previous piece's file
    // What closing_ completes, handed over before it starts; decided at the hand-over: whether
    // it is kept.
    std::unique_ptr<TEncoderObject> closingEncoder_;
    std::unique_ptr<TOutputFile> closingOutput_;
    std::unique_ptr<TOutputFile> closingHeld_;  // kept when closingEncoder_ completes it
    bool closingKeep_ = false;
};

}  // namespace reelcast
