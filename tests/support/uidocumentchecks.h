#ifndef ZEL_TESTS_SUPPORT_UIDOCUMENTCHECKS_H
#define ZEL_TESTS_SUPPORT_UIDOCUMENTCHECKS_H

// One outside text read as a UI definition document, validated, imported and built into a
// tree of recording nodes, with the promises the fuzz target and the replaying suite check.

#include "assets/kzeluibuilder.h"
#include "assets/kzeluidefinition.h"
#include "assets/kzeluiimporter.h"
#include "assets/kzeluiinstance.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "core/xmlhelper.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "support/uifakes.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <string>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

struct UIDocumentOutcome
{
    bool mImported = false;
    /// The first promise that did not hold; empty when all held.
    std::string mBroken;
};

namespace uidocument {

// The elements from first along its siblings, at any depth (the importer's widgets); named
// counts only those of that exact name.
inline int CountElements(xmlNode* first, const char* named = nullptr)
{
    int count = 0;
    std::vector<xmlNode*> pending{first};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE)
                continue;
            if (!named || std::strcmp(reinterpret_cast<const char*>(node->name), named) == 0)
                ++count;
            pending.push_back(node->children);
        }
    }
    return count;
}

inline std::vector<KZelObject*> WidgetsBelow(KZelObject& top)
{
    std::vector<KZelObject*> widgets;
    std::vector<KZelObject*> pending{&top};
    while (!pending.empty()) {
        KZelObject* object = pending.back();
        pending.pop_back();
        const int count = object->GetSrcObjectCount(KZelUIWidgetDefinition::ClassId);
        for (int i = 0; i < count; ++i) {
            KZelObject* widget = object->GetSrcObject(KZelUIWidgetDefinition::ClassId, i);
            widgets.push_back(widget);
            pending.push_back(widget);
        }
    }
    return widgets;
}

} // namespace uidocument

/// Reads the bytes. The shown object carries a bool "b", an enumeration "e" of three values
/// and a float "f", for the rules a document may hold. Every object made is destroyed again.
inline UIDocumentOutcome CheckUIDocument(KZelSdkManager& manager, const std::string& bytes)
{
    UIDocumentOutcome outcome;
    const auto broken = [&outcome](const char* promise) {
        if (outcome.mBroken.empty())
            outcome.mBroken = promise;
    };
    xmlNode* root = XmlHelper::getMemoryRootNode(bytes.data(), bytes.size(), "fuzz.ui", XML_PARSE_NOBLANKS);
    if (!root)
        return outcome;
    const int objects = manager.GetObjectCount();
    KZelUIImporter* importer = KZelUIImporter::Create(&manager, "UIImporter");
    const bool valid = importer->ValidateUIDefinition(root);
    KZelUIDefinition* definition = importer->ImportUIDefinitionFromXML(root, "fuzz.ui", nullptr);
    importer->Destroy();
    outcome.mImported = definition != nullptr;
    xmlNode* ui = XmlHelper::findFirstNode(root, "brxui");
    xmlNode* fields = XmlHelper::findFirstChild(ui, "Fields");
    if (valid && !ui)
        broken("a document without UI element is not valid");
    if (!definition) {
        if (ui && (fields || XmlHelper::findFirstChild(ui, "PageInfo")))
            broken("a UI element with fields or page information is imported");
        if (manager.GetObjectCount() != objects)
            broken("a refused document leaves no object");
        XmlHelper::freeXmlDoc(root);
        return outcome;
    }

    const std::vector<KZelObject*> widgets = uidocument::WidgetsBelow(*definition);
    if (static_cast<int>(widgets.size()) != (fields ? uidocument::CountElements(fields->children) : 0))
        broken("one widget per widget element");
    // "Definition" names the base class itself, which is registered too.
    int plain = 0;
    for (KZelObject* widget : widgets) {
        if (std::strlen(widget->GetName()) > 2047)
            broken("widget names are at most 2047 bytes");
        if (widget->GetRuntimeClassId() == KZelUIWidgetDefinition::ClassId)
            ++plain;
    }
    if (valid && fields && plain > uidocument::CountElements(fields->children, "Definition"))
        broken("a valid document names registered kinds only");
    XmlHelper::freeXmlDoc(root);

    KZelObject* shown = KZelObject::Create(&manager, "shown");
    KZelProperty::Create(shown, DTBool, "b");
    KZelProperty e = KZelProperty::Create(shown, DTEnum, "e");
    for (const char* value : {"first", "second", "third"})
        e.AddEnumValue(value);
    KZelProperty f = KZelProperty::Create(shown, DTFloat, "f");
    {
        UIRecord record;
        FakeNode top(record);
        KZelUIBuilder builder;
        KZelUIInstance* instance = builder.Build(*definition, *shown, top);
        if (!instance) {
            broken("a fresh root is built");
        } else {
            // Rules see the changes, whatever they say.
            const int second = 1;
            e.Set(&second, eZelTypeInt);
            const float half = 0.5f;
            f.Set(&half, eZelTypeFloat);
            for (KZelObject* widget : widgets) {
                KString id;
                widget->FindProperty("id", true).Get(&id, eZelTypeString);
                KZelUINode* node = instance->FindNode(id);
                if (!id.IsEmpty() && (!node || node->GetName() != id))
                    broken("every widget's node is found by its id");
            }
            builder.Destroy(instance);
            if (top.GetChildren().GetCount() != 0)
                broken("destroying the instance empties the root");
        }
    }
    shown->Destroy();
    for (KZelObject* widget : widgets)
        widget->Destroy();
    definition->Destroy();
    if (manager.GetObjectCount() != objects)
        broken("every object made is gone again");
    return outcome;
}

} // namespace zeltest

#endif
