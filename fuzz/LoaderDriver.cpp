#include "LoaderDriver.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace reelcast::fuzz {

namespace {

std::unique_ptr<QTemporaryDir> g_folder;

}  // namespace

const QString& OwnFolder() {
    static const QString path = g_folder->path() + u'/';
    return path;
}

QString WriteOwnFile(const QString& name, const QByteArray& bytes) {
    const QString path = OwnFolder() + name;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    return path;
}

}  // namespace reelcast::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace reelcast::fuzz;
    // libFuzzer's own arguments are not the application's.
    static int argc = 1;
    static char name[] = "reelcast-fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives as long as the process: by the time exit handlers could destroy it, Qt's own globals
    // are gone.
    [[maybe_unused]] static QGuiApplication* app =
        std::make_unique<QGuiApplication>(argc, argv).release();
    g_folder = std::make_unique<QTemporaryDir>();
    FUZZ_CHECK(g_folder->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reelcast::fuzz::FuzzLoader(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
