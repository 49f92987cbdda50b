/*
 * Loads an encoder profile from XML into plain fields and an owned list of parameter items, copies
 * it, and reads parameters back as numbers, text or flags. LoadFromFile takes the attributes of
 * "Main" first, because the profile's kind decides which caption each parameter gets. The reading
 * helpers find an item by name through FindItem and fall back to zero or empty text, so their
 * callers cannot tell a missing parameter from one set to that value.
 */
#include "profiles/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <climits>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "profiles/FriendlyNameMap.h"
#include "profiles/TimeUtils.h"

namespace reelcast {

namespace {

// A missing attribute reads as empty text, so callers that must tell the two apart test the
// attribute first.
QString Text(const pugi::xml_attribute& a) {
    return QString::fromUtf8(a.value());
}

// Only the exact lower-case "yes" counts; "Yes", "true" and "1" do not.
bool IsYes(const pugi::xml_attribute& a) {
    return a && std::strcmp(a.value(), "yes") == 0;
}

// A signed 32-bit decimal integer, the whole text; nullopt otherwise.
std::optional<std::int32_t> ToInt32(const pugi::xml_attribute& a) {
    bool ok = false;
    const int value = Text(a).toInt(&ok, 10);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

// Without the flag the list is not even looked at. Empty parts are dropped before the steps are
// filled, so "500,,800" sets steps 0 and 1 and leaves the other three as they were; parts after
// the fifth are ignored.
void ReadQualityValues(const pugi::xml_node& main, const char* flag, const char* values,
                       bool& enabled, std::array<QString, 5>& target) {
    if (!IsYes(main.attribute(flag)))
        return;
    enabled = true;
    const pugi::xml_attribute list = main.attribute(values);
    if (!list)
        return;
    QStringList parts;
    SplitCommaList(Text(list), parts);
    for (int i = 0; i < 5 && i < parts.size(); ++i)
        target[i] = parts[i];
}

// Reads one parameter element of a profile of the given kind into item; false when the element
// cannot be a parameter.
bool ReadItem(const pugi::xml_node& node, TProfileType kind, TProfileItem& item) {
    if (std::strcmp(node.parent().name(), "Parameter") != 0)
        return false;
    item.Name = QString::fromUtf8(node.name());
    item.Caption = GetFriendlyNameMap().GetCaption(item.Name, kind);

    // An unknown or missing type leaves the item a String.
    if (const auto a = node.attribute("Type")) {
        const QString type = Text(a);
        if (type == u"string")
            item.Type = TProfileItemType::String;
        else if (type == u"int")
            item.Type = TProfileItemType::Int;
        else if (type == u"float")
            item.Type = TProfileItemType::Float;
        else if (type == u"bool")
            item.Type = TProfileItemType::Bool;
    }
    QStringList texts, values;
    if (const auto a = node.attribute("CandidatesItems"))
        SplitCommaList(Text(a), texts);
    if (const auto a = node.attribute("CandidatesValues"))
        SplitCommaList(Text(a), values);
    // Surplus values are ignored: texts "A,B" with values "1,2,3" give A=1 and B=2. SplitCommaList
    // has already dropped empty parts, so the pairing counts only the non-empty ones.
    if (values.size() < texts.size())
        return false;  // a text without a value is malformed
    for (qsizetype i = 0; i < texts.size(); ++i)
        item.AddCandidate(texts[i], texts[i], values[i]);

    if (IsYes(node.attribute("IsVideoOption")))
        item.IsVideoOption = true;
    if (IsYes(node.attribute("IsAudioOption")))
        item.IsAudioOption = true;
    if (IsYes(node.attribute("IsExpert")))
        item.IsExpert = true;
    if (const auto a = node.attribute("DefaultValue"))
        item.Value = Text(a);
    // Both bounds are optional and stay 0 when absent, but one that is present and no integer,
    // such as "1.5", makes the whole profile fail to load.
    for (auto [attr, field] :
         {std::pair{"MaxValue", &item.MaxValue}, {"MinValue", &item.MinValue}}) {
        if (const auto a = node.attribute(attr)) {
            const auto value = ToInt32(a);
            if (!value)
                return false;
            *field = *value;
        }
    }
    if (IsYes(node.attribute("ReadOnly")))
        item.ReadOnly = true;
    const auto allowEdit = node.attribute("AllowEdit");
    // The member starts out true, so a missing attribute has to switch it off explicitly. Visible
    // works the same way.
    if (!allowEdit)
        item.AllowEdit = false;
    else if (IsYes(allowEdit))
        item.AllowEdit = true;
    const auto visible = node.attribute("Visible");
    if (!visible)
        item.Visible = false;
    else if (IsYes(visible))
        item.Visible = true;
    return true;
}

}  // namespace

// The candidate list is held by value, so the copy shares nothing with the original.
std::unique_ptr<TProfileItem> TProfileItem::Clone() const {
    return std::make_unique<TProfileItem>(*this);
}

void TProfileItem::AddCandidate(const QString& text, const QString& caption, const QString& value) {
    // The list comes into being with its first candidate; until then HasCandidates is false.
    if (!candidates_)
        candidates_.emplace();
    candidates_->push_back({text, caption, value});
}

// The pointer leads into the list and is good only until a candidate is added or the list is
// cleared.
const TCandidatesItem* TProfileItem::Candidate(int index) const {
    if (!candidates_ || index < 0 || index >= static_cast<int>(candidates_->size()))
        return nullptr;
    return &(*candidates_)[index];
}

// Fields are filled as they are read and items are appended, so a false return can leave the
// profile partly filled. Use a new object for each attempt.
bool TProfile::LoadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        return false;
    FileName = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())))
        return false;
    const pugi::xml_node root = doc.document_element();
    const pugi::xml_node main = root.child("Main");
    const pugi::xml_node parameters = root.child("Parameter");
    // Both elements must be present, though "Parameter" may be empty.
    if (!main || !parameters)
        return false;

    if (const auto a = main.attribute("Name"))
        Name = Text(a);
    if (const auto a = main.attribute("Desc"))
        Desc = Text(a);
    if (const auto a = main.attribute("Format"))
        Format = Text(a);
    if (const auto a = main.attribute("Ext"))
        Ext = Text(a);
    // Must be read before the items, which look up their captions by it. An unknown kind stays
    // AVCodec.
    if (const auto a = main.attribute("ProfileType")) {
        const QString type = Text(a);
        if (type == u"avcodec")
            ProfileType = TProfileType::AVCodec;
        else if (type == u"wmv")
            ProfileType = TProfileType::WMV;
        else if (type == u"real")
            ProfileType = TProfileType::Real;
    }
    ReadQualityValues(main, "VideoQuality", "VideoQualityValues", VideoQuality, VideoQualityValues);
    ReadQualityValues(main, "AudioQuality", "AudioQualityValues", AudioQuality, AudioQualityValues);
    // The constant-quality list hangs on the same "VideoQuality" flag, whose result is already
    // stored, so this second answer is dropped.
    bool cqSteps = false;
    ReadQualityValues(main, "VideoQuality", "VideoQualityCQValues", cqSteps, VideoQualityCQValues);
    if (IsYes(main.attribute("FrameSize")))
        FrameSize = true;
    if (IsYes(main.attribute("Channels")))
        Channels = true;

    for (const pugi::xml_node node : parameters.children()) {
        if (node.type() != pugi::node_element)
            continue;  // comments, processing instructions
        auto item = std::make_unique<TProfileItem>();
        // One malformed parameter rejects the whole profile; it is not skipped.
        if (!ReadItem(node, ProfileType, *item))
            return false;
        AddItem(std::move(item));
    }
    return !Name.isEmpty() && !Format.isEmpty() && !Ext.isEmpty();
}

// Lists each plain field by hand: a field added to the class must be added here too, or copies
// will silently lack it.
void TProfile::CopyFieldsTo(TProfile& target) const {
    target.FileName = FileName;
    target.Name = Name;
    target.Desc = Desc;
    target.Format = Format;
    target.Ext = Ext;
    target.ProfileType = ProfileType;
    target.VideoQuality = VideoQuality;
    target.AudioQuality = AudioQuality;
    target.FrameSize = FrameSize;
    target.Channels = Channels;
    target.VideoQualityValues = VideoQualityValues;
    target.AudioQualityValues = AudioQualityValues;
    target.VideoQualityCQValues = VideoQualityCQValues;
}

std::unique_ptr<TProfile> TProfile::Clone() const {
    auto copy = std::make_unique<TProfile>();
    CopyTo(*copy);
    return copy;
}

void TProfile::CopyTo(TProfile& target) const {
    // Copying onto itself would otherwise clear the very items about to be copied.
    if (&target == this)
        return;
    // Destroys the target's old items, so pointers got earlier from its Item or FindItem are dead
    // after this.
    target.ClearItems();
    CopyFieldsTo(target);
    for (const auto& item : items_)
        target.AddItem(item->Clone());
}

// The profile keeps ownership. Items live on the heap, so the pointer survives AddItem and ends
// with ClearItems or the profile itself.
TProfileItem* TProfile::Item(int index) const {
    if (index < 0 || index >= ItemCount())
        return nullptr;
    return items_[index].get();
}

// Searches from the front and respects case, so of two items with one name the later is out of
// reach here.
TProfileItem* TProfile::FindItem(const QString& key) const {
    for (const auto& item : items_)
        if (item->Name == key)
            return item.get();
    return nullptr;
}

bool TProfile::GetFrameSize(std::int32_t& width, std::int32_t& height) const {
    width = 0;
    height = 0;
    const TProfileItem* item = FindItem(QStringLiteral("s"));
    if (!item)
        return true;
    // Lower case serves only the comparison with "auto"; the parser gets the text as stored.
    const QString value = item->Value.toLower();
    if (value.isEmpty() || value == u"auto")
        return true;
    if (ParseFrameSize(item->Value, width, height))
        return true;
    // Clears whatever the parser may have left, so that a failure gives 0 by 0 and not half a
    // size.
    width = 0;
    height = 0;
    return false;
}

void SplitCommaList(const QString& text, QStringList& list) {
    list.clear();
    for (const QString& part : text.split(u','))
        if (!part.isEmpty())
            list.append(part);
}

double ProfileNumber(const TProfile& profile, const char* key) {
    const TProfileItem* item = profile.FindItem(QString::fromLatin1(key));
    if (!item)
        return 0;
    const QString value = item->Value.trimmed().toLower();
    if (value.isEmpty() || value == u"auto")
        return 0;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0;
}

std::int32_t ProfileInteger(const TProfile& profile, const char* key) {
    const double n = ProfileNumber(profile, key);
    // The fraction is cut off, so "29.97" gives 29. The range is tested first because converting a
    // double that does not fit is undefined behaviour.
    return n >= INT32_MIN && n <= INT32_MAX ? static_cast<std::int32_t>(n) : 0;
}

// Returns the value as stored, neither trimmed nor lower-cased, unlike ProfileNumber.
QString ProfileText(const TProfile& profile, const char* key) {
    const TProfileItem* item = profile.FindItem(QString::fromLatin1(key));
    return item ? item->Value : QString();
}

// Goes by number: "1" and "-1" are set, while "true" is no number and so reads as not set.
bool ProfileFlag(const TProfile& profile, const char* key) {
    return ProfileNumber(profile, key) != 0;
}

// "128" gives 128000 and "0.5" gives 500. The product is formed as a double and tested before the
// cast, so "2147484", being 2147484000 bits and above the 32-bit limit, gives 0.
std::int32_t ProfileBitrate(const TProfile& profile, const char* key) {
    const double bits = ProfileNumber(profile, key) * 1000;
    return bits >= INT32_MIN && bits <= INT32_MAX ? static_cast<std::int32_t>(bits) : 0;
}

TRateControl RateControlOf(const TProfile& profile) {
    // Only the exact text "cq" selects constant quality; a missing item or any other spelling
    // means average bit rate.
    return ProfileText(profile, "ratecontrol") == u"cq" ? TRateControl::ConstantQuality
                                                        : TRateControl::AverageBitrate;
}

bool OffersRateControl(const TProfile& profile) {
    // Looks only at whether both items exist, not at their values.
    return profile.FindItem(QStringLiteral("ratecontrol")) &&
           profile.FindItem(QStringLiteral("crf"));
}

}  // namespace reelcast
