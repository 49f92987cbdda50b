#include "ui/application/EndSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace reelcast {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};

// One listener at a time: the handler needs somewhere to write that is not an object.
int g_writeEnd = -1;
int g_readEnd = -1;
struct sigaction g_before[2]{};

extern "C" void OnEndSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to be told; this one is not lost.
    if (::write(g_writeEnd, &number, 1) < 0) {
    }
    errno = saved;
}

}  // namespace

TEndSignals::TEndSignals(QObject* parent) : QObject(parent) {
    if (g_writeEnd >= 0)
        return;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    g_readEnd = ends[0];
    g_writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        if (::sigaction(kSignals[i], &action, &g_before[i]) != 0)
            g_before[i].sa_handler = SIG_DFL;
    notifier_ = std::make_unique<QSocketNotifier>(g_readEnd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TEndSignals::Drain);
}

TEndSignals::~TEndSignals() {
    if (!notifier_)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        static_cast<void>(::sigaction(kSignals[i], &g_before[i], nullptr));  // as it was
    notifier_.reset();
    static_cast<void>(::close(g_writeEnd));  // nothing is written to it any more
    static_cast<void>(::close(g_readEnd));
    g_writeEnd = g_readEnd = -1;
}

void TEndSignals::Drain() {
    unsigned char numbers[16];
    const ssize_t n = ::read(g_readEnd, numbers, sizeof numbers);
    // The same signal twice in a row is one request to end.
    for (ssize_t i = 0; i < n; ++i)
        if (i == 0 || numbers[i] != numbers[i - 1])
            emit Received(numbers[i]);
}

}  // namespace reelcast
