/*
 * Changes a scene's axes and unit through one extra node between the scene root and its children,
 * and takes such nodes out again. Insertion begins with removal, so conversion roots do not pile
 * up. The nodes are known by name alone.
 */
#include "scene/kzelrootnodeutility.h"

#include "core/kstring.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

const char* KZelRootNodeUtility::sZelRootNodePrefix = "Zel_Root";

namespace {

/// The system a conversion root turned its children out of, from the angle about X it
/// carries.
KZelAxisSystem AxisSystemOf(double angleX, const KZelAxisSystem& scene)
{
    // The angles -90, 90 and 0 are told apart within 0.00001 degrees, so -89.999995 still counts
    // as -90.
    if (std::fabs(angleX + 90.0) <= 1e-5)
        return KZelAxisSystem::TamoZUp;
    if (std::fabs(angleX - 90.0) <= 1e-5)
        return KZelAxisSystem::TamoYUp;
    // No turn: source and target are then the same system.
    if (std::fabs(angleX) <= 1e-5)
        return scene;
    return KZelAxisSystem::TamoYUp;
}

} // namespace

bool KZelRootNodeUtility::IsZelRootNode(KZelNode* node)
{
    // The prefix may stand anywhere in the name, so "MyZel_Root2" counts too.
    return node && std::strstr(node->GetName(), sZelRootNodePrefix) != nullptr;
}

bool KZelRootNodeUtility::RemoveAllZelRoots(KZelScene* scene)
{
    KZelNode* sceneRoot = scene ? scene->GetRootNode() : nullptr;
    if (!sceneRoot)
        return false;
    // Gathered first, because the loop below changes the child list being read here.
    std::vector<KZelNode*> roots;
    for (int i = 0; i < sceneRoot->GetChildCount(); ++i) {
        if (IsZelRootNode(sceneRoot->GetChild(i)))
            roots.push_back(sceneRoot->GetChild(i));
    }
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    const KZelSystemUnit unit = settings.GetSystemUnit();
    const KZelAxisSystem axes = settings.GetAxisSystem();
    for (KZelNode* root : roots) {
        const KZelXMatrix global = root->EvaluateGlobalTransform(kTimeInfinite, KZelNode::eSourcePivot);
        const double angleX = global.GetR()[0];
        double scale = global.GetS()[0];
        // A scale near zero would give a useless source unit, so it is taken as 1.
        if (std::fabs(scale) <= 1e-6)
            scale = 1.0;
        axes.ConvertChildren(root, AxisSystemOf(angleX, axes));
        // With a scene factor of 1 and a root scale of 2.54, the children are converted from a
        // unit of factor 2.54.
        unit.ConvertChildren(root, KZelSystemUnit(unit.GetScaleFactor() * scale, 1.0),
                             KZelSystemUnit::DefaultConversionOptions);
        // Counts down because each child leaves root as it is added to the scene root.
        for (int i = root->GetChildCount() - 1; i >= 0; --i)
            sceneRoot->AddChild(root->GetChild(i));
        sceneRoot->RemoveChild(root);
        root->Destroy(false, false);
    }
    return true;
}

bool KZelRootNodeUtility::InsertZelRoot(KZelScene* scene, const KZelAxisSystem& axisSystem,
                                        const KZelSystemUnit& unit,
                                        const KZelSystemUnit::KZelUnitConversionOptions& options)
{
    if (!scene || !RemoveAllZelRoots(scene))
        return false;
    KZelGlobalSettings& settings = scene->GetGlobalSettings();
    // Nothing to convert, so no extra node is made.
    if (settings.GetAxisSystem() == axisSystem && settings.GetSystemUnit() == unit)
        return true;
    KZelNode* sceneRoot = scene->GetRootNode();
    KZelNode* root = KZelNode::Create(scene, sZelRootNodePrefix);
    if (!root)
        return false;
    // Root joins the scene root only after this loop; otherwise it would be among the children to
    // move.
    while (sceneRoot->GetChildCount() > 0)
        root->AddChild(sceneRoot->GetChild(0));
    sceneRoot->AddChild(root);
    axisSystem.ConvertScene(scene, root);
    unit.ConvertScene(scene, root, options);
    return true;
}

} // namespace zelsdk_2012_0
