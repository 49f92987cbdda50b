// reelcast-cli: the program's engine without windows, for scripts, servers and terminals.
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "app/CliInspect.h"
#include "app/CliJobs.h"
#include "app/CliReport.h"
#include "app/CommandLine.h"
#include "app/ProgramVersion.h"
#include "app/StopDeadline.h"
#include "backends/DecoderModeMap.h"
#include "backends/GstreamerWarmUp.h"
#include "backends/LibraryLog.h"
#include "core/Folders.h"
#include "core/FreedMemory.h"
#include "core/OutputFile.h"
#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "engine/ConversionResult.h"
#include "engine/ConvertTask.h"
#include "engine/FailureText.h"
#include "engine/PlannedOutputs.h"
#include "engine/ProgramStart.h"
#include "engine/SoundTracks.h"
#include "engine/SourceBorders.h"
#include "engine/SourceReads.h"
#include "engine/TaskFactory.h"
#include "engine/TaskManager.h"
#include "profiles/ProfileDeploy.h"
#include "profiles/ProfileRules.h"
#include "profiles/TimeUtils.h"
#include "quillon/quillon.h"

using namespace reelcast;

namespace {

// Ctrl-C, a closed terminal or a kill: the running task stops and removes what it was writing,
// then the program ends by the same signal; within a second also when a source read blocks.
class Interruption {
  public:
    Interruption() {
        if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        writeEnd_ = pipe_[1];
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int s : {SIGINT, SIGTERM, SIGHUP})
            sigaction(s, &action, nullptr);
        notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            char drain[16];
            while (::read(pipe_[0], drain, sizeof drain) > 0) {
            }
            if (stop_)
                stop_();
        });
    }
    // What stops the running task; none between tasks.
    void SetStop(std::function<void()> stop) { stop_ = std::move(stop); }
    static int Signal() { return signal_; }
    // Ends the program by the signal that interrupted it, as an interrupted program should.
    [[noreturn]] static void Reraise() {
        std::signal(signal_, SIG_DFL);
        std::raise(signal_);
        std::_Exit(128 + signal_);
    }

  private:
    static void OnSignal(int s) {
        signal_ = s;
        quillon_interrupt_reads();  // a read that waits gives up
        TStopDeadline::Arm(s);
        const char c = 1;
        if (writeEnd_ >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(writeEnd_, &c, 1);
        }
    }
    static inline volatile std::sig_atomic_t signal_ = 0;
    static inline int writeEnd_ = -1;
    int pipe_[2] = {-1, -1};
    TStopDeadline deadline_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> stop_;
};

QString EntryName(const TCategoryInfo& c, const TFormatInfo& f, const TProfileInfo& p) {
    return c.Caption + u'/' + f.Caption + u'/' + p.ProfileName;
}

// Whether the graph decoder is the first to read one of the files: the built-in decoder needs
// nothing of GStreamer, and tries the graph decoder only after a failure.
bool GraphDecoderFirst(TUsingDecodingMode mode, const QStringList& files) {
    if (mode != TUsingDecodingMode::Automatic)
        return mode == TUsingDecodingMode::DirectShowOnly && !files.isEmpty();
    return std::any_of(files.begin(), files.end(), [](const QString& file) {
        const QString suffix = QFileInfo(file).suffix().toLower();
        const std::uint8_t first =
            GetDecoderModeMap().GetMode(suffix.isEmpty() ? QString() : u'.' + suffix);
        return first == DirectShowThenBuiltIn || first == DirectShowOnly;
    });
}

// What the command line asks of every task.
TTaskOptions TaskOptionsOf(const CliOptions& o, const TProfile& profile, const QString& outputDir,
                           TUsingDecodingMode mode) {
    TTaskOptions options;
    options.Profile = &profile;
    options.OutputFolder = outputDir;
    options.DecodingMode = mode;
    options.Crop = o.crop;
    options.Zoom = o.zoom;
    options.Deinterlace = o.deinterlace;
    options.SoundTracks = o.soundTracks;
    for (const int n : o.soundTrackNumbers)
        options.TickedSoundTracks.push_back(n - 1);
    options.Subtitles = o.subtitles;
    for (const int n : o.subtitleNumbers)
        options.TickedSubtitles.push_back(n - 1);
    for (const auto& [start, end] : o.segments)
        options.Segments.push_back({true, start, end});
    options.SplitTime = o.splitTime;
    options.SplitSizeMB = o.splitSizeMB;
    options.TargetSizeMB = o.targetSizeMB;
    options.WholeOne = o.wholeOne;
    options.Metadata = {o.title, o.author, o.year, o.copyright, o.comment};
    options.KeepSourceTags = !o.noSourceTags;
    options.Merge = o.merge;
    return options;
}

int Run(const CliOptions& o) {
    QElapsedTimer clock;
    clock.start();
    TCliReport report(o.json, o.quiet);
    const TLibraryLogs logs = o.verbose ? TLibraryLogs::StandardError : TLibraryLogs::Silent;
    // The allocator's set-up comes before any thread, GStreamer's start after its log route, as
    // at the program's own start.
    std::optional<TGstreamerWarmUp> warmUp;
    if (!o.listProfiles && !o.files.isEmpty()) {
        ShareMallocArenas();
        RouteLibraryLogs(logs);
    }

    // The same start as the program's: product information, catalogue, decoder table.
    TProgramDataResult data;
    try {
        data = LoadProgramData(logs);
    } catch (const std::exception& e) {
        Print(stderr, QStringLiteral("reelcast-cli: %1\n").arg(e.what()));
        return 1;
    }
    if (data == TProgramDataResult::ProductInfoMissing) {
        Print(stderr, QStringLiteral("reelcast-cli: %1 is missing; reinstall Reelcast\n")
                          .arg(ProductInfoFilePath()));
        return 1;
    }
    if (data == TProgramDataResult::CatalogueUnreadable) {
        Print(stderr, QStringLiteral("reelcast-cli: the profile catalogue cannot be read\n"));
        return 1;
    }

    if (o.listProfiles) {
        for (const TCategoryInfo& c : GetProfileDeploy().Categories)
            for (const TFormatInfo& f : c.Formats)
                for (const TProfileInfo& p : f.Profiles)
                    Print(stdout, EntryName(c, f, p) + u'\t' +
                                      (p.Own ? CatalogueProfilePath(p) : p.ProfileFile) + u'\t' +
                                      p.Ext + u'\n');
        return 0;
    }
    if (o.scan)
        return ScanFiles(o.files, o.json);

    TProfile profile;
    QString error;
    if (!LoadProfile(o.showProfile.isEmpty() ? o.profile : o.showProfile, profile, error)) {
        Print(stderr, QStringLiteral("reelcast-cli: %1\n").arg(error));
        return 2;
    }
    if (!o.showProfile.isEmpty()) {
        PrintProfile(profile, o.json);
        return 0;
    }
    // A profile is data from anywhere: it is used only when everything in it may be.
    if (const TResult usable = ProfileUsable(profile); !usable) {
        Print(stderr, QStringLiteral("reelcast-cli: the profile %1 cannot be used: %2\n")
                          .arg(profile.Name, usable.Failure().Why));
        return 2;
    }
    for (const auto& [key, value] : o.sets) {
        if (const QString problem = SetProfileValue(profile, key, value); !problem.isEmpty()) {
            Print(stderr,
                  QStringLiteral("reelcast-cli: --set %1=%2: %3\n").arg(key, value, problem));
            return 2;
        }
    }
    if (const TResult usable = ProfileUsable(profile); !usable) {
        Print(stderr,
              QStringLiteral("reelcast-cli: the profile with these settings cannot be used: "
                             "%1\n")
                  .arg(usable.Failure().Why));
        return 2;
    }

    const RCSettings& settings = GetSettings();  // read, never written
    for (const QString& note : settings.Notes + GetDecoderModeMap().Notes())
        Print(stderr, QStringLiteral("reelcast-cli: note: %1\n").arg(note));
    // An absolute folder: no part of a name is ever taken for an address.
    QString outputDir =
        QDir(o.outputDir.isEmpty() ? settings.OutputFolder : o.outputDir).absolutePath();
    if (!outputDir.endsWith(u'/'))
        outputDir += u'/';
    // A dry run writes nothing, not even the folder.
    if (const TResult made = o.dryRun ? TResult::Success() : MakeFolder(outputDir); !made) {
        Print(stderr, QStringLiteral("reelcast-cli: cannot create the folder %1: %2\n")
                          .arg(outputDir, made.Failure().Why));
        return 1;
    }
    const TUsingDecodingMode mode = o.decoder.value_or(settings.UsingDecodingMode);
    // GStreamer starts while the sources are read, where the graph decoder reads one first.
    if (GraphDecoderFirst(mode, o.files))
        warmUp.emplace();

    // What a killed earlier run left in the output folder goes now.
    if (!o.dryRun)
        RemoveStaleTemporaries(outputDir);
    Interruption interruption;

    // Read every file the way the program adds it, several at once; the unreadable ones are
    // reported and skipped, in the order given.
    std::vector<TReadSource> reads = ReadSources(o.files, mode, QThread::idealThreadCount(),
                                                 [] { return Interruption::Signal() != 0; });
    std::vector<std::unique_ptr<TVideoConvertTask>> readable;
    QStringList given, skipped;  // given: the name each readable file came by
    for (qsizetype i = 0; i < o.files.size(); ++i) {
        if (Interruption::Signal())
            Interruption::Reraise();
        const QString& file = o.files[i];
        TReadSource& read = reads[static_cast<size_t>(i)];
        if (!read.Task && !read.Problem)
            continue;  // left unread: the run is being interrupted
        if (read.Problem) {
            const bool notRegular = read.Problem->Kind == TTaskProblem::NotRegularFile;
            report.Skipped(
                file, notRegular ? TFailureKind::SourceNotRegular : TFailureKind::SourceUndecodable,
                notRegular
                    ? QStringLiteral("is not a regular file; skipped")
                    : QStringLiteral("cannot be read; skipped (%1)").arg(read.Problem->Words));
            skipped << file;
            continue;
        }
        const int tracks = read.Task->VideoInfo.audioCount;
        if (tracks > 1 && o.soundTracks == TSoundTracks::Chosen)
            Print(stderr, QStringLiteral("reelcast-cli: %1 has %2 sound tracks; the first one is "
                                         "converted (--audio-tracks all keeps them all)\n")
                              .arg(file)
                              .arg(tracks));
        for (const int n : o.soundTrackNumbers)
            if (n > tracks)
                Print(stderr,
                      QStringLiteral("reelcast-cli: %1 has no sound track %2\n").arg(file).arg(n));
        given << file;
        readable.push_back(std::move(read.Task));
    }
    // Crops, segments and split lengths are checked against each source before anything is
    // converted.
    TNewTasks made = MakeTasks(std::move(readable), TaskOptionsOf(o, profile, outputDir, mode));
    if (!made.Problems.empty()) {
        for (const TFileProblem& problem : made.Problems) {
            const QString& file = given[problem.Source];
            Print(stderr, QStringLiteral("reelcast-cli: %1: %2\n").arg(file, problem.Words));
        }
        return 2;
    }

    // Where the output or the decoder holds one sound track, it takes the first of those asked.
    for (const auto& task : made.Tasks) {
        auto* merge = dynamic_cast<TVideoMergeTask*>(task.get());
        const int count = merge ? merge->ItemCount() : 1;
        for (int k = 0; k < count; ++k) {
            const TVideoConvertTask* source =
                merge ? merge->ItemAt(k) : static_cast<const TVideoConvertTask*>(task.get());
            if (!SoundTracksLeftOut(*source))
                continue;
            const std::vector<int> kept = KeptSoundTracks(*source);
            const QString why = HoldsSeveralSoundTracks(source->Profile)
                                    ? QStringLiteral("the graph decoder reads one sound track")
                                    : QStringLiteral("%1 files hold one sound track")
                                          .arg(source->Profile.Ext.toUpper());
            Print(stderr, QStringLiteral("reelcast-cli: %1: %2; only track %3 is converted\n")
                              .arg(source->SourceFile, why)
                              .arg(kept.empty() ? 1 : kept.front() + 1));
        }
    }

    // Each source's own bars, found in pictures from several places of it.
    if (o.cropAuto)
        for (auto& task : made.Tasks) {
            auto* merge = dynamic_cast<TVideoMergeTask*>(task.get());
            const int count = merge ? merge->ItemCount() : 1;
            for (int k = 0; k < count; ++k) {
                TVideoConvertTask* source =
                    merge ? merge->ItemAt(k) : static_cast<TVideoConvertTask*>(task.get());
                if (const std::optional<TEdges> bars = FindSourceBorders(*source))
                    source->Crop = *bars;
            }
        }

    if (o.dryRun) {
        PrintDryRun(made.Tasks, o.json);
        return skipped.isEmpty() ? 0 : 1;  // as the run itself would end
    }

    // What each task starts with: its sources, the names its outputs are to get, its pieces.
    TPlannedOutputs planned;
    planned.Plan(made.Tasks);
    std::vector<QJsonObject> starts;
    for (const auto& task : made.Tasks) {
        QJsonArray inputs, outputs;
        if (const auto* merge = dynamic_cast<const TVideoMergeTask*>(task.get()))
            for (int k = 0; k < merge->ItemCount(); ++k)
                inputs.append(merge->ItemAt(k)->SourceFile);
        else
            inputs.append(static_cast<const TVideoConvertTask*>(task.get())->SourceFile);
        for (const QString& output : PlannedOutputsOf(planned, *task))
            outputs.append(output);
        const int pieces = PieceCount(*task);
        starts.push_back(QJsonObject{{"inputs", inputs},
                                     {"outputs", outputs},
                                     {"profile", task->Profile.Name},
                                     {"pieces", pieces}});
    }

    TTaskManager& manager = GetTaskManager();
    for (auto& task : made.Tasks)
        manager.Add(std::move(task));

    TJobOptions jobs;
    jobs.jobs = o.jobs > 0 ? o.jobs : std::max(1, QThread::idealThreadCount());
    // Tasks side by side share the cores: each decoder takes its part of them, not all of them
    // (more threads than cores only wait on each other).
    if (jobs.jobs > 1)
        quillon_set_decoder_threads(std::max(1, QThread::idealThreadCount() / jobs.jobs));
    jobs.quiet = o.quiet;
    jobs.verify = !o.noVerify && settings.VerifyOutputs;
    jobs.decodingMode = mode;
    jobs.setStop = [&interruption](std::function<void()> stop) {
        interruption.SetStop(std::move(stop));
    };
    jobs.interrupted = [] { return Interruption::Signal() != 0; };
    const int count = manager.Count();
    if (o.json) {
        jobs.started = [&](int index) {
            QJsonObject start = starts[static_cast<size_t>(index)];
            start.insert("task", index + 1);
            start.insert("tasks", count);
            report.Event("start", start);
        };
        jobs.progress = [&](int index, int piece, TProcessInfoHelper& info, bool complete) {
            const double total = info.TotalSeconds();
            const double done = complete ? total : info.ConvertedSeconds();
            const double elapsed = info.ElapsedSeconds();
            const double fraction = complete ? 1.0 : std::clamp(info.Fraction(), 0.0, 1.0);
            report.Event(
                "progress",
                QJsonObject{{"task", index + 1},
                            {"piece", piece + 1},
                            {"percent", fraction * 100},
                            {"done", done},
                            {"total", total},
                            {"fps", static_cast<double>(info.AverageFps())},
                            {"speed", elapsed > 0 ? done / elapsed : 0.0},
                            {"eta", complete ? 0.0 : std::max(0.0, info.RemainingSeconds())}});
        };
    }
    jobs.ended = [&](int index, const TaskOutcome& outcome) {
        const TConvertTaskBase* task = manager.Task(index);
        const auto* convert = dynamic_cast<const TVideoConvertTask*>(task);
        const QString name = convert ? convert->SourceFile : task->OutputFile;
        for (const QString& output : task->Outcome.Outputs) {
            const auto& checked = task->Outcome.Verifications;
            const auto v =
                std::find_if(checked.begin(), checked.end(),
                             [&](const TOutputVerification& c) { return c.Path == output; });
            report.Output(index, output, v == checked.end() ? nullptr : &*v);
        }
        // What the output had to change from what was asked is said, whatever the result.
        for (const QString& note : task->Outcome.Notes)
            report.Note(index, name, note);
        // Each output and what reading it back found; a problem is in the failure below too.
        if (!o.json)
            for (const TOutputVerification& v : task->Outcome.Verifications)
                if (!o.quiet || !v.Verified)
                    Print(
                        stderr,
                        QStringLiteral("reelcast-cli: %1: %2\n").arg(v.Path, VerificationText(v)));
        if (Succeeded(outcome.result, outcome.failure))
            report.CountConverted();
        else
            report.Failed(index, name, outcome.failure.Kind,
                          OutcomeText(outcome.result, outcome.failure));
    };
    RunTasks(manager, jobs);
    manager.Clear();  // nothing unfinished is left behind
    const int status = report.FailedCount() == 0 ? 0 : 1;
    report.Summary(static_cast<int>(skipped.size()), clock.elapsed() / 1000.0, status);
    if (Interruption::Signal())
        Interruption::Reraise();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments().mid(1));
    if (!parsed.options) {
        Print(stderr,
              QStringLiteral("reelcast-cli: %1\nSee reelcast-cli --help.\n").arg(parsed.error));
        return static_cast<int>(TCliStatus::Misuse);
    }
    if (parsed.options->help) {
        Print(stdout, CliUsage());
        return 0;
    }
    if (parsed.options->version) {
        QString error;
        const QString line = VersionLine(QStringLiteral("reelcast-cli"), error);
        if (line.isEmpty()) {
            Print(stderr, QStringLiteral("reelcast-cli: %1\n").arg(error));
            return 1;
        }
        Print(stdout, line + u'\n');
        return 0;
    }
    return Run(*parsed.options);
}
