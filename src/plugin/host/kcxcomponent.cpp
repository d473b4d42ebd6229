/*
 * Keeps one component per host object in a map keyed by the id of the object's handle. The map
 * owns the components, so a pointer handed out stays good until CXReleaseComponents clears them
 * all, even if the object goes first.
 */
#include "plugin/host/kcxcomponent.h"

#include <map>
#include <memory>

namespace VNSDK2012 {

namespace {

std::map<int64_t, std::unique_ptr<CXComponent>>& Components()
{
    static std::map<int64_t, std::unique_ptr<CXComponent>> components;
    return components;
}

} // namespace

CXComponent* CXGetCXComponent(IObject* object, bool create)
{
    KPlug* plug = dynamic_cast<KPlug*>(object);
    if (!plug)
        return nullptr;
    auto& components = Components();
    const int64_t id = plug->GetPlugHdl().mId;
    const auto found = components.find(id);
    if (found != components.end())
        return found->second.get();
    if (!create)
        return nullptr;
    return (components[id] = std::make_unique<CXComponent>(plug)).get();
}

void CXReleaseComponents() { Components().clear(); }

} // namespace VNSDK2012
