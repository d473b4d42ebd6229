// The version-5 writer's "Takes" section: one take per animation stack, and in each take a
// block of curve-engine channel records for every node, texture and material, animated or not.

#include "animation/kfcurve.h"
#include "animation/kfcurvenode.h"
#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelnativewriter.h"
#include "formats/native/kzelwriterzelimpl.h"
#include "formats/native/kzelzel5sections.h"
#include "formats/native/kzelzel5takes.h"
#include "geometry/kzelsurfacematerial.h"
#include "geometry/kzeltexture.h"
#include "object/kzelproperty.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzeltakeinfo.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

/// Material shininess is kept 100 times larger in takes.
constexpr float kShininessScale = 100.0f;

void WriteBanner(KZel& zel, const char* title)
{
    zel.WriteComments(title);
    zel.WriteComments(KString('-', 52).Buffer());
    zel.WriteComments("");
}

// A span from zero to zero stands for one that was not set, so a take that really has this span is
// given a computed one too.
bool Unset(const KTimeSpan& span) { return span.GetStart() == KTime(0) && span.GetStop() == KTime(0); }

// The start lies after the stop, so a union with any real span yields that span. If nothing is
// added, the reversed order shows that no animation was found.
KTimeSpan EmptySpan()
{
    return KTimeSpan(KTime(std::numeric_limits<int64_t>::max()), KTime(-std::numeric_limits<int64_t>::max()));
}

// Null when the scene has no camera switcher, which callers must test for.
KZelNode* SwitcherNode(KZelScene& scene)
{
    KZelCameraSwitcher* switcher = scene.GlobalCameraSettings().GetCameraSwitcher();
    return switcher ? switcher->GetNode(0) : nullptr;
}

/// The curve-engine trees of an object's curve nodes on a layer, lent to a "temp" tree and
/// given back (the trees released, "temp" destroyed) when it goes.
class LentChannels
{
public:
    LentChannels(KZelObject& object, KZelAnimLayer& layer) : mTemp(KFCurveNodeCreate("temp"))
    {
        KZelProperty root = object.GetRootProperty();
        root.BeginCreateOrFindProperty();
        for (KZelProperty property = object.GetFirstProperty(); property.IsValid();
             property = object.GetNextProperty(property)) {
            // Properties without a curve node on this layer, or without a curve-engine tree, add
            // no channel.
            KZelAnimCurveNode* curveNode = property.GetCurveNode(&layer, false);
            if (!curveNode)
                continue;
            KFCurveNode* node = curveNode->GetKFCurveNode(false);
            if (!node)
                continue;
            // Noted before the tree is added, so the destructor releases it even when adding
            // fails. The second list holds just the trees that the temporary one accepted.
            mCurveNodes.push_back(curveNode);
            if (mTemp && mTemp->Add(node) >= 0)
                mLent.push_back(node);
        }
        root.EndCreateOrFindProperty();
    }
    ~LentChannels()
    {
        if (mTemp) {
            // The lent trees belong to the scene's curve nodes, so they are taken out before the
            // temporary tree is destroyed. Each index is looked up at the moment of removal, since
            // removing one tree can shift the others.
            for (KFCurveNode* node : mLent) {
                const int index = mTemp->Find(node);
                if (index >= 0)
                    mTemp->Remove(index);
            }
            mTemp->Destroy();
        }
        // Comes last, because until here the temporary tree could still refer to these trees.
        for (KZelAnimCurveNode* curveNode : mCurveNodes)
            curveNode->ReleaseKFCurveNode();
    }
    LentChannels(const LentChannels&) = delete;
    LentChannels& operator=(const LentChannels&) = delete;

    KFCurveNode* Temp() const { return mTemp; }

private:
    KFCurveNode* mTemp;
    std::vector<KZelAnimCurveNode*> mCurveNodes;
    std::vector<KFCurveNode*> mLent;
};

/// The shininess curve swapped for a scaled copy while it is stored: the scene's own keys are
/// never touched, so writing loses nothing of them.
class ScaledShininess
{
public:
    explicit ScaledShininess(KFCurveNode* temp)
    {
        // Without a tree, a shininess node or a curve on it, there is nothing to scale and the
        // object does nothing, in the destructor as well.
        mNode = temp ? temp->FindRecursive("Shininess") : nullptr;
        mOriginal = mNode ? mNode->FCurveGet() : nullptr;
        if (!mOriginal)
            return;
        mCopy = KFCurveCreate();
        if (!mCopy) {
            mNode = nullptr;
            return;
        }
        mCopy->CopyFrom(*mOriginal, true);
        // Values and tangents are scaled together so that the curve keeps its shape. A key of 0.2
        // is stored as 20.
        mCopy->KeyScaleValueAndTangeant(false, kShininessScale);
        mNode->FCurveSet(mCopy, false);
    }
    ~ScaledShininess()
    {
        if (mCopy) {
            // The original goes back before the copy is destroyed, so the node does not hold a
            // destroyed curve.
            mNode->FCurveSet(mOriginal, false);
            mCopy->Destroy();
        }
    }
    ScaledShininess(const ScaledShininess&) = delete;
    ScaledShininess& operator=(const ScaledShininess&) = delete;

private:
    KFCurveNode* mNode = nullptr;
    KFCurve* mOriginal = nullptr;
    KFCurve* mCopy = nullptr;
};

// Writes one object's record. The object's channels are borrowed for the length of the call and
// given back on return. If no temporary tree could be made, the record still has its name and
// version but no channels.
void WriteObjectTakeChannels(KZel& zel, KZelObject& object, KZelAnimLayer& layer, const char* field, bool shininess)
{
    zel.FieldWriteBegin(field);
    zel.FieldWriteS(object.GetNameWithNameSpacePrefix());
    LentChannels channels(object, layer);
    zel.FieldWriteBlockBegin();
    zel.FieldWriteD("Version", 1.1);
    if (KFCurveNode* temp = channels.Temp()) {
        // Declared inside this block so that it is destroyed before channels: the original curve
        // must be back in its node before the trees are released.
        std::unique_ptr<ScaledShininess> scaled;
        if (shininess)
            scaled = std::make_unique<ScaledShininess>(temp);
        const KFCurve::ZelStoreVersionID version =
            zel.IsBeforeVersion6() ? KFCurve::eZelStoreVersion4004 : KFCurve::eZelStoreVersion4005;
        // The children are stored one by one rather than the temporary tree itself, so its own
        // name does not reach the file.
        for (int i = 0; i < temp->GetCount(); ++i) {
            if (KFCurveNode* child = temp->Get(i))
                child->ZelStore(&zel, false, true, true, "Channel", true, version);
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

// Writes the descendants of top but not top itself. A node comes before its children: if top has A
// and C, and A has B, the order is A, B, C.
void WriteChildNodesTakeChannels(KZel& zel, KZelNode& top, KZelAnimLayer& layer)
{
    // Depth first without recursion: a deep hierarchy cannot exhaust the stack.
    std::vector<std::pair<KZelNode*, int>> path{{&top, 0}};
    while (!path.empty()) {
        KZelNode* node = path.back().first;
        // The position is advanced before anything else, so a null child is passed over next time
        // round. It is also done before the push below, which can move the vector's elements.
        const int index = path.back().second++;
        if (index >= node->GetChildCount()) {
            path.pop_back();
            continue;
        }
        KZelNode* child = node->GetChild(index);
        if (!child)
            continue;
        WriteObjectTakeChannels(zel, *child, layer, "Model", false);
        path.emplace_back(child, 0);
    }
}

/// The take's span when it has none: the switcher's and the nodes' animation, or one second.
KTimeSpan ComputedSpan(KZelScene& scene, KZelAnimStack& stack, KZelNode* switcherNode)
{
    KTimeSpan span = EmptySpan();
    if (switcherNode) {
        KTimeSpan switcher = EmptySpan();
        switcherNode->GetAnimationInterval(switcher, &stack, 0);
        span.UnionAssignment(switcher);
    }
    if (KZelNode* root = scene.GetRootNode()) {
        KTimeSpan nodes = EmptySpan();
        root->GetAnimationInterval(nodes, &stack, 0);
        span.UnionAssignment(nodes);
    }
    // Still reversed, so neither the switcher nor the nodes had animation.
    if (span.GetStart() > span.GetStop()) {
        KTime second;
        second.SetTime(0, 0, 1);
        span = KTimeSpan(KTime(0), second);
    }
    return span;
}

} // namespace

// Writes the takes in the order of the stack names and stops at the first one that fails. False
// means there was no file object, a take description could not be created, or a stack or its layer
// was not found. The section's own block is closed even after a failed take.
bool KZel5WriteTakes(KZelWriterZelImpl& writer, KZelScene& scene)
{
    if (!writer.mZel)
        return false;
    KZel& zel = *writer.mZel;
    KArrayTemplate<KString*> names;
    scene.FillAnimStackNameArray(names);
    // The strings in the array are owned by this function. The guard frees them on the way out,
    // and being declared after names it runs while the array still exists.
    struct FreeNames
    {
        KArrayTemplate<KString*>& mNames;
        ~FreeNames()
        {
            for (int i = 0; i < mNames.GetCount(); ++i)
                ZelSdkFreeObject(mNames[i]);
        }
    } freeNames{names};

    WriteBanner(zel, "Takes and animation section");
    zel.FieldWriteBegin("Takes");
    zel.FieldWriteBlockBegin();
    zel.FieldWriteS("Current", scene.ActiveAnimStackName.Get());
    KZelNode* switcherNode = SwitcherNode(scene);
    bool ok = true;
    for (int i = 0; i < names.GetCount() && ok; ++i) {
        const KString name = *names[i];
        if (name == "Default")
            continue;
        // What this completes in the scene's descriptions is for the file only: the main write
        // puts them back once the summary has them too.
        KZelTakeInfo* info = scene.GetTakeInfo(name);
        // A stack without a description gets a new one with just its names, and is written. One
        // that has a description is written only if it is selected.
        if (!info) {
            KZelTakeInfo fresh;
            fresh.mName = name;
            fresh.mImportName = name;
            scene.SetTakeInfo(fresh);
            info = scene.GetTakeInfo(name);
            if (!info) {
                // The take's field has not been opened yet, so only the section is left to close
                // after the loop.
                ok = false;
                break;
            }
        } else if (!info->mSelect) {
            continue;
        }
        zel.FieldWriteBegin("Take");
        zel.FieldWriteS(name);
        zel.FieldWriteBlockBegin();
        zel.FieldWriteS("FileName", KZelTakeFileName(name));
        KZelAnimStack* stack =
            static_cast<KZelAnimStack*>(scene.FindSrcObject(KZelAnimStack::ClassId, name.Buffer(), 0));
        // Channels are taken from the stack's first layer alone. A layer found here also proves
        // that stack is not null, which the span computation below relies on.
        KZelAnimLayer* layer =
            stack ? static_cast<KZelAnimLayer*>(stack->GetSrcObject(KZelAnimLayer::ClassId, 0)) : nullptr;
        if (!layer) {
            // The take and the section are closed so that what was written stays readable.
            ok = false;
            zel.FieldWriteBlockEnd();
            zel.FieldWriteEnd();
            break;
        }
        // The span is computed when at least one of the two needs it, and a span that was set is
        // left alone. With a local span of zero to zero and a reference span of 1 to 5 seconds,
        // only the local one changes.
        if (Unset(info->mLocalTimeSpan) || Unset(info->mReferenceTimeSpan)) {
            const KTimeSpan span = ComputedSpan(scene, *stack, switcherNode);
            if (Unset(info->mLocalTimeSpan))
                info->mLocalTimeSpan = span;
            if (Unset(info->mReferenceTimeSpan))
                info->mReferenceTimeSpan = span;
        }
        zel.FieldWriteTS("LocalTime", info->mLocalTimeSpan);
        zel.FieldWriteTS("ReferenceTime", info->mReferenceTimeSpan);
        if (!info->mDescription.IsEmpty())
            zel.FieldWriteS("Comments", info->mDescription);
        if (const KZelThumbnail* thumbnail = info->GetTakeThumbnail())
            KZel5WriteThumbnail(zel, *thumbnail);

        WriteBanner(zel, "Models animation");
        // The switcher's node is written by itself ahead of the others. The walk after it starts
        // at the root's children, so the root has no record.
        if (switcherNode)
            WriteObjectTakeChannels(zel, *switcherNode, *layer, "Model", false);
        if (KZelNode* root = scene.GetRootNode())
            WriteChildNodesTakeChannels(zel, *root, *layer);
        WriteBanner(zel, "Textures animation");
        for (int t = 0; t < scene.GetTextureCount(); ++t) {
            if (KZelTexture* texture = scene.GetTexture(t))
                WriteObjectTakeChannels(zel, *texture, *layer, "Texture", false);
        }
        WriteBanner(zel, "Materials animation");
        for (int m = 0; m < scene.GetMaterialCount(); ++m) {
            // Only materials ask for the shininess scaling. Textures and nodes store their curves
            // as they are.
            if (KZelSurfaceMaterial* material = scene.GetMaterial(m))
                WriteObjectTakeChannels(zel, *material, *layer, "Material", true);
        }
        zel.FieldWriteBlockEnd();
        zel.FieldWriteEnd();
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
    return ok;
}

} // namespace zelsdk_2012_0
