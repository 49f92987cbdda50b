/*
 * Reads many files at once: the calling thread and a pool of helpers take indexes from one atomic
 * counter, and each result goes into the slot of its index, so no lock is needed.
 */
#include "engine/SourceReads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

namespace reelcast {

std::vector<TReadSource> ReadSources(const QStringList& files, TUsingDecodingMode mode, int threads,
                                     const std::function<bool()>& skip) {
    std::vector<TReadSource> read(static_cast<size_t>(files.size()));
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++) {
            if (skip && skip())
                return;
            read[static_cast<size_t>(i)] = ReadSource(files[i], mode);
        }
    };
    std::vector<std::thread> pool;
    // One less than the threads asked for, as the caller works too: 4 threads and 10 files start 3
    // helpers, and an empty list gives -1 and starts none.
    const qsizetype wanted = std::min<qsizetype>(std::max(1, threads), files.size()) - 1;
    for (qsizetype n = 0; n < wanted; ++n) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the caller's own reads the rest
        }
    }
    work();
    for (std::thread& t : pool)
        t.join();
    return read;
}

}  // namespace reelcast
