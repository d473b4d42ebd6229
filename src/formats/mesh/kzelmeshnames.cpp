/*
 * Gathers the scene's taken names and its nameless nodes and materials in one pass, names the
 * nameless ones in a second, then runs the scene-wide renamer.
 */
#include "formats/mesh/kzelmeshnames.h"

#include "geometry/kzelsurfacematerial.h"
#include "io/kzelscenerenamer.h"
#include "io/kzelwriteundo.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

namespace zelsdk_2012_0 {
namespace meshtext {

namespace {

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

void RenameForText(KZelScene& scene)
{
    std::unordered_set<std::string> taken;
    std::vector<KZelObject*> unnamed;
    for (KZelObject* object : KZelWriteUndo::Objects(scene)) {
        if (*object->GetName())
            taken.insert(Lower(object->GetName()));
        else if (object->Is(KZelNode::ClassId) || object->Is(KZelSurfaceMaterial::ClassId))
            unnamed.push_back(object);
    }
    // Starts only after all names are gathered, so no name is given here that an object later in
    // the scene already holds.
    for (KZelObject* object : unnamed) {
        const std::string base = object->Is(KZelNode::ClassId) ? "Model" : "Material";
        std::string name = base;
        // A single insert both tests and reserves the name: with "model" and "Model1" taken, the
        // next unnamed node becomes "Model2".
        for (int number = 1; !taken.insert(Lower(name)).second; ++number)
            name = base + std::to_string(number);
        object->SetName(name.c_str());
    }
    KZelSceneRenamer(&scene).RenameFor(KZelSceneRenamer::eRenamingMode3);
}

} // namespace meshtext
} // namespace zelsdk_2012_0
