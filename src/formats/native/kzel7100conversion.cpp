/*
 * Changes a scene in place for file version 7100 and records how to reverse it. Blend-shape
 * channels are copied to properties and curves of their geometry, then the classes to be left out
 * get the internal flag. The changes leave closures in mUndo, and Undo runs them last to first, so
 * a step meets the state its own change left behind. The closures hold pointers into the scene, so
 * Undo, or the destructor that calls it, has to run while the scene's objects still exist.
 */
#include "formats/native/kzel7100conversion.h"

#include "animation/kzelanimcurve.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "geometry/kzelblendshape.h"
#include "geometry/kzelblendshapechannel.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelline.h"
#include "geometry/kzelproceduraltexture.h"
#include "geometry/kzelshape.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

/// Sets object flag 1 on the object; the step back clears it again only when it was clear.
std::function<void()> HideStep(KZelObject* object)
{
    // The old flag is read before it is set. If an object is hidden twice, the first step holds
    // false and the second true; run last to first they write true, then false, which is the
    // original state.
    const bool wasHidden = object->GetObjectFlags(KZelObject::eZelObjectFlagInternal);
    object->SetObjectFlags(KZelObject::eZelObjectFlagInternal, true);
    return [object, wasHidden] { object->SetObjectFlags(KZelObject::eZelObjectFlagInternal, wasHidden); };
}

/// The property's value, own or inherited, as it stands; the step back writes it again.
std::function<void()> KeepValue(KZelProperty property)
{
    double value = 0.0;
    property.Get(&value, eZelTypeDouble);
    const bool own = property.Modified();
    return [property, value, own]() mutable {
        property.Set(&value, eZelTypeDouble, false);
        // Inheritance is restored after the value is written, because writing it can give the
        // property a value of its own.
        if (!own)
            property.SetValueInheritType(eZelInherited);
    };
}

/// A copy of the curve's keys, outside every scene; the step back puts them back.
std::function<void()> KeepCurve(KZelSdkManager* manager, KZelAnimCurve* curve)
{
    KZelAnimCurve* backup = KZelAnimCurve::Create(manager, curve->GetName());
    if (!backup)
        return [] {};
    // The copy has to be made before the caller overwrites the curve. The returned step owns it
    // and destroys it once the keys are back, so that step can run a single time.
    backup->CopyFrom(*curve, true);
    return [curve, backup] {
        curve->CopyFrom(*backup, true);
        backup->Destroy();
    };
}

} // namespace

KZel7100Conversion::~KZel7100Conversion() { Undo(); }

void KZel7100Conversion::Apply(KZelScene& scene)
{
    ConvertBlendShapes(scene);
    HideClasses(scene);
}

void KZel7100Conversion::Undo()
{
    while (!mUndo.empty()) {
        // The step leaves the list before it runs, so it cannot run again. A later Undo, such as
        // the destructor's, finds the list empty and does nothing.
        std::function<void()> step = std::move(mUndo.back());
        mUndo.pop_back();
        step();
    }
}

void KZel7100Conversion::ConvertBlendShapes(KZelScene& scene)
{
    // The files keep the first layer of each take: each stack's first layer moves.
    std::vector<KZelAnimLayer*> layers;
    for (int i = 0; i < scene.GetSrcObjectCount(KZelAnimStack::ClassId); ++i) {
        const KZelObject* stack = scene.GetSrcObject(KZelAnimStack::ClassId, i);
        // A stack without a layer adds nothing to the list, so the list may be shorter than the
        // number of stacks.
        if (KZelObject* layer = stack ? stack->GetSrcObject(KZelAnimLayer::ClassId, 0) : nullptr)
            layers.push_back(static_cast<KZelAnimLayer*>(layer));
    }
    for (int g = 0; g < scene.GetSrcObjectCount(KZelGeometry::ClassId); ++g) {
        KZelGeometry* geometry = static_cast<KZelGeometry*>(scene.GetSrcObject(KZelGeometry::ClassId, g));
        for (int d = 0; geometry && d < geometry->GetDeformerCount(KZelDeformer::eBlendShape); ++d) {
            KZelBlendShape* blendShape =
                static_cast<KZelBlendShape*>(geometry->GetDeformer(d, KZelDeformer::eBlendShape));
            for (int c = 0; blendShape && c < blendShape->GetBlendShapeChannelCount(); ++c) {
                if (KZelBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c))
                    ConvertChannel(scene, *geometry, *channel, layers);
            }
        }
    }
}

void KZel7100Conversion::ConvertChannel(KZelScene& scene, KZelGeometry& geometry, KZelBlendShapeChannel& channel,
                                        const std::vector<KZelAnimLayer*>& layers)
{
    // Stays invalid when the channel has no target shape or the property cannot be made. No value
    // or curve is copied then, but the channel's curves are hidden all the same.
    KZelProperty property;
    if (KZelShape* shape = channel.GetTargetShape(0)) {
        KString name(shape->GetName());
        property = geometry.FindProperty(name.Buffer(), true);
        // A property the geometry already has keeps its object, and its value is saved before
        // CopyValue overwrites it below. One made here is destroyed on the way back instead.
        if (property.IsValid()) {
            mUndo.push_back(KeepValue(property));
        } else {
            geometry.CreateShapeChannelProperties(name);
            property = geometry.FindProperty(name.Buffer(), true);
            if (property.IsValid())
                mUndo.push_back([property]() mutable { property.Destroy(); });
        }
        if (property.IsValid())
            property.CopyValue(channel.DeformPercent);
    }
    for (KZelAnimLayer* layer : layers) {
        KZelAnimCurveNode* curveNode = channel.DeformPercent.GetCurveNode(layer);
        KZelAnimCurve* curve = channel.DeformPercent.GetCurve<KZelAnimCurve>(layer, nullptr, false);
        // The copy is taken before the source curve is hidden, so it is made from the curve as the
        // scene had it.
        if (curve && property.IsValid())
            CopyCurve(scene, property, *layer, *curve);
        // What the channel animated leaves the file with it.
        if (curve)
            Hide(curve);
        if (curveNode)
            Hide(curveNode);
    }
}

void KZel7100Conversion::CopyCurve(KZelScene& scene, const KZelProperty& property, KZelAnimLayer& layer,
                                   KZelAnimCurve& curve)
{
    KZelTypedProperty<double> target(property);
    KZelAnimCurveNode* targetNode = target.GetCurveNode(&layer);
    KZelAnimCurve* targetCurve = target.GetCurve<KZelAnimCurve>(&layer, nullptr, false);
    // The way back depends on what the layer already held. An existing curve has its keys saved, a
    // node without a curve loses just the new curve, and where there was neither, both the curve
    // and the node go. The step is added before the keys are copied at the end, since a backup
    // made later would hold the new keys.
    if (targetCurve) {
        mUndo.push_back(KeepCurve(scene.GetZelSdkManager(), targetCurve));
    } else if (targetNode) {
        targetCurve = target.GetCurve<KZelAnimCurve>(&layer, nullptr, true);
        if (targetCurve)
            mUndo.push_back([targetCurve] { targetCurve->Destroy(); });
    } else {
        targetCurve = target.GetCurve<KZelAnimCurve>(&layer, nullptr, true);
        // Looked up again after the curve was requested, because there was no node before; this is
        // the one the way back has to remove.
        KZelAnimCurveNode* made = target.GetCurveNode(&layer);
        mUndo.push_back([targetCurve, made] {
            if (targetCurve)
                targetCurve->Destroy();
            if (made)
                made->Destroy();
        });
    }
    if (targetCurve)
        targetCurve->CopyFrom(curve, true);
}

void KZel7100Conversion::Hide(KZelObject* object)
{
    if (object)
        mUndo.push_back(HideStep(object));
}

void KZel7100Conversion::HideClasses(KZelScene& scene)
{
    const kZelClassId* classes[] = {&KZelBlendShape::ClassId, &KZelBlendShapeChannel::ClassId, &KZelShape::ClassId,
                                    &KZelLine::ClassId, &KZelProceduralTexture::ClassId};
    for (const kZelClassId* classId : classes) {
        // Hiding sets a flag and removes nothing, so the count and the indices hold still during
        // the loop.
        for (int i = 0; i < scene.GetSrcObjectCount(*classId); ++i)
            Hide(scene.GetSrcObject(*classId, i));
    }
}

} // namespace zelsdk_2012_0
