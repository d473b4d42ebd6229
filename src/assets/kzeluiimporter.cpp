/*
 * Reads an XML UI document into a definition object with connected widgets, or checks such a
 * document without creating anything. The path overload parses the file and hands its root to the
 * node overload, which creates the definition, lets Read fill it and destroys it if Read fails.
 * Read takes the title from PageInfo and passes the content of Fields to ConnectWidgets, which
 * nests widgets as the elements are nested. Validation walks the same elements but just looks up
 * their classes.
 */
#include "assets/kzeluiimporter.h"

#include "assets/kzeluidefinition.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "core/xmlhelper.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"

#include <libxml/tree.h>

#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

constexpr size_t kMaxObjectName = 2047;

const char* Text(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The text of a node's content (an element's text at any depth), freed at once.
KString ContentOf(const xmlNode* node)
{
    xmlChar* content = node ? xmlNodeGetContent(node) : nullptr;
    const KString text(content ? Text(content) : "");
    xmlFree(content);
    return text;
}

// The file name without folders (either separator) and without its last extension.
KString DefinitionName(const char* path)
{
    const KString text(path ? path : "");
    const int slash = text.ReverseFind('/');
    const int backslash = text.ReverseFind('\\');
    // Without a separator both searches give -1 and start is 0. The dot is looked for after this
    // cut, so one in a folder name does not count: "ui.d/Camera.v2.xml" has start 5 and gives
    // "Camera.v2".
    const int start = (slash > backslash ? slash : backslash) + 1;
    KString name = text.Mid(static_cast<size_t>(start));
    const int dot = name.ReverseFind('.');
    return dot >= 0 ? name.Left(static_cast<size_t>(dot)) : name;
}

void SetString(KZelObject& object, const char* name, const KString& value)
{
    KZelProperty property = KZelProperty::Create(&object, DTString, name, "");
    if (property.IsValid())
        property.Set(&value, eZelTypeString);
}

bool IsElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

} // namespace

KZelUIDefinition* KZelUIImporter::ImportUIDefinitionFromXML(const char* path, KZelObject* parent)
{
    xmlNode* root = XmlHelper::getFileRootNode(path, XML_PARSE_NOBLANKS);
    if (!root) {
        XmlHelper::Error("Cannot read file %s", path, nullptr);
        return nullptr;
    }
    KZelUIDefinition* definition = ImportUIDefinitionFromXML(root, path, parent);
    // The tree is freed on success and failure alike; the definition was filled from KString
    // copies, so it does not depend on the nodes.
    XmlHelper::freeXmlDoc(root);
    return definition;
}

KZelUIDefinition* KZelUIImporter::ImportUIDefinitionFromXML(xmlNode* node, const char* path, KZelObject* parent)
{
    if (!node || !path)
        return nullptr;
    const KString name = DefinitionName(path);
    KZelUIDefinition* definition = parent ? KZelUIDefinition::Create(parent, name.Buffer())
                                          : KZelUIDefinition::Create(GetZelSdkManager(), name.Buffer());
    if (!definition)
        return nullptr;
    if (!Read(node, *definition)) {
        definition->Destroy();
        return nullptr;
    }
    return definition;
}

bool KZelUIImporter::Read(xmlNode* node, KZelUIDefinition& definition)
{
    xmlNode* ui = XmlHelper::findFirstNode(node, "brxui");
    if (!ui)
        return false;
    xmlNode* pageInfo = XmlHelper::findFirstChild(ui, "PageInfo");
    if (pageInfo)
        SetPageInfo(pageInfo, definition);
    xmlNode* fields = XmlHelper::findFirstChild(ui, "Fields");
    if (fields)
        ConnectWidgets(fields->children, definition);
    // Presence is enough: an empty Fields element gives a definition without widgets and still
    // counts as read.
    return pageInfo || fields;
}

bool KZelUIImporter::ValidateUIDefinition(xmlNode* node)
{
    xmlNode* ui = XmlHelper::findFirstNode(node, "brxui");
    if (!ui)
        return false;
    xmlNode* fields = XmlHelper::findFirstChild(ui, "Fields");
    // Missing or empty Fields passes, so a bare UI element is valid here although Read answers
    // false for it.
    return fields && fields->children ? ValidateWidgets(fields->children) : true;
}

KString KZelUIImporter::GetId(xmlNode* element) { return XmlHelper::getStringProp(element, "id"); }

KString KZelUIImporter::GetTypeName(xmlNode* element)
{
    return KString(element && element->name ? Text(element->name) : "");
}

void KZelUIImporter::SetPageInfo(xmlNode* pageInfo, KZelUIDefinition& definition)
{
    xmlNode* title = XmlHelper::findFirstChild(pageInfo, "Title");
    if (!title)
        return;
    // The property is named as the element is spelled in the document, so "title" yields a
    // property "title". An empty element has no child and gives an empty text.
    SetString(definition, GetTypeName(title).Buffer(), ContentOf(title->children).UnPad(KString::ePadBoth));
}

void KZelUIImporter::SetWidgetProperties(xmlNode* element, KZelObject& widget)
{
    for (xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        // libxml2 accepts an attribute in place of a node here, as both structures begin with the
        // same fields; the content is the attribute's value.
        if (attribute->name)
            SetString(widget, Text(attribute->name), ContentOf(reinterpret_cast<xmlNode*>(attribute)));
    }
}

KZelUIWidgetDefinition* KZelUIImporter::CreateWidgetDefinitionInstance(xmlNode* element, const char* parentName)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager)
        return nullptr;
    // Names spell out the nesting: owner "Camera" and id "pos" give "Camera::pos", and id "x"
    // inside that gives "Camera::pos::x". They grow with depth, hence the cut to kMaxObjectName.
    KString name = KString(parentName ? parentName : "") + "::" + GetId(element);
    if (name.GetLen() > kMaxObjectName)
        name = name.Left(kMaxObjectName);
    const kZelClassId kind = manager->FindClass((KString("KZelUIWidget") + GetTypeName(element)).Buffer());
    if (kind.IsValid()) {
        KZelObject* made = manager->CreateNewObjectFromClassId(kind, name.Buffer());
        if (KZelUIWidgetDefinition* widget = KZelCheckedCast<KZelUIWidgetDefinition>(made))
            return widget;
        // A class of that name that makes no widget: the element is an unknown kind.
        if (made)
            made->Destroy();
    }
    // An unknown kind still gets a generic widget, so its attributes and nested elements are kept.
    return KZelUIWidgetDefinition::Create(manager, name.Buffer());
}

void KZelUIImporter::ConnectWidgets(xmlNode* first, KZelObject& parent)
{
    // Document order, a widget before the widgets nested in it; the walk keeps its own
    // stack of the next sibling to read at each open level.
    std::vector<std::pair<xmlNode*, KZelObject*>> pending{{first, &parent}};
    while (!pending.empty()) {
        xmlNode* node = pending.back().first;
        KZelObject* owner = pending.back().second;
        // Null marks the end of a level; popping it resumes the level above at its saved sibling.
        if (!node) {
            pending.pop_back();
            continue;
        }
        // Saved before the children are pushed, since emplace_back puts a new entry on top.
        pending.back().first = node->next;
        if (!IsElement(node))
            continue;
        KZelUIWidgetDefinition* widget = CreateWidgetDefinitionInstance(node, owner->GetName());
        if (!widget)
            continue;
        owner->ConnectSrcObject(widget);
        SetWidgetProperties(node, *widget);
        if (node->children)
            pending.emplace_back(node->children, widget);
    }
}

bool KZelUIImporter::ValidateWidgets(xmlNode* first)
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager)
        return false;
    std::vector<xmlNode*> pending{first};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        if (!node) {
            pending.pop_back();
            continue;
        }
        pending.back() = node->next;
        if (!IsElement(node))
            continue;
        // The first unregistered element name ends the check; whether the class makes widgets is
        // not tested.
        if (!manager->FindClass((KString("KZelUIWidget") + GetTypeName(node)).Buffer()).IsValid())
            return false;
        if (node->children)
            pending.push_back(node->children);
    }
    return true;
}

} // namespace zelsdk_2012_0
