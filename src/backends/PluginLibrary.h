#pragma once

namespace reelcast {

// A shared library loaded by name, unloaded on destruction.
class PluginLibrary {
  public:
    explicit PluginLibrary(const char* name);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Resolves name into target; false when it is not there.
    template <typename F>
    bool Resolve(const char* name, F& target) const {
        target = reinterpret_cast<F>(Symbol(name));
        return target != nullptr;
    }

  private:
    void* Symbol(const char* name) const;
    void* module_;
};

}  // namespace reelcast
