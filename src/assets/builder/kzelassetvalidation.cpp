// Validation of assets and presets while the description documents are walked: pending
// elements, the content of values and UI documents pulled in, and the references recorded.

#include "assets/builder/kzelassetbuilderimpl.h"
#include "assets/kzeluiimporter.h"
#include "core/xmlhelper.h"
#include "manager/kzelsdkmanager.h"

#include <charconv>

namespace zelsdk_2012_0 {

namespace {

// Checks asset and preset elements and registers the good ones by type and UID in mAssets and
// mPresets. On the way, UI and value documents named by an element are opened, checked and copied
// beneath it, so the element then carries their content itself. References met in values and
// preset bases collect in mReferences without being looked up. hasMissingReferences resolves them
// against both maps, so it belongs after the last element has been accumulated.
bool IsAssetType(const KString& type)
{
    for (const char* known : {"material", "light", "environment", "map", "swatch"})
        if (type == known)
            return true;
    return false;
}

} // namespace

/// The 16 numbers of a matrix text, read as 16 blank-separated "%lf" conversions would read
/// them, whatever the process locale; false when one is missing.
bool KZelReadMatrix44Text(const char* text, double (&values)[16])
{
    // A null text is read as an empty one and fails at the first number.
    const char* p = text ? text : "";
    const char* end = p + std::char_traits<char>::length(p);
    // Numbers need no blank between them: "1-2" gives 1 and then -2. On failure the values read so
    // far have already been overwritten.
    for (double& value : values) {
        // from_chars does not skip leading blanks, so the space and the characters from tab to
        // carriage return are passed over here.
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        // from_chars rejects a leading plus, so "+5" is read from the 5. In "+-5" the plus stays
        // and makes the conversion fail; otherwise the text would pass as -5.
        if (*p == '+' && p[1] != '-')
            ++p;
        const auto result = std::from_chars(p, end, value);
        if (result.ec == std::errc::invalid_argument)
            return false;
        // Out of range still reads as a number, as the C conversion does.
        p = result.ptr;
    }
    // Text after the sixteenth number is not looked at.
    return true;
}

namespace {

bool HasSixteenNumbers(const KString& text)
{
    // Only the success of the reading counts here; the numbers are dropped.
    double values[16];
    return KZelReadMatrix44Text(text.Buffer(), values);
}

} // namespace

// Stores the node pointer and not a copy, so the element's document has to stay open as long as
// mAssets is used. A rejected element is not registered, which leaves its UID free for a later
// one.
void KZelAssetBuilder::Impl::accumulateAsset(xmlNode* element)
{
    KString uid;
    KString type;
    if (validateAsset(element, uid, type))
        mAssets[type.Buffer()][uid.Buffer()] = element;
}

// Works like accumulateAsset, with mPresets as the target; the node must likewise outlive the map
// entry.
void KZelAssetBuilder::Impl::accumulatePreset(xmlNode* element)
{
    KString uid;
    KString type;
    if (validatePreset(element, uid, type))
        mPresets[type.Buffer()][uid.Buffer()] = element;
}

// Checks run from the cheap tags to the external documents and stop at the first failure. The
// element is not registered here: accumulateAsset does that on true, which is why the duplicate
// test does not find the element itself.
bool KZelAssetBuilder::Impl::validateAsset(xmlNode* element, KString& outUID, KString& outType)
{
    if (!element)
        return false;
    xmlNode* nameElement = XmlHelper::findFirstChild(element, "name");
    if (!nameElement || !XmlHelper::hasProp(nameElement, "val")) {
        reportError("Tag name is mandatory for assets");
        return false;
    }
    const KString name = XmlHelper::getStringProp(nameElement, "val");
    if (name.IsEmpty()) {
        reportError("Tag name cannot be empty");
        return false;
    }
    xmlNode* uidElement = XmlHelper::findFirstChild(element, "UID");
    if (!uidElement) {
        reportError("Missing UID (non-localized, unique asset name) for asset %s", name.Buffer());
        return false;
    }
    const KString uid = XmlHelper::getStringProp(uidElement, "val");
    if (uid.IsEmpty()) {
        reportError("Tag UID cannot be empty for asset %s", name.Buffer());
        return false;
    }
    xmlNode* typeElement = XmlHelper::findFirstChild(element, "type");
    if (!typeElement) {
        reportError("Tag type is mandatory for asset %s (%s)", uid.Buffer(), name.Buffer());
        return false;
    }
    const KString type = XmlHelper::getStringProp(typeElement, "val");
    if (type.IsEmpty() || !IsAssetType(type)) {
        reportError("Invalid type '%s' for asset %s", type.Buffer(), uid.Buffer());
        return false;
    }
    // Changes the tree by attaching the imported UI, so an asset rejected further down may already
    // carry it.
    if (!validateAssetUI(element, uid.Buffer())) {
        reportError("Invalid UI definition for asset %s (%s)", uid.Buffer(), name.Buffer());
        return false;
    }
    // Set before the remaining checks, so filled outputs do not mean success; callers must go by
    // the return value.
    outType = type;
    outUID = uid;
    // UIDs are unique within a type only: a material and a map may both be called "Oak".
    if (mAssets[type.Buffer()].count(uid.Buffer())) {
        reportError("Duplicate asset name %s (%s)", uid.Buffer(), name.Buffer());
        return false;
    }
    // Assets and presets of one type share their names, because a reference gives just type and
    // UID and could not tell the two apart.
    if (mPresets[type.Buffer()].count(uid.Buffer())) {
        reportError("Asset %s (%s) cannot use the same name as an existing preset", uid.Buffer(), name.Buffer());
        return false;
    }
    if (!validateAssetPreset(element, uid.Buffer(), type.Buffer())) {
        reportError("Rejected invalid asset %s (%s)", uid.Buffer(), name.Buffer());
        return false;
    }
    return true;
}

// Follows validateAsset, but the type comes from the "type" attribute of the base tag, whose "val"
// names the UID the preset builds on.
bool KZelAssetBuilder::Impl::validatePreset(xmlNode* element, KString& outUID, KString& outType)
{
    if (!element)
        return false;
    xmlNode* nameElement = XmlHelper::findFirstChild(element, "name");
    if (!nameElement || !XmlHelper::hasProp(nameElement, "val")) {
        reportError("Tag name is mandatory for presets");
        return false;
    }
    const KString name = XmlHelper::getStringProp(nameElement, "val");
    if (name.IsEmpty()) {
        reportError("Tag name cannot be empty");
        return false;
    }
    xmlNode* uidElement = XmlHelper::findFirstChild(element, "UID");
    if (!uidElement) {
        reportError("Missing UID (non-localized, unique preset name) for preset %s", name.Buffer());
        return false;
    }
    const KString uid = XmlHelper::getStringProp(uidElement, "val");
    if (uid.IsEmpty()) {
        reportError("Tag UID cannot be empty for preset %s", name.Buffer());
        return false;
    }
    xmlNode* base = XmlHelper::findFirstChild(element, "base");
    if (!base) {
        reportError("Tag base is mandatory for preset %s (%s)", uid.Buffer(), name.Buffer());
        return false;
    }
    if (!XmlHelper::hasProp(base, "val")) {
        reportError("Tag base needs a value for preset %s (%s)", uid.Buffer(), name.Buffer());
        return false;
    }
    const KString type = XmlHelper::getStringProp(base, "type");
    if (type.IsEmpty() || !IsAssetType(type)) {
        reportError("Invalid type '%s' for preset '%s'", type.Buffer(), uid.Buffer());
        return false;
    }
    outType = type;
    outUID = uid;
    if (mPresets[type.Buffer()].count(uid.Buffer())) {
        reportError("Duplicate preset with UID %s", uid.Buffer());
        return false;
    }
    if (mAssets[type.Buffer()].count(uid.Buffer())) {
        reportError("Preset %s cannot use the same name as an existing asset", uid.Buffer());
        return false;
    }
    if (!validateAssetPreset(element, uid.Buffer(), type.Buffer())) {
        reportError("Rejected invalid preset %s", uid.Buffer());
        return false;
    }
    // Recorded last, so a rejected preset adds no base reference. Preset "OakDark" on material
    // "Oak" adds the pair ("Oak", "OakDark") under "material".
    mReferences[type.Buffer()].emplace(XmlHelper::getStringProp(base, "val").Buffer(), uid.Buffer());
    return true;
}

// Walks the subtree depth first and stops at the first failure; a null node counts as valid.
bool KZelAssetBuilder::Impl::validateAssetUI(xmlNode* node, const char* assetUID)
{
    if (!node)
        return true;
    // Children come before the node itself, so the UI copy appended below is not walked in turn.
    for (xmlNode* child = node->children; child; child = child->next)
        if (!validateAssetUI(child, assetUID))
            return false;
    if (node->type != XML_ELEMENT_NODE || !XmlHelper::isTag(node, "ui"))
        return true;
    if (!XmlHelper::hasProp(node, "val")) {
        reportError("Missing 'val' attribute for ui tag in asset %s", assetUID);
        return false;
    }
    xmlNode* root = openDocument(XmlHelper::getStringProp(node, "val").Buffer());
    if (!root)
        return false;
    // The importer is needed for validation only and is destroyed on the failing and the
    // succeeding path.
    KZelUIImporter* importer = KZelUIImporter::Create(mManager, "UIImporter");
    if (!importer || !importer->ValidateUIDefinition(root)) {
        reportError("Invalid UI definition for asset %s", assetUID);
        closeDocument(root->doc);
        if (importer)
            importer->Destroy();
        return false;
    }
    importer->Destroy();
    // A deep copy made for the target document; it has to be taken before the source document is
    // closed, as root belongs to that one.
    xmlNode* copy = xmlDocCopyNode(root, node->doc, 1);
    closeDocument(root->doc);
    // Once attached, the copy belongs to the tree. If attaching fails it is still owned here and
    // must be freed; xmlFreeNode accepts null, which covers a failed copy.
    if (!copy || !xmlAddChild(node, copy)) {
        xmlFreeNode(copy);
        return false;
    }
    return true;
}

// Looks at direct children only. An element without a "values" tag that names a document is valid
// as it stands.
bool KZelAssetBuilder::Impl::validateAssetPreset(xmlNode* element, const char* uid, const char* type)
{
    if (!element)
        return false;
    for (xmlNode* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE || !XmlHelper::isTag(child, "values") || !XmlHelper::hasProp(child, "val"))
            continue;
        xmlNode* root = openDocument(XmlHelper::getStringProp(child, "val").Buffer());
        if (!root)
            return false;
        // A "Properties" child of the root is preferred; a "preset" node is the fallback.
        xmlNode* values = XmlHelper::findFirstChild(root, "Properties");
        if (!values)
            values = XmlHelper::findFirstNode(root, "preset");
        // Validation precedes the copy, so content that fails is never attached to the element.
        if (!values || !validateValues(values, uid, type)) {
            closeDocument(root->doc);
            return false;
        }
        xmlNode* copy = xmlDocCopyNode(values, child->doc, 1);
        closeDocument(root->doc);
        if (!copy || !xmlAddChild(child, copy)) {
            xmlFreeNode(copy);
            return false;
        }
    }
    return true;
}

// Recurses through a values tree, checking named elements and recording their references; unnamed
// nodes are just passed through to their children.
bool KZelAssetBuilder::Impl::validateValues(xmlNode* node, const char* ownerUID, const char* ownerType)
{
    if (!node || !ownerUID || !ownerType)
        return false;
    if (node->type == XML_ELEMENT_NODE && XmlHelper::hasProp(node, "name")) {
        const KString name = XmlHelper::getStringProp(node, "name");
        if (XmlHelper::hasProp(node, "ref")) {
            if (!XmlHelper::hasProp(node, "type")) {
                reportError("Type must be specified when doing a reference to an asset or preset for material %s",
                            name.Buffer());
                return false;
            }
            const KString type = XmlHelper::getStringProp(node, "type");
            if (!IsAssetType(type)) {
                reportError("Invalid type '%s' for reference '%s'", type.Buffer(), name.Buffer());
                return false;
            }
            if (node->children && !validateValues(node->children, name.Buffer(), type.Buffer()))
                return false;
            // The target may be defined later, so its existence is not tested here. The second
            // part is the name of the referring element, which hasMissingReferences prints after
            // "from".
            mReferences[type.Buffer()].emplace(XmlHelper::getStringProp(node, "ref").Buffer(), name.Buffer());
        } else if (XmlHelper::isTag(node, "matrix44") &&
                   !HasSixteenNumbers(XmlHelper::getStringProp(node, "val"))) {
            reportError("Malformed matrix44 value for material %s", name.Buffer());
            return false;
        }
    }
    for (xmlNode* child = node->children; child; child = child->next)
        if (!validateValues(child, ownerUID, ownerType))
            return false;
    return true;
}

// Returns true when something is missing, and reports every unresolved reference instead of
// stopping at the first.
bool KZelAssetBuilder::Impl::hasMissingReferences()
{
    bool missing = false;
    for (const auto& byType : mReferences) {
        bool typeShown = false;
        for (const auto& reference : byType.second) {
            // The lookup stays within the type: a map called "Oak" does not satisfy a material
            // reference to "Oak". Indexing may add an empty type entry to mAssets or mPresets, but
            // mReferences, which is being iterated, is not touched.
            if (mAssets[byType.first].count(reference.first) || mPresets[byType.first].count(reference.first))
                continue;
            if (!missing)
                reportError("Unresolved references detected (maybe CasIng ProBlems?): ");
            // The heading appears once per type and only for types with a missing target, since
            // typeShown starts afresh for each type while missing spans them all.
            if (!typeShown)
                reportError("\t%s", byType.first.c_str());
            reportError("\t\tMissing %s from %s", reference.first.c_str(), reference.second.c_str());
            missing = true;
            typeShown = true;
        }
    }
    return missing;
}

} // namespace zelsdk_2012_0
