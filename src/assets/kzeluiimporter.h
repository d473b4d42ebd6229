#ifndef ZEL_ASSETS_KZELUIIMPORTER_H
#define ZEL_ASSETS_KZELUIIMPORTER_H

#include "core/kstring.h"
#include "io/kzelimporter.h"
#include "manager/kzelobjectclass.h"

typedef struct _xmlNode xmlNode;

namespace zelsdk_2012_0 {

class KZelUIDefinition;
class KZelUIWidgetDefinition;

/// Reads UI definition documents (root element "brxui", element names compared without
/// case) into UI definitions whose widgets mirror the document's widget elements; the
/// widget kinds are the classes the manager registers as "KZelUIWidget" + element name.
class KZelUIImporter : public KZelObjectClass<KZelUIImporter, KZelImporter>
{
public:
    /// The definition of the file at path, named after the file without folders and
    /// extension and connected under parent when given; null when the file cannot be read
    /// (with a line on the standard output) or holds no UI element with page information
    /// or fields. The document is parsed without network access, DTDs or entities.
    KZelUIDefinition* ImportUIDefinitionFromXML(const char* path, KZelObject* parent);
    /// The same from an element of a document the caller parsed; path only names it.
    KZelUIDefinition* ImportUIDefinitionFromXML(xmlNode* node, const char* path, KZelObject* parent);
    /// Fills the definition from the UI element (node itself or its first child so named):
    /// the page title and the widgets. False when there is no UI element, or it has neither
    /// page information nor fields.
    bool Read(xmlNode* node, KZelUIDefinition& definition);
    /// Whether the UI element exists and every widget element, at any depth, names a
    /// registered kind. Creates nothing.
    bool ValidateUIDefinition(xmlNode* node);
    using KZelImporter::GetTypeName;

protected:
    friend class KZelObjectClass<KZelUIImporter, KZelImporter>;
    KZelUIImporter(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelUIImporter, KZelImporter>(manager, name)
    {
    }

private:
    static KString GetId(xmlNode* element);
    static KString GetTypeName(xmlNode* element);
    void SetPageInfo(xmlNode* pageInfo, KZelUIDefinition& definition);
    void SetWidgetProperties(xmlNode* element, KZelObject& widget);
    KZelUIWidgetDefinition* CreateWidgetDefinitionInstance(xmlNode* element, const char* parentName);
    void ConnectWidgets(xmlNode* first, KZelObject& parent);
    bool ValidateWidgets(xmlNode* first);
};

} // namespace zelsdk_2012_0

#endif
