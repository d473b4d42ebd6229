#ifndef ZEL_TESTS_SUPPORT_IMPLEMENTATIONFILECHECKS_H
#define ZEL_TESTS_SUPPORT_IMPLEMENTATIONFILECHECKS_H

#include "io/kzelxrefmanager.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelobjectfilter.h"
#include "shading/kzelbindingtablebase.h"
#include "shading/kzelimplementation.h"
#include "shading/kzelimplementationlookup.h"

#include <fstream>
#include <string>
#include <vector>

namespace zeltest {

/// Reads the bytes as an implementation description file through every target's lookup and
/// checks the promises: each answer is null or an implementation of that target attached to
/// the object, and the file's folder is no longer a search project. Everything the reads made
/// is destroyed again. Empty when every promise held, else what broke.
inline std::string CheckImplementationFile(zelsdk_2012_0::KZelSdkManager& manager, const std::string& folder,
                                           const std::string& bytes)
{
    using namespace zelsdk_2012_0;
    const std::string path = folder + "/description.xml";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    KZelObject* object = KZelObject::Create(&manager, "shader");
    if (!object)
        return "no object";
    const struct
    {
        const char* mName;
        KZelImplementationFilter mFilter;
    } targets[] = {
        {"ImplementationHLSL", KZelImplementationFilter("DirectX", "*", "HLSL", "*")},
        {"ImplementationCGFX", KZelImplementationFilter("*", "*", "CGFX", "*")},
        {"ImplementationMentalRay", KZelImplementationFilter("MentalRay", "*", "MentalRaySL", "*")},
        {"ImplementationPreview", KZelImplementationFilter("PreviewColorAPI", "*", "*", "*")},
    };
    std::string broken;
    const KString location(path.c_str());
    for (const auto& target : targets) {
        KZelProperty::Create(object, DTString, target.mName).Set(&location, eZelTypeString);
        const KZelImplementation* found = GetImplementation(object, target.mName);
        if (found && (!target.mFilter.Match(found) || !object->IsConnectedSrcObject(found)))
            broken += std::string(target.mName) + " answered an implementation of another target; ";
        if (manager.GetXRefManager().HasXRefProject("Implementation Path"))
            broken += "the file's folder stayed a project; ";
    }
    object->Destroy();
    std::vector<KZelObject*> made;
    for (int i = 0; i < manager.GetObjectCount(); ++i) {
        KZelObject* candidate = manager.GetObject(i);
        if (candidate->Is(KZelImplementation::ClassId) || candidate->Is(KZelBindingTableBase::ClassId))
            made.push_back(candidate);
    }
    for (KZelObject* candidate : made)
        candidate->Destroy();
    return broken;
}

} // namespace zeltest

#endif
