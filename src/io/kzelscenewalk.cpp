/*
 * Supplies the fixed class lists that passes over a whole scene go through, and a test for shapes.
 * The second list is built from the first, so a class added to the first turns up in both. Both
 * are built on first use and then handed out by reference, so callers may keep the reference.
 */
#include "io/kzelscenewalk.h"

#include "animation/kzelanimlayer.h"
#include "geometry/kzeldeformer.h"
#include "geometry/kzelshape.h"
#include "geometry/kzelsubdeformer.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "geometry/kzelvideo.h"
#include "scene/kzelconstraint.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelpose.h"
#include "scene/kzelselectionset.h"

namespace zelsdk_2012_0 {

// The lists hold the addresses of the class ids, which registration fills in later.
const std::vector<const kZelClassId*>& SceneClassesA()
{
    static const std::vector<const kZelClassId*> classes = {
        &KZelNode::ClassId,    &KZelNodeAttribute::ClassId, &KZelPose::ClassId,        &KZelGlobalSettings::ClassId,
        &KZelSurfaceMaterial::ClassId, &KZelTexture::ClassId, &KZelVideo::ClassId,     &KZelDeformer::ClassId,
        &KZelSubDeformer::ClassId,     &KZelConstraint::ClassId,
    };
    return classes;
}

const std::vector<const kZelClassId*>& SceneClassesB()
{
    // Calling SceneClassesA() here builds that list if nothing has asked for it yet, so either
    // function may be called first.
    static const std::vector<const kZelClassId*> classes = [] {
        std::vector<const kZelClassId*> list{&KZelAnimLayer::ClassId};
        list.insert(list.end(), SceneClassesA().begin(), SceneClassesA().end());
        list.push_back(&KZelSelectionSet::ClassId);
        return list;
    }();
    return classes;
}

// A null object answers false before its class is read.
bool IsShapeObject(const KZelObject* object) { return object && object->GetRuntimeClassId().Is(KZelShape::ClassId); }

} // namespace zelsdk_2012_0
