#ifndef ZEL_TESTS_ASSETS_UITEST_H
#define ZEL_TESTS_ASSETS_UITEST_H

// Shared by the UI suites: widgets and definitions made in a few lines.

#include "assets/kzeluidefinition.h"
#include "assets/kzeluiimporter.h"
#include "assets/kzeluiwidgetdefinition.h"
#include "core/xmlhelper.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzeltypedproperty.h"

#include <libxml/parser.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

using UIAttributes = std::initializer_list<std::pair<const char*, const char*>>;

inline void SetText(KZelObject& object, const char* name, const char* value)
{
    KZelProperty property = KZelProperty::Create(&object, DTString, name, "");
    const KString text(value);
    property.Set(&text, eZelTypeString);
}

inline KString TextOf(const KZelObject& object, const char* name)
{
    KString text;
    object.FindProperty(name, true).Get(&text, eZelTypeString);
    return text;
}

/// A widget of the registered kind (a plain widget definition for an unknown one).
inline KZelUIWidgetDefinition* MakeWidget(KZelSdkManager& manager, const char* kind, UIAttributes attributes = {})
{
    const kZelClassId id = manager.FindClass((std::string("KZelUIWidget") + kind).c_str());
    KZelUIWidgetDefinition* widget =
        id.IsValid() ? KZelCheckedCast<KZelUIWidgetDefinition>(manager.CreateNewObjectFromClassId(id, kind))
                     : KZelUIWidgetDefinition::Create(&manager, kind);
    for (const auto& attribute : attributes)
        SetText(*widget, attribute.first, attribute.second);
    return widget;
}

/// The definition a UI document gives, read from text; null when the importer refuses it.
inline KZelUIDefinition* ReadDefinition(KZelSdkManager& manager, const std::string& xml, const char* path = "test.ui")
{
    xmlNode* root = XmlHelper::getBufferRootNode(xml.c_str(), XML_PARSE_NOBLANKS);
    if (!root)
        return nullptr;
    KZelUIImporter* importer = KZelUIImporter::Create(&manager, "UIImporter");
    KZelUIDefinition* definition = importer->ImportUIDefinitionFromXML(root, path, nullptr);
    importer->Destroy();
    XmlHelper::freeXmlDoc(root);
    return definition;
}

/// The widgets nested directly in a definition or widget, in order.
inline std::vector<KZelUIWidgetDefinition*> WidgetsOf(const KZelObject& parent)
{
    std::vector<KZelUIWidgetDefinition*> widgets;
    const int count = parent.GetSrcObjectCount(KZelUIWidgetDefinition::ClassId);
    for (int i = 0; i < count; ++i)
        widgets.push_back(static_cast<KZelUIWidgetDefinition*>(parent.GetSrcObject(KZelUIWidgetDefinition::ClassId, i)));
    return widgets;
}

inline std::string KindOf(const KZelObject& widget) { return widget.GetRuntimeClassId().GetName(); }

} // namespace zeltest

#endif
