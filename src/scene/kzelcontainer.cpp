/*
 * Pairs a container with a template object that is created under the container's name and
 * destroyed together with it. Construct sets the link and Destruct follows it, while four text
 * properties, empty by default, hold the template and view details.
 */
#include "scene/kzelcontainer.h"

#include "object/kzeldatatype.h"
#include "scene/kzelcontainertemplate.h"

namespace zelsdk_2012_0 {

void KZelContainer::Construct(const KZelObject* from)
{
    KZelObjectClass<KZelContainer, KZelObject>::Construct(from);
    mContainerTemplate.Set(KZelContainerTemplate::Create(GetZelSdkManager(), GetName()));
}

void KZelContainer::Destruct(bool recursive, bool dependents)
{
    // The template goes before the base class tears down this object, while the link to it can
    // still be read; a null link is skipped.
    if (KZelContainerTemplate* containerTemplate = mContainerTemplate.Get())
        containerTemplate->Destroy();
    KZelObjectClass<KZelContainer, KZelObject>::Destruct(recursive, dependents);
}

bool KZelContainer::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelContainer, KZelObject>::ConstructProperties(forceSet);
    TemplateName.InitWithDefault(this, "templateName", DTString, KString(), forceSet);
    TemplatePath.InitWithDefault(this, "templatePath", DTString, KString(), forceSet);
    TemplateVersion.InitWithDefault(this, "templateVersion", DTString, KString(), forceSet);
    ViewName.InitWithDefault(this, "viewName", DTString, KString(), forceSet);
    return true;
}

KZelProperty KZelContainer::CreateProperty(KString name, KZelDataType& type, KString label)
{
    // Create takes the type ahead of the name, the reverse of this method's own order.
    return KZelProperty::Create(this, type, name.Buffer(), label.Buffer(), true);
}

} // namespace zelsdk_2012_0
