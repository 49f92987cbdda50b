/*
 * Feeds pictures, sound, chapters and subtitles into an output file, and works out the geometry,
 * colour and field order the codec library is told. Entry points such as EncodeVideo take lock_
 * and pass on to Do methods, which TFFMPEGEncoderObject carries out through the operations table
 * of a CodecEncoder. Open sets that encoder up, then come BeginEncode, the data and EndEncode;
 * ConfigureSource and ContinueInto change the source or the file in between. videoEnd_ and
 * audioEnd_ hold how far each stream reaches, which is where padding starts.
 */
#include "backends/EncoderObject.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

#include "backends/SubtitleTrack.h"
#include "profiles/ProfileRules.h"

namespace reelcast {

// ComputeGeometry comes last, after the setters have supplied sizes, crop, mode and aspects. Open
// leaves outputAspect at its default, while DoConfigureSource passes the aspect the output already
// has, so that a later source is fitted to it.
TFrameGeometry GeometryFor(const SourceStreamInfo& source, int32_t outputWidth,
                           int32_t outputHeight, const TEdges& crop, TZoomMode zoom,
                           TRatio outputAspect) {
    TFrameGeometry g;
    g.SetSourceSize(source.Width, source.Height);
    g.SetOutputSize(outputWidth, outputHeight);
    g.SetCrop(crop);
    g.SetMode(zoom);
    g.SetSourceAspect(source.Look.Aspect);
    g.SetOutputAspect(outputAspect);
    g.ComputeGeometry();
    return g;
}

PictureLook CodecLookOf(const TPictureLook& look) {
    // Zeroed first, so an unknown aspect reaches the codec as 0:0.
    PictureLook c{};
    if (look.Aspect.Known()) {
        c.aspect_num = look.Aspect.Num;
        c.aspect_den = look.Aspect.Den;
    }
    c.range = static_cast<uint8_t>(look.Range);
    c.matrix = look.Matrix;
    c.primaries = look.Primaries;
    c.transfer = look.Transfer;
    return c;
}

// Answers the field order the codec is told to deinterlace by, or FieldOrderProgressive for none.
// Auto goes only by an order the source states; a choice other than Off and Auto deinterlaces in
// any case, and takes top first where none is stated.
uint8_t FieldOrderToWeave(TDeinterlace choice, const SourceStreamInfo& source) {
    // A quarter turn makes rows of the fields' columns: nothing can weave them.
    if (choice == TDeinterlace::Off || source.Look.Turns % 2 == 1)
        return FieldOrderProgressive;
    uint8_t order = source.FieldOrder;
    if (order != FieldOrderTopFirst && order != FieldOrderBottomFirst) {
        if (choice == TDeinterlace::Auto)
            return FieldOrderProgressive;
        order = FieldOrderTopFirst;  // the usual order, where the source says none
    }
    // Upside down, the rows of the top field are the bottom ones.
    if (source.Look.Turns == 2 && source.Height % 2 == 0)
        order = order == FieldOrderTopFirst ? FieldOrderBottomFirst : FieldOrderTopFirst;
    // In 1080 rows, row 0 turned upside down lands on row 1079, an odd one, so the fields change
    // places. In 575 rows it lands on row 574, still even, and the order stands.
    return order;
}

bool TEncoderObject::BeginEncode() {
    // Pictures and sound may come on two threads at once; the lock lets one of them into the
    // encoder at a time. Do methods run with it held, which is why padding calls DoVideo and
    // DoAudio directly.
    std::lock_guard lock(lock_);
    return DoBegin();
}

bool TEncoderObject::EndEncode() {
    std::lock_guard lock(lock_);
    return DoEnd();
}

// A stream the output does not hold (an audio-only profile, say) is passed by, not refused.
bool TEncoderObject::EncodeVideo(Picture* picture, double start, double stop) {
    std::lock_guard lock(lock_);
    // Kept even when the output holds no video or the encoding fails, and an earlier stop never
    // moves it back.
    videoEnd_ = std::max(videoEnd_, stop);
    return !videoOn_ || DoVideo(picture, start, stop);
}

bool TEncoderObject::EncodeAudio(uint8_t* data, int length, double start, double stop) {
    std::lock_guard lock(lock_);
    audioEnd_ = std::max(audioEnd_, stop);
    return !audioOn_ || DoAudio(data, length, start, stop);
}

bool TEncoderObject::EncodeTrackAudio(int track, uint8_t* data, int length, double start, double) {
    // The stop time goes unused: audioEnd_ follows the first track only.
    std::lock_guard lock(lock_);
    return !audioOn_ || DoTrackAudio(track, data, length, start);
}

bool TEncoderObject::AddChapters(const std::vector<TChapter>& chapters) {
    std::lock_guard lock(lock_);
    // DoChapter stands before ok in the loop, so each chapter is tried even after one has failed,
    // and a single failure makes the answer false.
    bool ok = true;
    for (const TChapter& c : chapters)
        ok = DoChapter(c) && ok;
    return ok;
}

bool TEncoderObject::WriteSubtitle(int track, double start, double end, const QByteArray& data) {
    std::lock_guard lock(lock_);
    return DoSubtitle(track, start, end, data);
}

TFailure TEncoderObject::LastFailure() {
    std::lock_guard lock(lock_);
    // Returned by value: the copy is made while the lock is still held.
    return failure_;
}

void TEncoderObject::NoteWriteError(int error) {
    KeepFailure(OutputFailure(error, outputPath_));
}

void TEncoderObject::KeepFailure(const TFailure& failure) {
    // An unset failure must not wipe out a reason kept earlier; a set one replaces it.
    if (failure.IsSet())
        failure_ = failure;
}

void TEncoderObject::NoteSource(const SourceStreamInfo& source) {
    // Each half changes only when the source has that stream. After a source with sound only,
    // PadPictures still knows the picture layout the encoder was last set to take.
    if (source.HasVideo())
        pictureSource_ = source;
    if (source.HasAudio())
        soundSource_ = source;
}

bool TEncoderObject::PadPictures(double to) {
    std::lock_guard lock(lock_);
    const SourceStreamInfo& s = pictureSource_;
    // Nothing to fill counts as success: no video in the output, no known picture size or rate, or
    // pictures that already reach far enough. The negated comparisons also catch a NaN.
    if (!videoOn_ || !s.HasVideo() || !(frameRate_ > 0) || !(to > videoEnd_))
        return true;
    // Black in the layout and size the output takes its pictures in now.
    std::unique_ptr<Picture, void (*)(Picture*)> black(
        quillon_create_picture(s.Width, s.Height, s.PixelFormat), quillon_free_picture);
    if (!black)
        return false;
    const double from = videoEnd_, step = 1.0 / frameRate_;
    // Pictures are added while one starts more than half a step before the end. At 25 a second
    // from 10.0, padding to 10.11 adds three (10.00, 10.04, 10.08), and to 10.09 only two. Each
    // start is computed from k, so rounding errors do not add up.
    for (int64_t k = 0; from + k * step < to - step / 2; ++k) {
        const double start = from + k * step;
        if (!DoVideo(black.get(), start, start + step))
            return false;
    }
    // Set to the time asked for, not to the last picture's stop, and only once every picture went
    // in.
    videoEnd_ = to;
    return true;
}

bool TEncoderObject::PadSound(double to) {
    std::lock_guard lock(lock_);
    const SourceStreamInfo& s = soundSource_;
    if (!audioOn_ || !s.HasAudio() || !(to > audioEnd_))
        return true;
    constexpr int64_t kBlock = 4096;  // samples
    // Two bytes for each 16-bit sample of each channel.
    const int frameBytes = 2 * s.Channels;
    // Half a second at 48000 Hz is 24000 samples: five blocks of 4096 and one of 3520. A gap of
    // less than half a sample rounds to 0, and the loop does not run.
    int64_t samples = std::llround((to - audioEnd_) * s.SampleRate);
    // Holds one block, the largest that is sent. The vector starts zeroed, which is silence in
    // 16-bit PCM, and is sent again for each block.
    std::vector<uint8_t> silence(static_cast<size_t>(std::min(samples, kBlock) * frameBytes));
    double start = audioEnd_;
    while (samples > 0) {
        const int64_t n = std::min(samples, kBlock);
        const double stop = start + static_cast<double>(n) / s.SampleRate;
        if (!DoAudio(silence.data(), static_cast<int>(n * frameBytes), start, stop))
            return false;
        start = stop;
        samples -= n;
    }
    audioEnd_ = to;
    return true;
}

// True means that the profile may be used; otherwise its reason becomes the failure that
// LastFailure tells.
bool TEncoderObject::RefuseUnusable(const TProfile& profile) {
    const TResult usable = ProfileUsable(profile);
    if (!usable)
        failure_ = usable.Failure();
    return usable.Succeeded();
}

int64_t TEncoderObject::GetOutputSize() {
    std::lock_guard lock(lock_);
    return DoOutputSize();
}

int TEncoderObject::HeldPictures() {
    std::lock_guard lock(lock_);
    return DoHeldPictures();
}

TContinuation TEncoderObject::ContinueInto(const QString& outputPath) {
    std::lock_guard lock(lock_);
    const TContinuation c = DoContinueInto(outputPath);
    // A new file counts its times from zero. In the other cases the ends stay as they were, which
    // matters after NotPossible, where the encoder is kept.
    if (c == TContinuation::Continued)
        videoEnd_ = audioEnd_ = 0;
    return c;
}

TPreviousOutput TEncoderObject::PreviousOutput() {
    std::lock_guard lock(lock_);
    return DoPreviousOutput();
}

bool TEncoderObject::SetOutputEnd(double seconds) {
    std::lock_guard lock(lock_);
    return DoSetOutputEnd(seconds);
}

bool TEncoderObject::ConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                     TZoomMode zoom) {
    std::lock_guard lock(lock_);
    return DoConfigureSource(source, crop, zoom);
}

int DecoderThreadsBeside(const TProfile& profile) {
    // VP8's encoder threads wait for each other's rows by spinning: a decoder thread that takes
    // one of their cores leaves the other spinning. Its sources decode on one thread beside it.
    if (profile.ProfileType == TProfileType::AVCodec && !ProfileFlag(profile, "vn") &&
        ProfileText(profile, "vcodec") == u"libvpx")
        return 1;
    // The codec name has to match exactly, so a profile with libvpx-vp9 comes here too.
    return 0;
}

std::unique_ptr<TEncoderObject> CreateEncoderObject(TProfileType profileType) {
    switch (profileType) {
        case TProfileType::AVCodec:
            return std::make_unique<TFFMPEGEncoderObject>();
        case TProfileType::WMV:
            return std::make_unique<TWMVEncoderObject>();
        case TProfileType::Real:
            return std::make_unique<TRealEncoderObject>();
    }
    // A type without a case above gives null, which the caller has to test for.
    return nullptr;
}

// ---- libquillon ----

namespace {

// Keys the encoder object reads itself; every other one is handed to the codec.
bool OwnKey(const QString& key) {
    // Compared exactly, with regard to case. "vn" and "an" are not in the list, so although Open
    // reads them as flags, items of these names that have a value still go to the codec as
    // options.
    static const char* const kOwn[] = {"s",  "aspect", "bufsize", "b",      "ab",         "r", "ar",
                                       "ac", "f",      "vcodec",  "acodec", "ratecontrol"};
    for (const char* own : kOwn)
        if (key == QLatin1String(own))
            return true;
    return false;
}

}  // namespace

TFFMPEGEncoderObject::~TFFMPEGEncoderObject() {
    Free();
}

void TFFMPEGEncoderObject::NoteFailure() {
    // The error is asked of the encoder itself, so this has to run before Free.
    if (encoder_)
        NoteWriteError(encoder_->ops->LastError(encoder_));
}

namespace {

TPreviousOutput PreviousOf(CodecEncoder* e) {
    switch (e->ops->HoldsPreviousFile(e)) {
        case 0:
            return TPreviousOutput::Complete;
        case 1:
            return TPreviousOutput::Held;
        default:
            return TPreviousOutput::Failed;
    }
}

}  // namespace

void TFFMPEGEncoderObject::Free() {
    // DoEnd comes through here as well, so an encoder that has already ended gets End a second
    // time, its answer unused.
    if (!encoder_)
        return;
    // Here only after a failure or on the way out, where the output is not kept: what the end
    // could not complete, PreviousOf tells.
    static_cast<void>(encoder_->ops->End(encoder_));
    // Read between the end and the freeing, and kept for DoPreviousOutput, which then has no
    // encoder left to ask.
    previous_ = PreviousOf(encoder_);
    quillon_free_encoder(encoder_);
    encoder_ = nullptr;
}

// Sets up a new encoder step by step, with ok carried along so that no further setting is made
// after the first failure. It takes no lock itself, so no other thread may be encoding meanwhile.
// settings.Profile must not be null.
bool TFFMPEGEncoderObject::Open(const TOutputSettings& settings, const QString& outputPath,
                                const SourceStreamInfo& source) {
    // Kept because DoConfigureSource needs the deinterlacing choice again for later sources.
    settings_ = settings;
    outputPath_ = outputPath;
    failure_ = {};
    const TProfile& p = *settings.Profile;
    Free();
    // Set after Free, which writes the old encoder's state into it.
    previous_ = TPreviousOutput::Complete;
    // Nothing of a profile that may not be used reaches the codec library.
    if (!RefuseUnusable(p))
        return false;
    encoder_ = quillon_create_encoder(outputPath.toUtf8().constData());
    if (!encoder_)
        return false;
    int32_t width = 0, height = 0;
    p.GetFrameSize(width, height);
    const TFrameGeometry g = GeometryFor(source, width, height, settings.Crop, settings.Zoom);
    // Streams the source does not have cannot be written.
    videoOn_ = !ProfileFlag(p, "vn") && source.HasVideo();
    // Both flags hold for the whole output: DoConfigureSource only reads them, so a later source
    // cannot add a stream that the first one lacked.
    audioOn_ = !ProfileFlag(p, "an") && source.HasAudio();
    NoteSource(source);
    // The output shows the source's shape and colour: its pixel aspect from the geometry, its
    // colour the source's own.
    outputLook_ = OutputColourFor(source.Look, source.Width, source.Height);
    // Set after the line above, which replaces the whole look. DoConfigureSource fits later
    // sources to this aspect.
    outputLook_.Aspect = g.OutputAspect;
    const PictureLook sourceLook = CodecLookOf(source.Look), outputLook = CodecLookOf(outputLook_);
    CodecEncoder* e = encoder_;
    bool ok = e->ops->SetFormat(e, p.Format.toUtf8().constData()) == 0;
    if (ok && g.KeepAspect)
        ok = e->ops->SetOption(e, "fix_aspect_ratio", "1") == 0;
    if (ok && videoOn_) {
        if (g.Empty())
            ok = false;
        // An "r" of 0 takes the source's rate: with a source at 25 the output runs at 25.
        // PadPictures takes its step from the same number.
        double rate = ProfileNumber(p, "r");
        if (rate == 0)
            rate = source.FrameRate;
        frameRate_ = rate;
        ok = ok && e->ops->SetSourceLook(e, &sourceLook) == 0 &&
             e->ops->SetOutputLook(e, &outputLook) == 0 &&
             e->ops->SetLight(e, &source.Light) == 0 &&
             e->ops->SetDeinterlace(e, FieldOrderToWeave(settings.Deinterlace, source)) == 0;
        // For a constant quality the codec picks the bit rate; "b" only estimates it.
        const bool constantQuality = RateControlOf(p) == TRateControl::ConstantQuality;
        const auto bitrate = constantQuality ? 0 : ProfileBitrate(p, "b");
        // The arguments are plain numbers, so a swapped pair would still compile. After the
        // output's size, bit rate and frame rate come the source's size and format, then margins
        // and pads, each as left, right, top, bottom.
        ok = ok &&
             e->ops->SetVideo(e, g.OutputWidth, g.OutputHeight, bitrate, rate, source.Width,
                              source.Height, source.PixelFormat, g.SourceMargins.Left,
                              g.SourceMargins.Right, g.SourceMargins.Top, g.SourceMargins.Bottom,
                              g.Pads.Left, g.Pads.Right, g.Pads.Top, g.Pads.Bottom) == 0 &&
             e->ops->SetVideoCodec(e, ProfileText(p, "vcodec").toUtf8().constData()) == 0;
    }
    if (ok && audioOn_) {
        const auto bitrate = ProfileBitrate(p, "ab");
        ok = e->ops->SetAudioCodec(e, ProfileText(p, "acodec").toUtf8().constData()) == 0 &&
             e->ops->SetAudio(e, ProfileInteger(p, "ar"), ProfileInteger(p, "ac"), bitrate,
                              source.SampleRate, source.Channels) == 0 &&
             e->ops->SetTrackTags(e, 0, source.Language.toUtf8().constData(),
                                  source.Title.toUtf8().constData()) == 0;
        // Counts the further tracks. The main one is number 0, so two further ones get 1 and 2,
        // the numbers DoTrackAudio accepts. They share the profile's "ac" but keep their own
        // source rates.
        tracks_ = 0;
        for (const TSoundTrack& t : source.FurtherTracks) {
            ok = ok &&
                 e->ops->AddAudioTrack(e, ProfileInteger(p, "ac"), t.SampleRate, t.Channels) == 0 &&
                 e->ops->SetTrackTags(e, ++tracks_, t.Language.toUtf8().constData(),
                                      t.Title.toUtf8().constData()) == 0;
        }
    }
    subtitleTracks_.clear();
    int subtitles = 0;
    for (size_t i = 0; ok && i < settings.Subtitles.size(); ++i) {
        const TSubtitleTrack* t = settings.Subtitles[i].get();
        // A missing track or description gets 1, not 2, so the note for 2 below may read
        // t->Description.
        const uint8_t rc =
            t && t->Description ? e->ops->AddSubtitleTrack(e, t->Description.get()) : uint8_t{1};
        // Maps the task's track numbers to the output's. When the second of three is refused, the
        // list is 0, -1, 1, and DoSubtitle writes the task's track 2 as the output's track 1. A
        // refused track leaves ok as it is.
        subtitleTracks_.push_back(rc == 0 ? subtitles++ : -1);
        if (rc != 0) {
            const QString note =
                rc == 2
                    ? QStringLiteral("%1 cannot hold %2 subtitles: subtitle track %3 left out")
                          .arg(p.Format.toUpper(),
                               QString::fromUtf8(t->Description->codec).toUpper())
                          .arg(i + 1)
                    : QStringLiteral("subtitle track %1 cannot be written: left out").arg(i + 1);
            // The notes are not cleared by Open, so opening again with the same settings must not
            // repeat one.
            if (!notes_.contains(note))
                notes_ << note;
        }
    }
    for (int i = 0; ok && i < p.ItemCount(); ++i) {
        const TProfileItem* item = p.Item(i);
        if (OwnKey(item->Name) || item->Value.isEmpty())
            continue;
        // A quality number left from the other choice must not override the bit rate.
        if (item->Name == u"crf" && OffersRateControl(p) &&
            RateControlOf(p) == TRateControl::AverageBitrate)
            continue;
        // Unlike a refused subtitle track, a refused option fails the whole Open.
        ok = e->ops->SetOption(e, item->Name.toUtf8().constData(),
                               item->Value.toUtf8().constData()) == 0;
    }
    // With Pass at 0 no pass is set and StatsPath is not used.
    if (ok && videoOn_ && settings.Pass > 0)
        ok = e->ops->SetPass(e, static_cast<uint8_t>(settings.Pass),
                             QFile::encodeName(settings.StatsPath).constData()) == 0;
    // The source's tags first: the task's own, set after them, win.
    const TSourceTags& s = settings.SourceTags;
    const std::pair<const char*, const QString*> sourceTags[] = {
        {"title", &s.Title},       {"date", &s.Date},     {"creation_time", &s.CreationTime},
        {"location", &s.Location}, {"artist", &s.Artist}, {"comment", &s.Comment}};
    for (const auto& [key, value] : sourceTags)
        if (ok)
            ok = e->ops->SetTag(e, key, value->toUtf8().constData()) == 0;
    const TMetadata& m = settings.Metadata;
    const std::pair<const char*, const QString*> tags[] = {{"str_title", &m.Title},
                                                           {"str_author", &m.Author},
                                                           {"str_copyright", &m.Rights},
                                                           {"str_comment", &m.Comment},
                                                           {"rec_timestamp", &m.Year}};
    for (const auto& [key, value] : tags)
        if (ok)
            ok = e->ops->SetOption(e, key, value->toUtf8().constData()) == 0;
    // Frees the half-configured encoder; with encoder_ null, DoBegin and the encode calls answer
    // false.
    if (!ok)
        Free();
    return ok;
}

bool TFFMPEGEncoderObject::DoBegin() {
    if (!encoder_)
        return false;
    if (encoder_->ops->Begin(encoder_) == 0)
        return true;
    NoteFailure();
    Free();
    return false;
}

bool TFFMPEGEncoderObject::DoEnd() {
    if (!encoder_)
        return false;
    const bool ok = encoder_->ops->End(encoder_) == 0;
    if (!ok)
        NoteFailure();
    // Freed whether or not the end worked, so a second DoEnd answers false.
    Free();
    return ok;
}

bool TFFMPEGEncoderObject::DoVideo(Picture* picture, double start, double) {
    if (!encoder_)
        return false;
    if (encoder_->ops->EncodeVideo(encoder_, picture, start) == 0)
        return true;
    // The encoder stays open after a failed picture, unlike after a failed begin: ending it is
    // left to the caller.
    NoteFailure();
    return false;
}

bool TFFMPEGEncoderObject::DoAudio(uint8_t* data, int length, double start, double) {
    if (!encoder_)
        return false;
    if (encoder_->ops->EncodeAudio(encoder_, data, length, start) == 0)
        return true;
    NoteFailure();
    return false;
}

bool TFFMPEGEncoderObject::DoChapter(const TChapter& chapter) {
    return encoder_ && encoder_->ops->AddChapter(encoder_, chapter.Start, chapter.End,
                                                 chapter.Title.toUtf8().constData()) == 0;
}

bool TFFMPEGEncoderObject::DoSubtitle(int track, double start, double end, const QByteArray& data) {
    if (!encoder_)
        return false;
    // Checked before the list is indexed. A track left out by Open counts as written, so the
    // caller may send every track without knowing which ones the format took.
    if (track < 0 || static_cast<size_t>(track) >= subtitleTracks_.size() ||
        subtitleTracks_[static_cast<size_t>(track)] < 0)
        return true;  // not one the output holds
    return encoder_->ops->WriteSubtitle(encoder_, subtitleTracks_[static_cast<size_t>(track)],
                                        start, end,
                                        reinterpret_cast<const uint8_t*>(data.constData()),
                                        static_cast<int32_t>(data.size())) == 0;
}

bool TFFMPEGEncoderObject::DoTrackAudio(int track, uint8_t* data, int length, double start) {
    if (!encoder_)
        return false;
    // Track 0 is passed by here as well: the main track's sound goes through DoAudio.
    if (track < 1 || track > tracks_)
        return true;  // not one the output holds
    if (encoder_->ops->EncodeAudioTrack(encoder_, track, data, length, start) == 0)
        return true;
    NoteFailure();
    return false;
}

TContinuation TFFMPEGEncoderObject::DoContinueInto(const QString& outputPath) {
    if (!encoder_)
        return TContinuation::EndFailed;
    const QByteArray path = outputPath.toUtf8();
    // 0 is success, and 1 leaves the encoder and its file as they are. 2 means the old file could
    // not be ended, so its path stays in the failure. Any other answer concerns the new file. Both
    // failures free the encoder.
    switch (encoder_->ops->ContinueInto(encoder_, path.constData())) {
        case 0:
            outputPath_ = outputPath;
            return TContinuation::Continued;
        case 1:
            return TContinuation::NotPossible;
        case 2:
            NoteFailure();
            Free();
            return TContinuation::EndFailed;
        default:
            outputPath_ = outputPath;  // the reason belongs to the new file
            NoteFailure();
            Free();
            return TContinuation::BeginFailed;
    }
}

TPreviousOutput TFFMPEGEncoderObject::DoPreviousOutput() {
    // Without an encoder, this is the state Free kept, or Complete when Open has just reset it.
    return encoder_ ? PreviousOf(encoder_) : previous_;
}

bool TFFMPEGEncoderObject::DoSetOutputEnd(double seconds) {
    return encoder_ && encoder_->ops->SetFileEnd(encoder_, seconds) == 0;
}

int64_t TFFMPEGEncoderObject::DoOutputSize() {
    return encoder_ ? encoder_->ops->OutputSize(encoder_) : 0;
}

int TFFMPEGEncoderObject::DoHeldPictures() {
    return encoder_ ? encoder_->ops->HeldPictures(encoder_) : 0;
}

// Prepares the open encoder for another source in the same output. Frame size, pixel aspect and
// streams of the output stay, and only the way the input is fitted into them changes. A stream
// that the new source lacks is left as it was set.
bool TFFMPEGEncoderObject::DoConfigureSource(const SourceStreamInfo& source, const TEdges& crop,
                                             TZoomMode zoom) {
    if (!encoder_)
        return false;
    NoteSource(source);
    if (videoOn_ && source.HasVideo()) {
        // Fitted into the frame and the pixel aspect the output has.
        const TFrameGeometry g =
            GeometryFor(source, encoder_->ops->OutputWidth(encoder_),
                        encoder_->ops->OutputHeight(encoder_), crop, zoom, outputLook_.Aspect);
        const PictureLook look = CodecLookOf(source.Look);
        // Stops at the first step that fails and undoes nothing, so after a false answer the
        // encoder may hold part of the new settings.
        if (g.Empty() || encoder_->ops->SetSourceLook(encoder_, &look) != 0 ||
            encoder_->ops->SetDeinterlace(encoder_,
                                          FieldOrderToWeave(settings_.Deinterlace, source)) != 0 ||
            encoder_->ops->ReconfigureVideo(
                encoder_, source.Width, source.Height, source.PixelFormat, g.KeepAspect,
                g.SourceMargins.Left, g.SourceMargins.Right, g.SourceMargins.Top,
                g.SourceMargins.Bottom, g.Pads.Left, g.Pads.Right, g.Pads.Top, g.Pads.Bottom) != 0)
            return false;
    }
    if (audioOn_ && source.HasAudio() &&
        encoder_->ops->ReconfigureAudio(encoder_, source.SampleRate, source.Channels) != 0)
        return false;
    return true;
}

bool EncodesInTwoPasses(const TProfile& profile) {
    if (profile.ProfileType != TProfileType::AVCodec || ProfileFlag(profile, "vn"))
        return false;
    const QString codec = ProfileText(profile, "vcodec");
    // Names are compared whole, and the profile's rate control is not looked at: the answer tells
    // what the codec is, not which rate control was chosen.
    for (const char* name : {"libx264", "libx265", "libvpx", "libvpx-vp9", "mpeg4"})
        if (codec == QLatin1String(name))
            return true;
    return false;
}

}  // namespace reelcast
