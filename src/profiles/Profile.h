#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace reelcast {

// One entry of a parameter's value list.
struct TCandidatesItem {
    QString Text;     // shown in the simple lists
    QString Caption;  // shown in the grid's drop-down
    QString Value;    // stored in the parameter when chosen
};

enum class TProfileItemType : std::uint8_t { String = 0, Int = 1, Float = 2, Bool = 3 };

// One encoder parameter of a profile.
class TProfileItem {
  public:
    QString Name;
    QString Caption;
    TProfileItemType Type = TProfileItemType::String;
    bool IsVideoOption = false;
    bool IsAudioOption = false;
    bool IsExpert = false;
    QString Value;
    std::int32_t MaxValue = 0;
    std::int32_t MinValue = 0;
    bool ReadOnly = false;
    bool AllowEdit = true;
    bool Visible = true;

    std::unique_ptr<TProfileItem> Clone() const;
    void AddCandidate(const QString& text, const QString& caption, const QString& value);
    // Destroys the list itself: afterwards the item has no candidate list.
    void ClearCandidates() { candidates_.reset(); }
    bool HasCandidates() const { return candidates_.has_value(); }
    int CandidateCount() const { return candidates_ ? static_cast<int>(candidates_->size()) : 0; }
    const TCandidatesItem* Candidate(int index) const;

  private:
    std::optional<std::vector<TCandidatesItem>> candidates_;
};

enum class TProfileType : std::uint8_t { AVCodec = 0, WMV = 1, Real = 2 };

// An output profile: what the output file is and every encoder parameter with its value.
class TProfile {
  public:
    QString FileName;
    QString Name;
    QString Desc;
    QString Format;
    QString Ext;
    TProfileType ProfileType = TProfileType::AVCodec;
    bool VideoQuality = false;
    bool AudioQuality = false;
    bool FrameSize = false;
    bool Channels = false;
    std::array<QString, 5> VideoQualityValues;
    std::array<QString, 5> AudioQualityValues;
    // The quality numbers ("crf") of the five video steps when the profile encodes for constant
    // quality; VideoQualityValues then hold the bit rates such a quality typically takes.
    std::array<QString, 5> VideoQualityCQValues;

    // Fills this freshly made profile from an XML file; false when the file is missing or
    // malformed, or lacks a name, a format or an extension.
    [[nodiscard]] bool LoadFromFile(const QString& path);
    std::unique_ptr<TProfile> Clone() const;
    // Makes target an independent copy of this profile.
    void CopyTo(TProfile& target) const;
    void ClearItems() { items_.clear(); }
    void AddItem(std::unique_ptr<TProfileItem> item) { items_.push_back(std::move(item)); }
    int ItemCount() const { return static_cast<int>(items_.size()); }
    TProfileItem* Item(int index) const;
    // The first item named exactly key, or null.
    TProfileItem* FindItem(const QString& key) const;
    // The "s" size: 0 by 0 and true for none or "auto"; false when it cannot be read.
    bool GetFrameSize(std::int32_t& width, std::int32_t& height) const;

  private:
    void CopyFieldsTo(TProfile& target) const;

    std::vector<std::unique_ptr<TProfileItem>> items_;
};

// Reading a parameter as the encoders do: a missing item, an empty value, "auto" and text that
// is not a finite number all read as 0.
double ProfileNumber(const TProfile& profile, const char* key);
std::int32_t ProfileInteger(const TProfile& profile, const char* key);
QString ProfileText(const TProfile& profile, const char* key);
[[nodiscard]] bool ProfileFlag(const TProfile& profile, const char* key);
// A bit rate given in kbit/s, in bits per second; 0 when it is not a number of 32-bit range.
std::int32_t ProfileBitrate(const TProfile& profile, const char* key);

// How the video encoder spends its bits: "ratecontrol" is "abr" (an average bit rate, "b") or
// "cq" (a constant quality number, "crf").
enum class TRateControl : std::uint8_t { AverageBitrate, ConstantQuality };
TRateControl RateControlOf(const TProfile& profile);
// Whether the profile offers both, with the choice in "ratecontrol".
bool OffersRateControl(const TProfile& profile);

// Clears list, then appends each non-empty comma-separated part of text, untrimmed.
void SplitCommaList(const QString& text, QStringList& list);

}  // namespace reelcast
