/*
 * Keeps a motion clip as an SDK scene held by the clip's own ZelAM, and ties that scene to host
 * objects and curves. Two kinds of user data make the tie: a node may carry a heap-allocated
 * HdlKPlug that leads to its host object, and an SDK curve node may carry a KFCurveNode. The clip
 * owns both, so UnloadScene has to free them while the scene can still be walked. A scene gets its
 * content from LoadFile, from AddObject and StoreObjects, or from another clip through CopyFrom
 * and CreateEditCopy. mCurrentStack names the animation stack in use, and MakeStoryStack creates
 * one when it is null.
 */
#include "plugin/kzelmotionclip.h"

#include "plugin/host/kcharacter.h"
#include "plugin/host/kcharacterbase.h"
#include "plugin/host/kconstraint.h"
#include "plugin/host/kfcurve.h"
#include "plugin/host/kfileplugin.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kmodel.h"
#include "plugin/host/kproperty.h"
#include "plugin/host/kscene.h"
#include "plugin/host/kzeloptions.h"
#include "plugin/zelam.h"
#include "plugin/zelamcurves.h"
#include "plugin/zelamdatatypes.h"
#include "plugin/zelamsdkmanager.h"
#include "plugin/zelamstatics.h"

#include "animation/kzelanimcurvenode.h"
#include "animation/kzelanimlayer.h"
#include "animation/kzelanimstack.h"
#include "scene/kzelcharacter.h"
#include "scene/kzelnode.h"
#include "scene/kzelnodeattribute.h"
#include "scene/kzelscene.h"

#include <cstring>
#include <new>

namespace sdk = zelsdk_2012_0;

int KZelMotionClip::ClassId = 0;
const KClassDefinition KZelMotionClip::ClassDefinition(KZelMotionClip::ClassId, "KZelMotionClip",
                                                       &KMotionFile::ClassDefinition, nullptr, sizeof(KZelMotionClip));
int KZelMotionClip::InstanceCount = 0;
std::atomic<int> KZelMotionClip::sLiveCount{0};
std::mutex KZelMotionClip::sEvaluationLock;

KPropertyLookupMap& KZelMotionClip::PropertyLookupMap()
{
    // A function-local static is built on the first call, so the map is ready even for code that
    // runs during static initialization.
    static KPropertyLookupMap map;
    return map;
}

IObject* KZelMotionClip::IQuery(int interfaceId, int reserved)
{
    // The two interfaces are served by member tables, so the returned pointers are valid only as
    // long as the clip itself.
    if (interfaceId == kInterfaceCXObjectHolder)
        return &mHolderTable;
    if (interfaceId == kInterfaceZelStorable)
        return &mStorableTable;
    return KMotionFile::IQuery(interfaceId, reserved);
}

KZelMotionClip::KZelMotionClip(const char* name) : KMotionFile(name)
{
    ZelAM_SetUpLoadTimeStatics();
    for (int& hint : mHints)
        hint = -1;
    SetObjectFlags(0x4, false);
    // The clip owns this ZelAM until Destruct, and GetScene reaches the scene through it.
    mPlugin = new ZelAM;
    mPlugin->SetSdkScene(ZelAM_CreateSdkScene());
    ++sLiveCount;
}

KZelMotionClip::~KZelMotionClip()
{
    // A detached clip skips the tear-down, but its link tables are freed either way.
    if (!(mFlagByte & kMotionFileDetached))
        Destruct();
    FreeLinkTables();
}

void KZelMotionClip::Destroy(int)
{
    // Only a clip flagged as heap-allocated deletes itself, and its destructor then calls
    // Destruct. For other clips the content is torn down here and the memory stays with whoever
    // holds it.
    if (mFlagByte & kMotionFileHeap) {
        delete this;
        return;
    }
    Destruct();
}

void KZelMotionClip::Destruct()
{
    // Reached by Destroy and again by the destructor: the tear-down and the count happen once.
    if (mDestructed)
        return;
    mDestructed = true;
    // Must come before the plugin is deleted, because unloading reaches the scene through mPlugin.
    // With mPlugin null afterwards, GetScene and GetNode return null.
    UnloadScene();
    delete mPlugin;
    mPlugin = nullptr;
    --sLiveCount;
}

int KZelMotionClip::Release()
{
    // The count stops at zero, and reaching zero does not delete the clip.
    if (mUseCount > 0)
        --mUseCount;
    return mUseCount;
}

sdk::KZelScene* KZelMotionClip::GetScene() const { return mPlugin ? mPlugin->GetSdkScene() : nullptr; }

sdk::KZelNode* KZelMotionClip::GetNode(int index) const
{
    sdk::KZelScene* scene = GetScene();
    // Any index outside the scene gives null, including the -1 that other methods return for
    // "none", so callers can pass such results on and test only the pointer.
    return scene && index >= 0 && index < scene->GetNodeCount() ? scene->GetNode(index) : nullptr;
}

int KZelMotionClip::GetNodeCount() const
{
    sdk::KZelScene* scene = GetScene();
    return scene ? scene->GetNodeCount() : 0;
}

KObject* KZelMotionClip::GetBoundObject(int index) const
{
    sdk::KZelNode* node = GetNode(index);
    // The node stores a handle, not the object's address, so the object is looked up through the
    // handle on each call.
    auto* binding = node ? static_cast<HdlKPlug*>(node->GetUserDataPtr()) : nullptr;
    return binding ? static_cast<KObject*>(binding->HKPlug()) : nullptr;
}

const char* KZelMotionClip::GetNodeName(int index)
{
    sdk::KZelNode* node = GetNode(index);
    if (!node)
        return nullptr;
    // In an editable clip the host object's label wins: a renamed object has its new name written
    // into the node when the name is next asked for. A read-only clip keeps the names in its
    // scene.
    if (!IsReadOnly()) {
        if (KObject* object = GetBoundObject(index)) {
            const KString label = object->GetObjectLabelName();
            if (std::strcmp(label.Buffer(), node->GetName()) != 0)
                node->SetName(label.Buffer());
        }
    }
    return node->GetName();
}

void KZelMotionClip::SetNodeName(int index, const char* name)
{
    if (sdk::KZelNode* node = GetNode(index))
        node->SetName(name ? name : "");
}

bool KZelMotionClip::IsClipNode(int index) const
{
    sdk::KZelNode* node = GetNode(index);
    // Index 0 is the scene's root, which is not clip content.
    if (!node || index == 0)
        return false;
    // All attributes are searched for a camera switcher, while the camera test below looks only at
    // the node's default attribute.
    for (int i = 0; i < node->GetNodeAttributeCount(); ++i) {
        sdk::KZelNodeAttribute* attribute = node->GetNodeAttributeByIndex(i);
        if (attribute && attribute->GetAttributeType() == sdk::KZelNodeAttribute::eAttributeCameraSwitcher)
            return false;
    }
    sdk::KZelNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute && attribute->GetAttributeType() == sdk::KZelNodeAttribute::eAttributeCamera) {
        // Producer cameras are recognised by exact name, so a camera with any other name still
        // counts as a clip node.
        static const char* const kProducers[] = {"Producer Perspective", "Producer Front", "Producer Back",
                                                 "Producer Left",        "Producer Right", "Producer Top",
                                                 "Producer Bottom"};
        for (const char* producer : kProducers)
            if (std::strcmp(node->GetName(), producer) == 0)
                return false;
    }
    return true;
}

bool KZelMotionClip::IsNodeOfClass(int index, IObject* object) const
{
    sdk::KZelNode* node = GetNode(index);
    sdk::KZelNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    if (!attribute || !object)
        return false;
    // An object fits when it answers one of the interface ids listed for the attribute type. A
    // node without an attribute, or with a type not listed, matches nothing.
    auto answers = [object](int id) { return object->IQuery(id, 0) != nullptr; };
    switch (attribute->GetAttributeType()) {
    case sdk::KZelNodeAttribute::eAttributeNull: {
        // A null node is matched by host class rather than by interface, and an object that is not
        // a KPlug fails the cast and gives false.
        auto* plug = dynamic_cast<KPlug*>(object);
        return plug && plug->Is(KModelNull::ClassId);
    }
    case sdk::KZelNodeAttribute::eAttributeMarker:
        return answers(3000005);
    case sdk::KZelNodeAttribute::eAttributeSkeleton:
        return answers(90234650) || answers(348349) || answers(54338798);
    case sdk::KZelNodeAttribute::eAttributeCamera:
        return answers(3000001);
    case sdk::KZelNodeAttribute::eAttributeLight:
        return answers(3000030);
    default:
        return false;
    }
}

void KZelMotionClip::ReleaseNodeData(int index)
{
    sdk::KZelNode* node = GetNode(index);
    if (!node)
        return;
    delete static_cast<HdlKPlug*>(node->GetUserDataPtr());
    // Clearing the pointer lets this run again on the same node without deleting the handle twice.
    node->SetUserDataPtr(nullptr);
}

// Exports the object into the scene, makes sure it has a node there, and returns that node's
// index, or -1 when there is none. A null object gets an unnamed node with an empty handle.
int KZelMotionClip::AddObject(KObject* object, int parentIndex)
{
    sdk::KZelScene* scene = GetScene();
    if (!scene)
        return -1;
    sdk::KZelObject* exported = object ? mPlugin->ExportObject(object) : nullptr;
    const bool isCharacter = object && object->Is(KCharacter::ClassId);
    const bool isPlug = object && object->Is(KControlSetPlug::ClassId);
    if (isCharacter) {
        // The character has to be added before its control set plugs, because the branch below
        // connects a plug to the mSdkCharacter set here. The character base is borrowed, not
        // owned.
        SetCharacterBase(static_cast<KCharacter*>(object)->GetCharacterBase(), false);
        mSdkCharacter = exported && exported->Is(sdk::KZelCharacter::ClassId) ? static_cast<sdk::KZelCharacter*>(exported)
                                                                              : nullptr;
    } else if (mCharacterBase && isPlug && mSdkCharacter && exported) {
        mSdkCharacter->GetRootProperty().ConnectSrcObject(exported);
    }
    sdk::KZelNode* node = exported && exported->Is(sdk::KZelNode::ClassId) ? static_cast<sdk::KZelNode*>(exported)
                                                                          : nullptr;
    if (!node) {
        // Characters and control set plugs may export to something that is not a node. Their -1
        // therefore does not mean that the work above was undone.
        if (isCharacter || isPlug)
            return -1;
        node = sdk::KZelNode::Create(scene, object ? object->GetObjectLabelName().Buffer() : "");
        if (!node)
            return -1;
    }
    scene->GetRootNode()->GetRootProperty().ConnectSrcObject(node);
    int index = -1;
    // The index is found by comparing pointers, since the node may be newly created or may already
    // have been in the scene.
    for (int i = 0; i < scene->GetNodeCount() && index < 0; ++i)
        if (scene->GetNode(i) == node)
            index = i;
    if (index < 0)
        return -1;
    // With -1, or a parent index outside the scene, the node stays where the connection to the
    // root put it.
    if (parentIndex != -1)
        if (sdk::KZelNode* parent = GetNode(parentIndex))
            parent->AddChild(node);
    // A node that already carries a handle has it reused and overwritten; allocating another would
    // leak the first.
    auto* binding = static_cast<HdlKPlug*>(node->GetUserDataPtr());
    if (!binding)
        binding = new HdlKPlug();
    *binding = object ? object->GetPlugHdl() : HdlKPlug();
    node->SetUserDataPtr(binding);
    return index;
}

void KZelMotionClip::BindNode(int index, KObject* object)
{
    if (sdk::KZelNode* node = GetNode(index))
        mPlugin->RegisterObjectPair(node, object, nullptr);
}

int KZelMotionClip::GetParentIndex(int index) const
{
    sdk::KZelNode* node = GetNode(index);
    sdk::KZelNode* parent = node ? node->GetParent() : nullptr;
    if (!parent)
        return -1;
    // The parent is found by scanning the node list, so a loop over all nodes that calls this
    // takes quadratic time. The result is -1 for a bad index, for a node without a parent, or for
    // a parent not in the list.
    for (int i = 0; i < GetNodeCount(); ++i)
        if (GetNode(i) == parent)
            return i;
    return -1;
}

bool KZelMotionClip::SetParent(int child, int parent)
{
    sdk::KZelNode* node = GetNode(child);
    if (!node)
        return false;
    // A parent index outside the scene leaves the node where it is and still returns true; only a
    // bad child index gives false.
    if (sdk::KZelNode* parentNode = GetNode(parent))
        parentNode->AddChild(node);
    return true;
}

int KZelSceneNodeIndexByName(sdk::KZelScene* scene, const char* name)
{
    if (!scene || !name)
        return -1;
    // When several nodes share the name, the lowest index is returned.
    for (int i = 0; i < scene->GetNodeCount(); ++i)
        if (std::strcmp(scene->GetNode(i)->GetName(), name) == 0)
            return i;
    return -1;
}

bool KZelMotionClip::LoadFile(const char* path)
{
    // The old scene's handles and host curves are freed before the import brings in new content,
    // and a failed import is unloaded again so that no partial scene remains.
    UnloadScene();
    if (!mPlugin->ImportFileForMotionClip(path)) {
        UnloadScene();
        return false;
    }
    sdk::KZelScene* scene = GetScene();
    sdk::KZelObject* stack = nullptr;
    const KString take = mPlugin->GetCurrentTakeName();
    // The stack named by the file's current take is preferred; without a name or a match, the
    // scene's first stack is used.
    if (!take.IsEmpty())
        stack = scene->FindSrcObject(sdk::KZelAnimStack::ClassId, take.Buffer());
    if (!stack)
        stack = scene->GetSrcObject(sdk::KZelAnimStack::ClassId, 0);
    mCurrentStack = stack && stack->Is(sdk::KZelAnimStack::ClassId) ? static_cast<sdk::KZelAnimStack*>(stack) : nullptr;
    KTime start;
    KTime stop;
    // Without a readable time span the result is false and the start and stop values stay as they
    // were, but the scene remains loaded and the clip is still named after the file.
    const bool result = ReadStackTimeSpan(start, stop);
    if (result) {
        SetStartValue(start);
        SetStopValue(stop);
    }
    SetObjectName(ExtractFileName(path, true).Buffer());
    return result;
}

void KZelMotionClip::ForEachCurveObject(sdk::KZelNode* node, const std::function<void(sdk::KZelObject&)>& visit)
{
    // The node comes first and its attributes follow in index order, as in the object lists that
    // CopyFrom builds.
    visit(*node);
    for (int i = 0; i < node->GetNodeAttributeCount(); ++i)
        if (sdk::KZelObject* attribute = node->GetNodeAttributeByIndex(i))
            visit(*attribute);
}

void KZelMotionClip::ForEachCurveProperty(sdk::KZelNode* node, const std::function<void(sdk::KZelProperty&)>& visit)
{
    ForEachCurveObject(node, [&](sdk::KZelObject& object) {
        for (sdk::KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p))
            visit(p);
    });
}

sdk::KZelAnimCurveNode* KZelMotionClip::StoryCurveNode(sdk::KZelProperty& property) const
{
    return property.GetCurveNode(false, mCurrentStack ? mCurrentStack->GetName() : nullptr);
}

sdk::KZelAnimLayer* KZelMotionClip::StoryLayerOf(sdk::KZelObject& object) const
{
    // The layer StoryCurveNode looks in for each property of the object.
    sdk::KZelScene* scene = object.GetScene();
    if (!scene)
        return nullptr;
    // A missing or empty take name selects the scene's first stack.
    const char* take = mCurrentStack ? mCurrentStack->GetName() : nullptr;
    sdk::KZelObject* stack = take && *take ? scene->FindSrcObject(sdk::KZelAnimStack::ClassId, take)
                                           : scene->GetSrcObject(sdk::KZelAnimStack::ClassId, 0);
    if (!stack || !stack->Is(sdk::KZelAnimStack::ClassId))
        return nullptr;
    // An object that is itself a layer stands for its own layer; for other objects it is the first
    // layer of the stack.
    sdk::KZelObject* layer =
        object.Is(sdk::KZelAnimLayer::ClassId) ? &object : stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0);
    return layer && layer->Is(sdk::KZelAnimLayer::ClassId) ? static_cast<sdk::KZelAnimLayer*>(layer) : nullptr;
}

void KZelMotionClip::UnloadScene()
{
    // Frees what the clip hung on the scene, then ends the file operation, and lastly drops the
    // scene and the pointers into it. It may be called with no scene, or twice in a row, as a
    // failed load does.
    mLoaded = false;
    sdk::KZelScene* scene = GetScene();
    if (scene) {
        if (!IsReadOnly()) {
            for (int i = 0; i < scene->GetNodeCount(); ++i) {
                ReleaseNodeData(i);
                ForEachCurveObject(scene->GetNode(i), [this](sdk::KZelObject& object) {
                    // The object's layer is the same for each of its properties: found once.
                    sdk::KZelAnimLayer* layer = StoryLayerOf(object);
                    // Without a layer there is no curve node to look up, so the object's
                    // properties are not walked.
                    if (!layer)
                        return;
                    for (sdk::KZelProperty p = object.GetFirstProperty(); p.IsValid(); p = object.GetNextProperty(p)) {
                        if (sdk::KZelAnimCurveNode* curveNode = p.GetCurveNode(layer, false)) {
                            delete static_cast<KFCurveNode*>(curveNode->GetUserDataPtr());
                            // The pointer is cleared so that a curve node reached again does not
                            // have its host curve deleted twice.
                            curveNode->SetUserDataPtr(nullptr);
                        }
                    }
                });
            }
        } else {
            // Nodes of a loaded file carry no bindings; a clip made editable and loaded may.
            for (int i = 0; i < scene->GetNodeCount(); ++i)
                ReleaseNodeData(i);
        }
        SetCharacterBase(nullptr, false);
        mPlugin->EndFileOperation();
    }
    if (mPlugin)
        mPlugin->SetSdkScene(nullptr);
    // mCurrentStack and mSdkCharacter point into the scene just dropped and would dangle if kept.
    mCurrentStack = nullptr;
    // The earlier call runs only when there was a scene; this one also releases the character base
    // of a clip without one.
    SetCharacterBase(nullptr, false);
    mSdkCharacter = nullptr;
    mCurveETI = nullptr;
    FreeLinkTables();
}

void KZelMotionClip::SetCharacterBase(KCharacterBase* base, bool owned)
{
    // The old base is deleted only if the clip owns it and it is really being replaced. Passing
    // the same base again keeps it and just updates the ownership flag.
    if (mCharacterBase && mOwnsCharacterBase && mCharacterBase != base) {
        // The filter set is deleted first, while the base that holds the pointer to it still
        // exists.
        delete mCharacterBase->mFilterSet;
        delete mCharacterBase;
    }
    mCharacterBase = base;
    mOwnsCharacterBase = base && owned;
}

void KZelMotionClip::FreeLinkTables()
{
    mModelLinks.clear();
    // clear alone keeps the vector's capacity; shrink_to_fit asks for that memory back as well.
    mModelLinks.shrink_to_fit();
    mControlSetLinks.clear();
    mControlSetLinks.shrink_to_fit();
    for (auto& table : mEffectors) {
        table.clear();
        table.shrink_to_fit();
    }
}

IObject* KZelMotionClip::ObjectClone(const char* name, bool, bool)
{
    // A read-only clip is not copied: the caller gets this same clip, not a new one.
    if (IsReadOnly())
        return IQuery(0, 0);
    auto* copy = new KZelMotionClip(name && *name ? name : "Motion clip");
    // Without this flag Destroy would tear down the copy's content but never free the copy.
    copy->mFlagByte |= kMotionFileHeap;
    CopyFrom(*copy, *this);
    return copy->IQuery(0, 0);
}

sdk::KZelAnimStack* KZelMotionClip::MakeStoryStack()
{
    sdk::KZelScene* scene = GetScene();
    if (!scene)
        return nullptr;
    if (!mCurrentStack) {
        sdk::KZelAnimStack* stack = sdk::KZelAnimStack::Create(scene, "Story anim stack");
        sdk::KZelAnimLayer* layer = sdk::KZelAnimLayer::Create(scene, "Story anim stack:BaseAnimation");
        // mCurrentStack is set only after both objects exist and are joined, so a failure here
        // leaves it null and a later call tries again.
        if (!stack || !layer)
            return nullptr;
        // StoryLayer finds the layer as a source object of the stack, so the two must be connected
        // before the stack is used.
        stack->AddMember(layer);
        mCurrentStack = stack;
    }
    return mCurrentStack;
}

sdk::KZelAnimLayer* KZelMotionClip::StoryLayer()
{
    sdk::KZelAnimStack* stack = MakeStoryStack();
    sdk::KZelObject* layer = stack ? stack->GetSrcObject(sdk::KZelAnimLayer::ClassId, 0) : nullptr;
    return layer && layer->Is(sdk::KZelAnimLayer::ClassId) ? static_cast<sdk::KZelAnimLayer*>(layer) : nullptr;
}

void KZelMotionClip::CopyFrom(KZelMotionClip& target, const KZelMotionClip& source)
{
    sdk::KZelScene* from = source.GetScene();
    // A read-only source, or one without a scene, leaves the target as it was, because this test
    // comes before the target is unloaded.
    if (source.IsReadOnly() || !from || !target.mPlugin)
        return;
    // The replaced scene (the constructor's) goes, rather than staying with the manager.
    target.UnloadScene();
    auto* scene = static_cast<sdk::KZelScene*>(from->Clone(sdk::KZelObject::eZelCloneCopy, nullptr));
    if (!scene)
        return;
    target.mPlugin->SetSdkScene(scene);
    // The clone of the scene brings the root only: the nodes are cloned one by one.
    for (int i = 1; i < from->GetNodeCount(); ++i) {
        sdk::KZelNode* node = from->GetNode(i);
        auto* clone = static_cast<sdk::KZelNode*>(node->Clone(sdk::KZelObject::eZelCloneCopy, scene));
        if (!clone)
            continue;
        // A clone that ended up in a different scene is left out of this one.
        if (clone->GetScene() && clone->GetScene() != scene)
            continue;
        scene->GetRootNode()->GetRootProperty().ConnectSrcObject(clone);
        for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
            sdk::KZelNodeAttribute* attribute = node->GetNodeAttributeByIndex(a);
            auto* attributeClone =
                attribute ? static_cast<sdk::KZelNodeAttribute*>(attribute->Clone(sdk::KZelObject::eZelCloneCopy, scene))
                          : nullptr;
            if (attributeClone)
                clone->AddNodeAttribute(attributeClone);
        }
        // The two lists run in parallel, node first and then attributes, so that an entry in one
        // is paired with the entry at the same position in the other.
        std::vector<sdk::KZelObject*> sourceObjects{node};
        std::vector<sdk::KZelObject*> targetObjects{clone};
        for (int a = 0; a < node->GetNodeAttributeCount(); ++a)
            sourceObjects.push_back(node->GetNodeAttributeByIndex(a));
        for (int a = 0; a < clone->GetNodeAttributeCount(); ++a)
            targetObjects.push_back(clone->GetNodeAttributeByIndex(a));
        for (size_t k = 0; k < sourceObjects.size() && k < targetObjects.size(); ++k) {
            sdk::KZelProperty s = sourceObjects[k]->GetFirstProperty();
            sdk::KZelProperty t = targetObjects[k]->GetFirstProperty();
            // Properties are paired by position too, and the walk ends with the shorter of the two
            // lists.
            for (; s.IsValid() && t.IsValid();
                 s = sourceObjects[k]->GetNextProperty(s), t = targetObjects[k]->GetNextProperty(t)) {
                sdk::KZelAnimCurveNode* sourceCurve = source.StoryCurveNode(s);
                auto* hostNode = sourceCurve ? static_cast<KFCurveNode*>(sourceCurve->GetUserDataPtr()) : nullptr;
                // Only curves with a host KFCurveNode attached are copied; properties without one
                // are passed over.
                if (!hostNode)
                    continue;
                // Asked for only when there is a curve to store. The first such call creates the
                // target's story stack, as unloading cleared mCurrentStack; later calls find the
                // same layer.
                sdk::KZelAnimLayer* layer = target.StoryLayer();
                if (!layer)
                    continue;
                KFCurveNode* copy = hostNode->Clone();
                copy->CopyFrom(*hostNode);
                // The property is marked animatable before a curve node is requested for it.
                t.ModifyFlag(sdk::ZelPropertyFlags::eZelAnimatable, true);
                sdk::KZelAnimCurveNode* curveNode = t.CreateCurveNode(layer);
                if (!curveNode) {
                    // Until it is attached as user data nothing else owns the copy, so it must be
                    // deleted here. Once attached, UnloadScene frees it.
                    delete copy;
                    continue;
                }
                curveNode->SetUserDataPtr(copy);
            }
        }
    }
    target.SetStartValue(source.GetStartValue());
    target.SetStopValue(source.GetStopValue());
}

IObject* KZelMotionClip::CreateEditCopy(KCharacter* character, const char* takeName)
{
    // The counterpart of ObjectClone: this accepts only a read-only clip with a scene, while
    // CopyFrom accepts only an editable one.
    if (!IsReadOnly() || !GetScene())
        return nullptr;
    const KString name = GetObjectLabelName() + "_edit";
    auto* copy = new KZelMotionClip(name.Buffer());
    copy->mFlagByte |= kMotionFileHeap;
    // The file names are lent to the copy for the load and emptied at the end, so that the
    // finished copy no longer refers to the file.
    copy->mFileName = mFileName;
    copy->mRelativeFileName = mRelativeFileName;
    copy->LoadScene();
    // The load names the clip after its file: the copy keeps the name it was made with.
    copy->SetObjectFullName(name.Buffer());
    sdk::KZelScene* scene = copy->GetScene();
    sdk::KZelAnimStack* kept = copy->FindAnimStack(takeName);
    if (scene) {
        // If the take is not found the name is empty, and the curve lookup below is made with "".
        const char* stackName = kept ? kept->GetName() : "";
        for (int i = 0; i < scene->GetNodeCount(); ++i) {
            copy->ForEachCurveProperty(scene->GetNode(i), [&](sdk::KZelProperty& property) {
                sdk::KZelAnimCurveNode* curveNode = property.GetCurveNode(false, stackName);
                if (!curveNode)
                    return;
                // A host curve is made for each SDK curve found, filled from it and attached as
                // user data, the form in which the clip's other methods expect an editable curve.
                KFCurveNode* hostNode = copy->CreateHostCurveNode(
                    property.GetName().Buffer(), ZelAM_ToHostDataType(property.GetPropertyDataType()), nullptr);
                if (!hostNode)
                    return;
                ZelAM_ImportCurveNode(hostNode, curveNode, true);
                curveNode->SetUserDataPtr(hostNode);
            });
        }
        // Leaves one stack. With A, B and C where B is kept, A is destroyed at index 0, B then
        // moves to 0 and is stepped over, and C is destroyed at 1. If no stack is kept, index 0 is
        // destroyed until the count is 1. The index moves only past the kept stack, because
        // destroying one shifts the rest down.
        for (int i = 0; scene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId) > 1 &&
                        i < scene->GetSrcObjectCount(sdk::KZelAnimStack::ClassId);) {
            sdk::KZelObject* stack = scene->GetSrcObject(sdk::KZelAnimStack::ClassId, i);
            if (stack == kept) {
                ++i;
                continue;
            }
            stack->Destroy();
        }
    }
    // Replaces whatever stack the load chose, since the loop above may have destroyed it.
    copy->mCurrentStack = kept;
    copy->mFileName.Empty();
    copy->mRelativeFileName.Empty();
    // The base stays the property of the character, so the copy must not delete it.
    copy->SetCharacterBase(character ? character->GetCharacterBase() : nullptr, false);
    return copy->IQuery(0, 0);
}

bool KZelMotionClip::SaveTake(const char* path, KCharacter* character, KTake* take)
{
    // The save goes through the shared plugin from GetZelPlugin, not this clip's mPlugin, so the
    // clip's own scene plays no part in it.
    auto* plugin = dynamic_cast<ZelAM*>(GetZelPlugin());
    if (!plugin)
        return false;
    KZelOptions options;
    options.StoreInit(true);
    for (int i = 0; i < options.GetTakeCount(); ++i) {
        KZelOptionsTake* record = options.GetTake(i);
        // A null take selects all takes; otherwise only those whose name equals the given take's
        // name.
        record->mSelected = !take || record->mName.Compare(take->GetTakeName()) == 0;
    }
    // The path is already given, so these switches are turned off before the save starts.
    options.mAskForFileName.Set(false);
    options.mShowOptionsForm.Set(false);
    options.mSaveAs.Set(false);
    return plugin->SaveCharacter(path, character, &options);
}

// Works in two ways. Given a node, it stores the node's selected children and goes down through
// them; given none, it stores the transform nodes in the selection that are not models, without
// going deeper.
void KZelMotionClip::StoreObjects(KTransformNode* node, int parentIndex, bool flag, KGenericObjectList* selection,
                                  bool animation)
{
    KTake* take = KCore::TheOne().GetScene().GetCurrentTake(true);
    std::vector<KObject*> items;
    if (node) {
        for (int i = 0; i < node->GetChildCount(); ++i)
            items.push_back(node->GetChild(i));
    } else if (selection) {
        for (int i = 0; i < selection->GetCount(); ++i) {
            KObject* entry = (*selection)[i];
            if (entry && entry->Is(KTransformNode::ClassId) && !entry->Is(KModel::ClassId))
                items.push_back(entry);
        }
    }
    for (KObject* item : items) {
        // Skipping an item here skips its whole subtree, even descendants that are selected. With
        // a null selection nothing is stored.
        if (!selection || selection->Find(item) < 0)
            continue;
        const int index = AddObject(item, parentIndex);
        sdk::KZelNode* sdkNode = GetNode(index);
        // Local translation, rotation and scaling are written here only for items placed at the
        // top level, where parentIndex is -1.
        if (sdkNode && node && parentIndex == -1) {
            auto* transform = static_cast<KTransformNode*>(item);
            ZelAM::ExportPropertyValue(sdkNode->LclTranslation, transform->GetLclTranslationProperty());
            ZelAM::ExportPropertyValue(sdkNode->LclRotation, transform->GetLclRotationProperty());
            ZelAM::ExportPropertyValue(sdkNode->LclScaling, transform->GetLclScalingProperty());
        }
        if (sdkNode && animation && take) {
            for (int p = 0; p < item->PropertyGetCount(); ++p) {
                KProperty* property = item->PropertyGet(p);
                if (!property || !property->IsAnimatable())
                    continue;
                KFCurveNode* found = take->GetAnimationNode(property, 0, false);
                if (!found)
                    continue;
                // The bit is only ever set here, so one multi-layer curve is enough to mark the
                // whole clip.
                if (found->IsMultiLayer())
                    mContentFlags |= 1;
                // The clip gets its own curve node and copies the take's curve into it, so the
                // take's animation is not shared.
                auto* mine = static_cast<KFCurveNode*>(CreateAnimationNode(index, property, true, false, nullptr));
                if (mine)
                    mine->CopyFrom(*found);
            }
        }
        // The item's new index becomes the parent for its children, which rebuilds the host
        // hierarchy in the clip.
        if (node && item->Is(KTransformNode::ClassId))
            StoreObjects(static_cast<KTransformNode*>(item), index, flag, selection, animation);
    }
}

KMotionFile* ZelAM::CreateMotionClip(const char* name)
{
    // With nothrow, a failed allocation of the clip gives null instead of an exception, hence the
    // test before the heap flag is set. That flag lets Destroy delete the clip.
    auto* clip = new (std::nothrow) KZelMotionClip(name ? name : "");
    if (clip)
        clip->mFlagByte |= kMotionFileHeap;
    return clip;
}
