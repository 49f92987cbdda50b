/*
 * Builds a profile's XML tree in memory, turns it into UTF-8 bytes and can save those bytes to
 * disk. ProfileXml puts the general settings on a Main element and one child per parameter under
 * Parameter, in item order. WriteProfileFile finishes that text before it opens the target, so the
 * file step deals with plain bytes.
 */
#include "profiles/ProfileWriter.h"

#include <QSaveFile>
#include <pugixml.hpp>
#include <sstream>
#include <string>

namespace reelcast {

namespace {

// AVCodec shares the last return with values outside the enumerators, so a string comes back in
// each case. With no default label, compilers can warn when a new enumerator is not handled.
const char* TypeName(TProfileType type) {
    switch (type) {
        case TProfileType::WMV:
            return "wmv";
        case TProfileType::Real:
            return "real";
        case TProfileType::AVCodec:
            break;
    }
    return "avcodec";
}

const char* ItemTypeName(TProfileItemType type) {
    switch (type) {
        case TProfileItemType::Int:
            return "int";
        case TProfileItemType::Float:
            return "float";
        case TProfileItemType::Bool:
            return "bool";
        case TProfileItemType::String:
            break;
    }
    return "string";
}

// The UTF-8 buffer is a temporary that lives until the end of the statement; that is enough,
// because pugixml copies the text.
void Set(pugi::xml_node& node, const char* name, const QString& value) {
    node.append_attribute(name).set_value(value.toUtf8().constData());
}

// A false flag leaves no attribute at all, so "no" is never written.
void SetYes(pugi::xml_node& node, const char* name, bool yes) {
    if (yes)
        node.append_attribute(name).set_value("yes");
}

// Steps are joined in array order and empty ones keep their place: "20" followed by four empty
// steps gives "20,,,,". A disabled quality writes neither attribute, even when steps hold text.
void SetQuality(pugi::xml_node& main, const char* flag, const char* values, bool enabled,
                const std::array<QString, 5>& steps) {
    if (!enabled)
        return;
    main.append_attribute(flag).set_value("yes");
    QStringList parts;
    for (const QString& step : steps)
        parts << step;
    Set(main, values, parts.join(u','));
}

void AddItem(pugi::xml_node& parameters, const TProfileItem& item) {
    // The parameter's name becomes the element's tag, so it has to be a valid XML name for the
    // result to parse.
    pugi::xml_node node = parameters.append_child(item.Name.toUtf8().constData());
    node.append_attribute("Type").set_value(ItemTypeName(item.Type));
    if (item.HasCandidates()) {
        QStringList texts, values;
        // Both lists are filled in one pass, so equal positions belong together: Low/1 and High/2
        // give "Low,High" and "1,2".
        for (int i = 0; i < item.CandidateCount(); ++i) {
            texts << item.Candidate(i)->Text;
            values << item.Candidate(i)->Value;
        }
        Set(node, "CandidatesItems", texts.join(u','));
        Set(node, "CandidatesValues", values.join(u','));
    }
    SetYes(node, "IsVideoOption", item.IsVideoOption);
    SetYes(node, "IsAudioOption", item.IsAudioOption);
    SetYes(node, "IsExpert", item.IsExpert);
    Set(node, "DefaultValue", item.Value);
    node.append_attribute("MinValue").set_value(item.MinValue);
    node.append_attribute("MaxValue").set_value(item.MaxValue);
    SetYes(node, "ReadOnly", item.ReadOnly);
    // The reader takes a missing AllowEdit or Visible for "no".
    SetYes(node, "AllowEdit", item.AllowEdit);
    SetYes(node, "Visible", item.Visible);
}

}  // namespace

QByteArray ProfileXml(const TProfile& profile) {
    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    // Has to agree with the encoding passed to save below.
    declaration.append_attribute("encoding").set_value("UTF-8");
    pugi::xml_node root = doc.append_child("Profile");
    pugi::xml_node main = root.append_child("Main");
    Set(main, "Name", profile.Name);
    Set(main, "Desc", profile.Desc);
    Set(main, "Format", profile.Format);
    Set(main, "Ext", profile.Ext);
    main.append_attribute("ProfileType").set_value(TypeName(profile.ProfileType));
    SetQuality(main, "VideoQuality", "VideoQualityValues", profile.VideoQuality,
               profile.VideoQualityValues);
    SetQuality(main, "AudioQuality", "AudioQualityValues", profile.AudioQuality,
               profile.AudioQualityValues);
    // The quality numbers of a profile that encodes for constant quality as well.
    if (profile.VideoQuality && !profile.VideoQualityCQValues[0].isEmpty()) {
        // Only the first entry decides whether the list is written; later empty ones still keep
        // their positions.
        QStringList numbers;
        for (const QString& step : profile.VideoQualityCQValues)
            numbers << step;
        Set(main, "VideoQualityCQValues", numbers.join(u','));
    }
    SetYes(main, "FrameSize", profile.FrameSize);
    SetYes(main, "Channels", profile.Channels);
    pugi::xml_node parameters = root.append_child("Parameter");
    for (int i = 0; i < profile.ItemCount(); ++i)
        AddItem(parameters, *profile.Item(i));
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

TResult WriteProfileFile(const TProfile& profile, const QString& path) {
    const QByteArray bytes = ProfileXml(profile);
    QSaveFile file(path);
    // The order matters: commit is reached only after a complete write, and without it QSaveFile
    // drops its temporary file and leaves an existing target as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return TFailure{TFailureKind::OutputUnwritable, path, file.errorString(), 0, 0};
    return TResult::Success();
}

}  // namespace reelcast
