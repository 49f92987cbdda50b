/*
 * Reads the catalogue XML into a tree of categories, formats and profiles, and turns a catalogue
 * entry into a file path. LoadFromFile fetches the bytes and hands them to LoadFromBytes, which
 * builds everything in local variables and assigns the members only at the end, so a false result
 * leaves the object unchanged. GetProfileDeploy holds the one shared object, which has no
 * categories until a load succeeds. CatalogueProfilePath works on a single entry and doesn't
 * consult that object.
 */
#include "profiles/ProfileDeploy.h"

#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>

#include <QDir>

#include "core/ProductInfo.h"
#include "core/ProgramFolder.h"
#include "profiles/OwnProfiles.h"

namespace reelcast {

namespace {

// The fallback applies only when the attribute is absent; one that is present but empty gives an
// empty string.
QString Attr(const pugi::xml_node& node, const char* name, const QString& current) {
    const pugi::xml_attribute a = node.attribute(name);
    return a ? QString::fromUtf8(a.value()) : current;
}

bool Named(const pugi::xml_node& node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

}  // namespace

bool TProfileDeploy::LoadFromFile(const QString& path) {
    std::optional<QByteArray> bytes;
    try {
        bytes = ReadDataFile(path, true);
    } catch (const std::runtime_error&) {
        // A runtime_error from reading and an empty optional both end as false; other exceptions
        // pass through to the caller.
        return false;
    }
    return bytes && LoadFromBytes(*bytes);
}

bool TProfileDeploy::LoadFromBytes(const QByteArray& xml) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size())))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "ProfileDeploy") != 0)
        return false;

    // Sizes are read into a copy first, so a bad one leaves the catalogue as it was.
    const std::pair<const char*, std::int32_t*> sizes[] = {
        {"CategoryButtonWidth", &CategoryButtonWidth}, {"CategoryIconWidth", &CategoryIconWidth},
        {"CategoryIconHeight", &CategoryIconHeight},   {"FormatButtonWidth", &FormatButtonWidth},
        {"FormatIconWidth", &FormatIconWidth},         {"FormatIconHeight", &FormatIconHeight},
        {"ProfileIconWidth", &ProfileIconWidth},       {"ProfileIconHeight", &ProfileIconHeight},
    };
    std::int32_t values[std::size(sizes)];
    for (size_t i = 0; i < std::size(sizes); ++i) {
        // A missing attribute keeps the member's present value, so CategoryButtonWidth stays 180
        // on a first load that doesn't name it.
        values[i] = *sizes[i].second;
        if (const pugi::xml_attribute a = root.attribute(sizes[i].first)) {
            bool ok = false;
            values[i] = QString::fromUtf8(a.value()).toInt(&ok, 10);
            if (!ok)
                return false;
        }
    }
    // The Category element must exist, but it may be empty: the load then succeeds with no
    // categories.
    const pugi::xml_node category = root.child("Category");
    if (!category)
        return false;

    std::vector<TCategoryInfo> categories;
    for (const pugi::xml_node c : category.children()) {
        const pugi::xml_node formats = c.child("Formats");
        // An unknown element or one without a Formats child is skipped, and the load goes on with
        // its siblings.
        if (!Named(c, "CategoryInfo") || !formats)
            continue;
        TCategoryInfo info{Attr(c, "Caption", {}), Attr(c, "IconFileName", {}), {}};
        for (const pugi::xml_node f : formats.children()) {
            const pugi::xml_node profiles = f.child("Profiles");
            if (!Named(f, "FormatInfo") || !profiles)
                continue;
            TFormatInfo format{Attr(f, "Caption", {}), Attr(f, "IconFileName", {}), {}};
            for (const pugi::xml_node p : profiles.children()) {
                if (!Named(p, "ProfileInfo"))
                    continue;
                format.Profiles.push_back({Attr(p, "ProfileName", {}), Attr(p, "Ext", {}),
                                           Attr(p, "ProfileFile", {}), Attr(p, "IconFileName", {}),
                                           Attr(p, "Desc", {})});
            }
            info.Formats.push_back(std::move(format));
        }
        categories.push_back(std::move(info));
    }
    for (size_t i = 0; i < std::size(sizes); ++i)
        *sizes[i].second = values[i];
    Categories = std::move(categories);
    return true;
}

QString CatalogueProfilePath(const TProfileInfo& profile) {
    const QString& file = profile.ProfileFile;
    // The catalogue only names files inside its folders.
    const QString clean = QDir::cleanPath(file);
    // The test runs on the cleaned path, so "a/../../b" is caught as "../b", while the text joined
    // below is the original one.
    if (file.isEmpty() || QDir::isAbsolutePath(file) || clean == QStringLiteral("..") ||
        clean.startsWith(QStringLiteral("../")) || file.contains(u'\\'))
        return {};
    if (!profile.Own)
        return GetProgramFolder() + ProductInfo().ProfilePath + file;
    // The user's own profiles lie directly in their folder, so a name with a slash gives an empty
    // path. Nothing adds a separator when joining, so the folder text must end with one.
    const QString folder = OwnProfileFolder();
    return folder.isEmpty() || file.contains(u'/') ? QString() : folder + file;
}

TProfileDeploy& GetProfileDeploy() {
    static TProfileDeploy deploy;
    return deploy;
}

}  // namespace reelcast
