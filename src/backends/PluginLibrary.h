#pragma once

#include <dlfcn.h>

namespace reelcast {

// A shared library loaded by name, unloaded on destruction.
class PluginLibrary {
  public:
    explicit PluginLibrary(const char* name) : module_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
    ~PluginLibrary() {
        if (module_)
            dlclose(module_);
    }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Resolves name into target; false when it is not there.
    template <typename F>
    bool Resolve(const char* name, F& target) const {
        target = module_ ? reinterpret_cast<F>(dlsym(module_, name)) : nullptr;
        return target != nullptr;
    }

  private:
    void* module_;
};

}  // namespace reelcast
