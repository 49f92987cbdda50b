/*
 * Turns a library name into a loaded module in one pass through the constructor: name to path,
 * path to file check, then dlopen. The first step that fails leaves its reason in problem_ and
 * module_ null. Code that resolves functions later adds its own reasons to the same string, where
 * the earliest one stands. Resolved functions must not be called after the object is gone, since
 * its destructor closes the module.
 */
#include "backends/PluginLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <string>
#include <vector>

#include "backends/SharedObjectCheck.h"

namespace reelcast {

namespace {

constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The first file of that name along the program's own search path (the library path, its run
// path, the system's folders): where the dynamic loader would look. Empty when there is none.
std::string FindAlongProgramPath(const char* name) {
    void* program = dlopen(nullptr, RTLD_NOW);
    if (!program)
        return {};
    std::string found;
    Dl_serinfo size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<char> buffer(size.dls_size);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        // The second dlinfo call reads the size and count from the buffer itself, so the header
        // from the first call must be copied in beforehand.
        std::memcpy(info, &size, sizeof size);
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt && found.empty(); ++i) {
                const std::string path = std::string(info->dls_serpath[i].dls_name) + '/' + name;
                if (IsFile(path))
                    found = path;
            }
        }
    }
    dlclose(program);
    return found;
}

}  // namespace

PluginLibrary::PluginLibrary(const char* name) {
    if (!name || !*name) {
        problem_ = QStringLiteral("no library is named");
        return;
    }
    name_ = QFileInfo(QFile::decodeName(name)).fileName();
    // A name with a slash is taken as a path; a bare one is searched for. Either way dlopen below
    // gets a path with a slash and does no search of its own.
    const std::string path =
        std::strchr(name, '/') ? std::string(name) : FindAlongProgramPath(name);
    if (path.empty() || !IsFile(path)) {
        problem_ = QStringLiteral("it is not installed beside the program");
        return;
    }
    problem_ = CheckSharedObject(QFile::decodeName(path.c_str()));
    if (!problem_.isEmpty())
        return;
    module_ = dlopen(path.c_str(), kFlags);
    if (!module_) {
        const char* why = dlerror();
        problem_ = QStringLiteral("the system cannot load it (%1)")
                       .arg(why ? QString::fromLocal8Bit(why) : QStringLiteral("no reason given"));
    }
}

PluginLibrary::~PluginLibrary() {
    if (module_)
        dlclose(module_);
}

void PluginLibrary::NoteMissing(const char* function) {
    if (problem_.isEmpty())
        problem_ = QStringLiteral("it lacks the function %1").arg(QLatin1String(function));
}

void PluginLibrary::NoteFault(const QString& why) {
    if (problem_.isEmpty())
        problem_ = why;
}

void* PluginLibrary::Symbol(const char* name) const {
    return module_ ? dlsym(module_, name) : nullptr;
}

}  // namespace reelcast
