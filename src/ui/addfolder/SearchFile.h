#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace reelcast {

// A file the search found.
struct SearchResultItem {
    QString FullPath;
    QString FileName;
    std::int64_t Size = 0;
    QDateTime LastWrite;
};

// An extra test a found file must pass to be reported.
class SearchLimit {
  public:
    virtual ~SearchLimit() = default;
    [[nodiscard]] virtual bool Accept(const QString& fullPath) const = 0;
};
using SearchLimits = std::vector<std::unique_ptr<SearchLimit>>;

// What a running search tells its owner; called on the searching thread.
class SearchCallBackBase {
  public:
    virtual ~SearchCallBackBase() = default;
    virtual void FileFound(const SearchResultItem& /*item*/) {}
    virtual void SearchingFolder(const QString& /*folder*/) {}
};

// Collects the files under some folders whose extension is one of some patterns' ("*.avi;*.rm").
// Extensions compare whole and without regard to case, so "*.rm" finds "x.RM" but never "y.rmvb".
// A folder that cannot be listed adds nothing; a folder reached twice (through a symbolic link) is
// searched once, so link loops end. Hidden entries are left out.
class SearchFile {
  public:
    // Folders and patterns are separated by ";". The limits must outlive the search.
    SearchFile(const QString& patterns, const QString& folders, const SearchLimits& limits,
               bool includeSubdirs);
    // Temporary limits would be gone before the search reads them.
    SearchFile(const QString& patterns, const QString& folders, SearchLimits&& limits,
               bool includeSubdirs) = delete;

    // Searches on the calling thread until done or until stop is set, which is looked at before
    // each folder and each file.
    void Run(SearchCallBackBase& callback, const std::atomic<bool>& stop);

    const std::vector<SearchResultItem>& Results() const { return results_; }

  private:
    using FolderId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

    [[nodiscard]] bool Matches(const QString& fileName) const;
    [[nodiscard]] bool Accepted(const QString& fullPath) const;
    void SearchFolder(const QString& folder, SearchCallBackBase& callback,
                      const std::atomic<bool>& stop);

    QStringList extensions_;  // lower case, without the dot; "*" for every file
    QStringList pending_;     // folders still to search, each ending in "/"; the last first
    std::set<FolderId> seen_;
    const SearchLimits& limits_;
    bool includeSubdirs_;
    std::vector<SearchResultItem> results_;
};

}  // namespace reelcast
