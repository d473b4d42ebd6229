/*
 * Reads container template files and keeps the paths of the templates a container template
 * extends. Two stores live side by side: mExtendTemplatePaths, filled by AddExtendTemplatePath,
 * and mTemplateDocument, the XML tree of the last file parsed. ParseTemplateFile hands the paths
 * it finds to the caller's array and leaves mExtendTemplatePaths as it was. Both stores are
 * released in Destruct and again in the destructor, so the release methods must stand being called
 * twice.
 */
#include "scene/kzelcontainertemplate.h"

#include "core/kzelmemoryallocator.h"
#include "core/xmlhelper.h"
#include "object/kzeldatatype.h"

#include <libxml/tree.h>

#include <cstring>

namespace zelsdk_2012_0 {

namespace {

bool IsElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

/// The attribute's text, empty for a null element or name or a missing attribute; the
/// parser's buffer is released at once.
KString GetProperty(const xmlNode* element, const char* name)
{
    return element && name ? XmlHelper::getStringProp(element, name) : KString();
}

} // namespace

KZelContainerTemplate::~KZelContainerTemplate()
{
    ClearExtendTemplatePath();
    FreeTemplateDocument();
}

bool KZelContainerTemplate::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelContainerTemplate, KZelObject>::ConstructProperties(forceSet);
    ContainerTemplateName.InitWithDefault(this, "containerTemplateName", DTString, KString(), forceSet);
    ContainerTemplatePath.InitWithDefault(this, "containerTemplatePath", DTString, KString(), forceSet);
    ContainerTemplatePackageName.InitWithDefault(this, "containerTemplatePackageName", DTString, KString(),
                                                 forceSet);
    ContainerTemplateVersion.InitWithDefault(this, "containerTemplateVersion", DTString, KString(), forceSet);
    return true;
}

void KZelContainerTemplate::Destruct(bool recursive, bool dependents)
{
    ClearExtendTemplatePath();
    FreeTemplateDocument();
    KZelObjectClass<KZelContainerTemplate, KZelObject>::Destruct(recursive, dependents);
}

void KZelContainerTemplate::FreeTemplateDocument()
{
    if (mTemplateDocument)
        XmlHelper::freeXmlDoc(mTemplateDocument);
    // The null lets the next call pass over a tree already freed, as when the destructor follows
    // Destruct.
    mTemplateDocument = nullptr;
}

// ---------------------------------------------------------------------------------------
// Extended templates

void KZelContainerTemplate::AddExtendTemplatePath(const char* path)
{
    KString* copy = ZelSdkAllocObject<KString>(path);
    // A negative result from Add means the array did not take the string, so it is freed here.
    if (copy && mExtendTemplatePaths.Add(copy) < 0)
        ZelSdkFreeObject(copy);
}

const char* KZelContainerTemplate::GetExtendTemplatePathAt(unsigned int index) const
{
    // With three paths, index 3 gives null; the pointer returned for 0 to 2 lasts only until the
    // paths are cleared.
    if (index >= static_cast<unsigned int>(mExtendTemplatePaths.GetCount()))
        return nullptr;
    return mExtendTemplatePaths[static_cast<int>(index)]->Buffer();
}

void KZelContainerTemplate::ClearExtendTemplatePath()
{
    while (mExtendTemplatePaths.GetCount() > 0)
        ZelSdkFreeObject(mExtendTemplatePaths.RemoveLast());
}

void KZelContainerTemplate::ParseTemplateFile(const char* fileName, KArrayTemplate<KString*>& extendPaths)
{
    FreeTemplateDocument();
    if (!fileName)
        return;
    xmlNode* root = XmlHelper::getFileRootNode(fileName);
    if (!root)
        return;
    // Kept before the root's name is checked, so that a file with another root is still freed by
    // the next parse. Freeing the document frees root and the nodes under it.
    mTemplateDocument = root->doc;
    if (!IsElement(root, "templates"))
        return;
    for (const xmlNode* entry = root->children; entry; entry = entry->next) {
        if (!IsElement(entry, "template"))
            continue;
        for (const xmlNode* extends = entry->children; extends; extends = extends->next) {
            if (!IsElement(extends, "extends"))
                continue;
            // An "extends" element without the attribute still adds an entry, an empty string.
            KString* path = ZelSdkAllocObject<KString>(GetProperty(extends, "template"));
            if (path && extendPaths.Add(path) < 0)
                ZelSdkFreeObject(path);
        }
    }
}

} // namespace zelsdk_2012_0
