#include "app/StopDeadline.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "core/OutputFile.h"

namespace reelcast {

namespace {

// A stop in good order takes a few hundred milliseconds (the encoder's last pictures, removing
// the file); the user's second chance at Ctrl-C comes later than this.
constexpr int kGraceMilliseconds = 800;
constexpr char kQuit = 0;

// Waits for one byte on fd, up to timeout milliseconds (-1: for ever); -1 when none came.
int NextByte(int fd, int timeout) {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeout);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        unsigned char c = 0;
        const ssize_t got = ::read(fd, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return got == 1 ? c : -1;
    }
}

}  // namespace

TStopDeadline::TStopDeadline() {
    if (::pipe2(pipe_, O_CLOEXEC) != 0)
        return;
    try {
        watcher_ = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        return;  // no deadline: a stop is then only as quick as the jobs
    }
    armEnd_ = pipe_[1];
}

TStopDeadline::~TStopDeadline() {
    armEnd_ = -1;
    if (watcher_.joinable()) {
        const char c = kQuit;
        if (::write(pipe_[1], &c, 1) == 1)
            watcher_.join();
        else
            watcher_.detach();  // it ends with the program
    }
    for (int fd : pipe_)
        if (fd >= 0)
            static_cast<void>(::close(fd));
}

void TStopDeadline::Arm(int signal) {
    const int fd = armEnd_;
    if (fd < 0)
        return;
    const auto c = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
}

void TStopDeadline::Watch() {
    const int signal = NextByte(pipe_[0], -1);
    if (signal <= 0)
        return;
    if (NextByte(pipe_[0], kGraceMilliseconds) == kQuit)
        return;  // the program ended in good order
    static_cast<void>(RemoveHeldTemporaries());
    static const char message[] =
        "reelcast-cli: stopped; the source did not answer, the unfinished output was removed\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, message, sizeof message - 1);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace reelcast
