#pragma once

#include <QString>

namespace reelcast {

// A shared library loaded by name, unloaded on destruction. The file is looked for along the
// program's own library path (its run path first) and checked before it is loaded, so a damaged
// or foreign file is refused with a reason instead of bringing the program down.
class PluginLibrary {
  public:
    explicit PluginLibrary(const char* name);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    bool Loaded() const { return module_ != nullptr; }
    // Resolves name into target; false when it is not there.
    template <typename F>
    [[nodiscard]] bool Resolve(const char* name, F& target) const {
        target = reinterpret_cast<F>(Symbol(name));
        return target != nullptr;
    }
    // Remembers a function the library lacks, or another fault, as the reason it cannot be used.
    void NoteMissing(const char* function);
    void NoteFault(const QString& why);

    // The library's file name, as the user sees it.
    QString Name() const { return name_; }
    // Why the library cannot be used; empty when it can.
    const QString& Problem() const { return problem_; }

  private:
    void* Symbol(const char* name) const;
    void* module_ = nullptr;
    QString name_;
    QString problem_;
};

}  // namespace reelcast
