#ifndef ZEL_SCENE_KZELCONTAINERTEMPLATE_H
#define ZEL_SCENE_KZELCONTAINERTEMPLATE_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

struct _xmlDoc;

namespace zelsdk_2012_0 {

/// The template a container is made from: its name, path, package and version, and the
/// paths of the templates it extends, as read from a template file.
class KZelContainerTemplate : public KZelObjectClass<KZelContainerTemplate, KZelObject>
{
public:
    /// Appends a copy of the path (a null path as "").
    void AddExtendTemplatePath(const char* path);
    int GetExtendTemplateCount() const { return mExtendTemplatePaths.GetCount(); }
    /// Null for an index outside the paths.
    const char* GetExtendTemplatePathAt(unsigned int index) const;
    void ClearExtendTemplatePath();

    /// Reads a template file: for each "template" child of a root element "templates", the
    /// "template" attribute of each of its "extends" children is appended to extendPaths, in
    /// document order, as a new string through the allocation hooks (the caller frees them).
    /// A file that cannot be read or has another root adds nothing. The paths are only read:
    /// the files they name are never opened. The parsed document is kept until the next
    /// parse or the template's destruction.
    void ParseTemplateFile(const char* fileName, KArrayTemplate<KString*>& extendPaths);

    KZelTypedProperty<KString> ContainerTemplateName;
    KZelTypedProperty<KString> ContainerTemplatePath;
    KZelTypedProperty<KString> ContainerTemplatePackageName;
    KZelTypedProperty<KString> ContainerTemplateVersion;

protected:
    friend class KZelObjectClass<KZelContainerTemplate, KZelObject>;
    KZelContainerTemplate(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelContainerTemplate, KZelObject>(manager, name)
    {
    }
    ~KZelContainerTemplate() override;

    bool ConstructProperties(bool forceSet) override;
    /// The paths and the parsed document go, then the object's own destruction.
    void Destruct(bool recursive, bool dependents) override;

private:
    void FreeTemplateDocument();

    KArrayTemplate<KString*> mExtendTemplatePaths;
    _xmlDoc* mTemplateDocument = nullptr;
};

} // namespace zelsdk_2012_0

#endif
