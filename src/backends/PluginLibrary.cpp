#include "backends/PluginLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace reelcast {

namespace {

constexpr int kFlags = RTLD_NOW | RTLD_LOCAL;

// Looks for the library along the program's own search path (its RUNPATH among it). dlopen
// does this by itself, except where a sanitizer's wrapper stands between it and the program.
void* OpenAlongProgramPath(const char* name) {
    void* program = dlopen(nullptr, RTLD_NOW);
    if (!program)
        return nullptr;
    Dl_serinfo size;
    void* found = nullptr;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
        std::vector<char> buffer(size.dls_size);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        std::memcpy(info, &size, sizeof size);
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
            for (unsigned i = 0; i < info->dls_cnt && !found; ++i) {
                const std::string path = std::string(info->dls_serpath[i].dls_name) + '/' + name;
                found = dlopen(path.c_str(), kFlags);
            }
        }
    }
    dlclose(program);
    return found;
}

}  // namespace

PluginLibrary::PluginLibrary(const char* name) : module_(dlopen(name, kFlags)) {
    if (!module_ && name && !std::strchr(name, '/'))
        module_ = OpenAlongProgramPath(name);
}

PluginLibrary::~PluginLibrary() {
    if (module_)
        dlclose(module_);
}

void* PluginLibrary::Symbol(const char* name) const {
    return module_ ? dlsym(module_, name) : nullptr;
}

}  // namespace reelcast
