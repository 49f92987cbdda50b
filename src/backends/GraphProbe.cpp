#include "backends/GraphProbe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>

#include "backends/LibraryLog.h"

extern char** environ;

namespace reelcast {

namespace {

// A descriptor closed when it goes out of scope.
class TDescriptor {
  public:
    TDescriptor() = default;
    explicit TDescriptor(int fd) : fd_(fd) {}
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor() { Close(); }
    int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0)
            static_cast<void>(::close(fd_));  // nothing was written through it that could be lost
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// The spawn's settings, destroyed with it.
struct TSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool actionsMade = false, attributesMade = false;
    ~TSpawnSetup() {
        if (actionsMade)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesMade)
            posix_spawnattr_destroy(&attributes);
    }
};

// The child's status once it has ended; one still running at the deadline is killed first.
int Reap(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    int status = 0;
    for (bool killed = false;;) {
        const pid_t ended = ::waitpid(pid, &status, killed ? 0 : WNOHANG);
        if (ended == pid)
            return status;
        if (ended < 0 && errno != EINTR)
            return -1;
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
            static_cast<void>(::kill(pid, SIGKILL));  // ours, and not yet reaped
            killed = true;
        } else if (ended == 0) {
            ::usleep(2000);
        }
    }
}

// Reads the record until the child closes its end, it sends more than a record, or the
// deadline passes. Answers whether the deadline passed.
bool ReadRecord(int fd, std::chrono::steady_clock::time_point deadline, TGraphProbeRecord& record,
                size_t& got) {
    auto* bytes = reinterpret_cast<char*>(&record);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd p{fd, POLLIN, 0};
        const int ready =
            ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        if (ready == 0)
            continue;  // the deadline is checked above
        char spill[1];
        char* to = got < sizeof record ? bytes + got : spill;
        const size_t room = got < sizeof record ? sizeof record - got : sizeof spill;
        const ssize_t n = ::read(fd, to, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
        if (got > sizeof record)
            return false;  // not the helper's record
    }
}

}  // namespace

QString GraphProbeProgram() {
    Dl_info where{};
    if (!::dladdr(reinterpret_cast<const void*>(&DS_CreateFerruleHandle), &where) ||
        !where.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(where.dli_fname)).canonicalPath() +
           QStringLiteral("/reelcast-graphprobe");
}

TGraphProbe ProbeThroughGraph(const QString& path, std::chrono::milliseconds limit,
                              const std::function<void(pid_t)>& started) {
    TGraphProbe probe;
    const QByteArray program = GraphProbeProgram().toLocal8Bit();
    const QByteArray file = path.toLocal8Bit();
    if (program.isEmpty() || file.isEmpty())
        return probe;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return probe;
    TDescriptor reading(ends[0]), writing(ends[1]);

    TSpawnSetup setup;
    setup.actionsMade = posix_spawn_file_actions_init(&setup.actions) == 0;
    setup.attributesMade = posix_spawnattr_init(&setup.attributes) == 0;
    if (!setup.actionsMade || !setup.attributesMade)
        return probe;
    // The helper's output is the pipe; it reads nothing, and says something only when the
    // libraries' lines are shown.
    const char* errors = LibraryLogsShown() ? nullptr : "/dev/null";
    bool ready =
        posix_spawn_file_actions_adddup2(&setup.actions, writing.Get(), STDOUT_FILENO) == 0 &&
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) ==
            0 &&
        (!errors || posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, errors,
                                                     O_WRONLY, 0) == 0) &&
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1) == 0;
    // Signals the program blocks or handles for its own stopping are the helper's defaults.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ready = ready && posix_spawnattr_setsigmask(&setup.attributes, &none) == 0 &&
            posix_spawnattr_setsigdefault(&setup.attributes, &all) == 0 &&
            posix_spawnattr_setflags(&setup.attributes,
                                     POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    if (!ready)
        return probe;
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(file.constData()),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &setup.actions, &setup.attributes, argv, environ) !=
        0)
        return probe;
    writing.Close();  // the pipe ends when the child's end does
    if (started)
        started(pid);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t got = 0;
    const bool late = ReadRecord(reading.Get(), deadline, probe.record, got);
    const int status = Reap(pid, late ? std::chrono::steady_clock::now() : deadline);
    const bool clean = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (late)
        probe.end = TGraphProbeEnd::TimedOut;
    else if (clean && got == sizeof probe.record && probe.record.magic == TGraphProbeRecord::kMagic)
        probe.end = TGraphProbeEnd::Answered;
    else
        probe.end = TGraphProbeEnd::Crashed;
    if (probe.end != TGraphProbeEnd::Answered)
        probe.record = TGraphProbeRecord{};
    return probe;
}

}  // namespace reelcast
