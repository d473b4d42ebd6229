#ifndef ZEL_SCENE_KZELCONTAINER_H
#define ZEL_SCENE_KZELCONTAINER_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelcontainertemplate.h"
#include "scene/kzelobjectwatch.h"

namespace zelsdk_2012_0 {

/// A container of other objects, made from a container template. The template is made with
/// the container, as a separate object of the manager, and goes with it.
class KZelContainer : public KZelObjectClass<KZelContainer, KZelObject>
{
public:
    /// A property of the container, or the existing one of that name.
    KZelProperty CreateProperty(KString name, KZelDataType& type, KString label);

    /// The template made with the container; null when it could not be made or is gone.
    KZelContainerTemplate* GetContainerTemplate() const { return mContainerTemplate.Get(); }

    KZelTypedProperty<KString> TemplateName;
    KZelTypedProperty<KString> TemplatePath;
    KZelTypedProperty<KString> TemplateVersion;
    KZelTypedProperty<KString> ViewName;

protected:
    friend class KZelObjectClass<KZelContainer, KZelObject>;
    KZelContainer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelContainer, KZelObject>(manager, name)
    {
    }

    /// The object's construction, then a template of the container's name.
    void Construct(const KZelObject* from) override;
    using KZelObject::Construct;
    /// The template too, unless it went first: else every container ever made would leave
    /// one in the manager for the manager's whole life.
    void Destruct(bool recursive, bool dependents) override;
    bool ConstructProperties(bool forceSet) override;

private:
    KZelObjectWatchOf<KZelContainerTemplate> mContainerTemplate;
};

} // namespace zelsdk_2012_0

#endif
