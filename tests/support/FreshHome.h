#pragma once

// A new user's account for the length of a test: HOME is an empty folder, and the XDG folders
// point inside it without being there, as on a first login. What was set before comes back at
// the end.
#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace reelcast::test {

class FreshHome {
  public:
    FreshHome() {
        Set("HOME", home_.Path());
        Set("XDG_CONFIG_HOME", home_.File(".config"));
        Set("XDG_DATA_HOME", home_.File(".local/share"));
        Set("XDG_CACHE_HOME", home_.File(".cache"));
        Set("XDG_STATE_HOME", home_.File(".local/state"));
        for (const char* name : {"XDG_DOCUMENTS_DIR", "XDG_VIDEOS_DIR"})
            Set(name, {});
    }
    ~FreshHome() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second.isNull())
                qunsetenv(it->first);
            else
                qputenv(it->first, it->second);
        }
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    // The home folder, ending in "/".
    QString Path() const { return home_.Path(); }
    QString File(const QString& name) const { return home_.File(name); }

  private:
    void Set(const char* name, const QString& value) {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    }

    TempDir home_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

}  // namespace reelcast::test
