#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "quillon/quillon.h"

namespace reelcast {

// Sound that seems to start this little before where it is wanted follows on from the sound
// before it: its time was rounded to the millisecond, and cutting it would lose sound.
constexpr double kSoundTimeRounding = 2e-3;

// One decoder run over pieces that follow each other on the source's time line, each piece going
// to its own output. Pictures and sound go to the piece they belong to, cut at the boundary the
// way a decoder started there would cut them. What one stream brings past a boundary is held
// until the other stream has reached it too, so each output gets all of its own part of both.
// A stream that lags far behind (or has ended) holds the other up to a limit of memory; past it
// the next piece begins and what the lagging stream still brings for the closed one is dropped.
//
// Threads: all calls on one thread at a time (the encoding one while a run decodes).
class TPieceRun {
  public:
    using PictureSink = std::function<bool(double start, double end, Picture* picture)>;
    using SoundSink = std::function<bool(double start, double end, uint8_t* data, int length)>;
    using TrackSink =
        std::function<bool(int track, double start, double end, uint8_t* data, int length)>;
    // The current piece is complete: close its output and open the next one, whose pictures and
    // sound start at boundary. False when that fails; the run stops delivering.
    using SwitchHandler = std::function<bool(double boundary)>;

    // Some seconds of 1080p pictures; sound alone is held for many minutes.
    static constexpr int64_t kHeldBytes = int64_t{256} << 20;

    TPieceRun(PictureSink pictures, SoundSink sound, SwitchHandler next,
              int64_t heldLimit = kHeldBytes, TrackSink tracks = {});
    ~TPieceRun();
    TPieceRun(const TPieceRun&) = delete;
    TPieceRun& operator=(const TPieceRun&) = delete;

    // How the pieces of a run are written.
    enum class TOutputs : uint8_t {
        Separate,  // each piece into a file of its own
        Joined,    // one after another into the same file: nothing is held or cut
    };

    // A new run whose pieces end at boundaries (source seconds, rising; the last piece's end is
    // not among them). Sound is 16-bit with the given rate and channels.
    void Start(std::vector<double> boundaries, TOutputs outputs, bool video, bool audio,
               int sampleRate, int channels);
    // The further sound tracks of the run (numbered from 1), their rates and channels: each is cut
    // at the boundaries as the first one is, and never holds a switch up.
    void SetFurtherTracks(std::vector<std::pair<int, int>> rateAndChannels);
    // Whether a run with boundaries is on; without one, callers go straight to their sinks.
    bool Active() const { return !boundaries_.empty(); }
    // A boundary found while the run goes on (a split by size), past what either stream has
    // brought: the stream behind goes on into the current piece up to it. Refused while another
    // is still to be reached, or where the current piece would be empty.
    [[nodiscard]] bool AddBoundary(double boundary);
    bool Waiting() const { return nextBoundary_ < boundaries_.size(); }
    // The decoder's pictures and sound, in the order each stream delivers them.
    [[nodiscard]] bool Picture(double start, double end, ::Picture* picture);
    [[nodiscard]] bool Sound(double start, double end, uint8_t* data, int length);
    [[nodiscard]] bool TrackSound(int track, double start, double end, uint8_t* data, int length);
    // Decoding ended: what is held goes on into the pieces it belongs to.
    [[nodiscard]] bool Finish();
    // Forgets the run and what it holds (a stop).
    void Clear();

  private:
    struct THeld;
    struct TPictureFree {
        void operator()(::Picture* p) const { quillon_free_picture(p); }
    };
    [[nodiscard]] bool SwitchWhenReady();
    [[nodiscard]] bool Switch();
    void Hold(double start, double end, const ::Picture* picture, const uint8_t* data, int length,
              int track = 0);
    void KeepShowing(double start, double end, const ::Picture* picture);
    bool CarryShowing(double boundary, const std::vector<THeld>& held);

    PictureSink pictures_;
    SoundSink sound_;
    TrackSink tracks_;
    std::vector<std::pair<int, int>> furtherTracks_;  // rate and channels of tracks 1 and on
    SwitchHandler next_;
    std::vector<double> boundaries_;
    TOutputs outputs_ = TOutputs::Separate;
    size_t nextBoundary_ = 0;
    double pieceStart_ = -1;  // where the current piece starts; -1 for the first one
    bool video_ = false, audio_ = false;
    bool videoPast_ = false, audioPast_ = false;  // reached the next boundary
    int sampleRate_ = 0, frameBytes_ = 2;
    std::vector<THeld> held_;
    int64_t heldBytes_ = 0;
    int64_t heldLimit_;
    // The latest picture that may still show at the next boundary, and how long a picture of the
    // run lasts (the shortest step between two, 0 before there are two).
    std::unique_ptr<::Picture, TPictureFree> showing_;
    double showingStart_ = -1, showingEnd_ = -1;
    double lastPictureStart_ = -1, step_ = 0;
    bool ended_ = false;  // decoding has ended: no picture follows what is held
};

}  // namespace reelcast
