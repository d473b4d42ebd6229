// The version-5 reader's header and object sections: the summary, the content count, the
// definitions, the objects of both layouts, the hierarchy and the camera fix-ups.

#include "core/kzelmemoryallocator.h"
#include "fileio/kzel.h"
#include "formats/native/kzelreaderzel.h"
#include "formats/native/kzelreaderzelimpl.h"
#include "geometry/kzelfiletexture.h"
#include "scene/kzelcamera.h"
#include "scene/kzelcameraswitcher.h"
#include "scene/kzelcharacterpose.h"
#include "scene/kzeldocumentinfo.h"
#include "scene/kzelgenericnode.h"
#include "scene/kzelglobalcamerasettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// CountContents compares this with the part of a model's name after its last ':', so a model named
// "Model::~zelexport~" turns the "Template" option on.
constexpr char kTemplateNodeName[] = "~zelexport~";

/// The text after the last ':' (the whole text without one).
const char* AfterLastColon(const char* text)
{
    // std::strrchr must not be given null, so null text skips the search and comes back as "",
    // which callers can pass straight to strcmp. "a:b:c" gives "c".
    const char* colon = text ? std::strrchr(text, ':') : nullptr;
    return colon ? colon + 1 : (text ? text : "");
}

/// A count field of "ContentCount": negative counts say nothing.
int ReadCount(KZel& zel, const char* name)
{
    const int count = zel.FieldReadI(name, 0);
    return count < 0 ? 0 : count;
}

// Undoes the cast in AddModel, which stores the node's address as a 64-bit number. The index
// follows the set's current order, so one taken before a Sort or Remove may name another node
// afterwards.
KZelNode* ModelOf(KCharPtrSet& set, int index)
{
    return reinterpret_cast<KZelNode*>(static_cast<uintptr_t>(set.GetFromIndex(index)));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Summary and content count

bool KZelReaderZelImpl::ReadSummary()
{
    KZel& zel = *mZel;
    bool found = false;
    // The walk goes from the last section to the first, so the highest-numbered one with a
    // "Summary" wins. The match stays open for the reads below, while the others are closed at
    // once.
    for (int i = zel.ProjectGetExtensionSectionCount() - 1; i >= 0 && !found; --i) {
        if (!zel.ProjectOpenExtensionSection(i))
            continue;
        found = zel.FieldReadBegin("Summary");
        if (!found)
            zel.ProjectCloseSection();
    }
    if (!found)
        return false;
    if (zel.FieldReadBlockBegin()) {
        // A summary without a version counts as 100, which fails the test below and leaves the
        // held scene information alone.
        const int version = zel.FieldReadI("Version", 100);
        SetBoolOption("Template", zel.FieldReadB("Template", false));
        SetBoolOption("Password_Enable", zel.FieldReadB("PasswordProtection", false));
        if (zel.FieldReadBegin("ContentCount")) {
            if (zel.FieldReadBlockBegin()) {
                SetIntOption("Model_Count", ReadCount(zel, "Model"));
                SetIntOption("Device_Count", ReadCount(zel, "Device"));
                SetIntOption("Character_Count", ReadCount(zel, "Character"));
                SetIntOption("Actor_Count", ReadCount(zel, "Actor"));
                SetIntOption("Constraint_Count", ReadCount(zel, "Constraint"));
                SetIntOption("Media_Count", ReadCount(zel, "Media"));
                zel.FieldReadBlockEnd();
            }
            zel.FieldReadEnd();
        }
        // A null result also replaces the held information here. CountContents differs: it keeps
        // the old object when its read gives null.
        if (version > 100) {
            KZelDocumentInfo* info = ReadSceneInfo();
            if (mSceneInfo)
                mSceneInfo->Destroy();
            mSceneInfo = info;
        }
        // The step may be null. It runs while the "Summary" block is still open, so it reads from
        // inside that block, whereas CountContents runs the same step at the document's top level.
        if (KZel5ReadStep takes = KZel5ReadSections::TakeInfos())
            takes(*this);
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    zel.ProjectCloseSection();
    return true;
}

// Fills the options ReadSummary takes from the stored summary by counting the document's own
// fields instead. It starts from a reset position and resets again at the end, because the walks
// below leave the position moved on.
void KZelReaderZelImpl::CountContents()
{
    KZel& zel = *mZel;
    zel.FieldReadResetPosition();
    SetBoolOption("Password_Enable", zel.IsPasswordProtected());
    const int models = zel.FieldGetInstanceCount("Model");
    SetIntOption("Model_Count", models);
    // The count was taken beforehand, so leaving the loop at the first match does not change
    // "Model_Count". Without a match "Template" keeps the value it already had, since this method
    // never sets it to false.
    for (int i = 0; i < models; ++i) {
        if (!zel.FieldReadBegin("Model"))
            continue;
        const bool found = std::strcmp(AfterLastColon(zel.FieldReadS()), kTemplateNodeName) == 0;
        zel.FieldReadEnd();
        if (found) {
            SetBoolOption("Template", true);
            break;
        }
    }
    SetIntOption("Device_Count", zel.FieldGetInstanceCount("Device"));
    // The top-level fields are spelled in capitals, unlike the "Character" and "Actor" entries of
    // "ContentCount".
    SetIntOption("Character_Count", zel.FieldGetInstanceCount("CHARACTER"));
    SetIntOption("Actor_Count", zel.FieldGetInstanceCount("ACTOR"));

    // Constraints sit two levels down, as "Constraint" fields within "Group" blocks, so the total
    // is a sum over the groups. It stays 0 when the section or its block is absent.
    int constraints = 0;
    if (zel.FieldReadBegin("Constraints")) {
        if (zel.FieldReadBlockBegin()) {
            const int groups = zel.FieldGetInstanceCount("Group");
            for (int i = 0; i < groups; ++i) {
                if (!zel.FieldReadBegin("Group"))
                    continue;
                if (zel.FieldReadBlockBegin()) {
                    // Testing against the room left avoids computing a sum that could overflow.
                    // With 2147483640 counted so far the room is 7, so a group of 10 pins the
                    // total at INT32_MAX.
                    const int inGroup = zel.FieldGetInstanceCount("Constraint");
                    // A hostile file must not wrap the sum round.
                    constraints = inGroup > INT32_MAX - constraints ? INT32_MAX : constraints + inGroup;
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    SetIntOption("Constraint_Count", constraints);

    int clips = 0;
    if (zel.FieldReadBegin("Media")) {
        if (zel.FieldReadBlockBegin()) {
            // The outer "Video" is a container and the inner fields of the same name are its
            // entries. Entries whose "Type" is not exactly "Clip", or that have no block, are not
            // counted.
            if (zel.FieldReadBegin("Video")) {
                if (zel.FieldReadBlockBegin()) {
                    const int videos = zel.FieldGetInstanceCount("Video");
                    for (int i = 0; i < videos; ++i) {
                        if (!zel.FieldReadBegin("Video"))
                            continue;
                        if (zel.FieldReadBlockBegin()) {
                            if (std::strcmp(zel.FieldReadS("Type", ""), "Clip") == 0)
                                ++clips;
                            zel.FieldReadBlockEnd();
                        }
                        zel.FieldReadEnd();
                    }
                    zel.FieldReadBlockEnd();
                }
                zel.FieldReadEnd();
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    SetIntOption("Media_Count", clips);

    if (KZel5ReadStep takes = KZel5ReadSections::TakeInfos())
        takes(*this);
    if (zel.FieldReadBegin("SceneGenericPersistence")) {
        if (zel.FieldReadBlockBegin()) {
            // The old information is destroyed only once a replacement has been read, so a failed
            // read loses nothing.
            if (KZelDocumentInfo* info = ReadSceneInfo()) {
                if (mSceneInfo)
                    mSceneInfo->Destroy();
                mSceneInfo = info;
            }
            zel.FieldReadBlockEnd();
        }
        zel.FieldReadEnd();
    }
    zel.FieldReadResetPosition();
}

// ---------------------------------------------------------------------------------------
// Definitions and objects

bool KZelReaderZelImpl::ReadDefinitions()
{
    // Fills mObjectTypes, the list ReadObjectsSection walks, so it has to run before ReadObjects.
    // The earlier layout needs no list, because ReadModels looks for "Model" fields directly; a
    // missing section is not an error.
    KZel& zel = *mZel;
    if (zel.IsBeforeVersion6() || !zel.FieldReadBegin("Definitions"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        const int count = zel.FieldGetInstanceCount("ObjectType");
        for (int i = 0; i < count; ++i) {
            if (!zel.FieldReadBegin("ObjectType"))
                continue;
            const KString type(zel.FieldReadS());
            zel.FieldReadEnd();
            // Keeps the first mention of a type and drops repeats, so the types Model, Texture,
            // Model leave Model, Texture. A repeat would make ReadObjectsSection ask for the same
            // fields a second time.
            bool known = false;
            for (const KString& listed : mObjectTypes)
                known = known || listed == type;
            if (!known)
                mObjectTypes.push_back(type);
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

bool KZelReaderZelImpl::ReadObjects() { return mZel->IsBeforeVersion6() ? ReadModels() : ReadObjectsSection(); }

// Registers the node by name for ReadLinks and the camera pass. ReadModels passes false for inMap
// because it makes its own map entry later, while the version-6 reader passes the full name as the
// key.
void KZelReaderZelImpl::AddModel(KZelNode& node, const KString& key, bool inMap)
{
    mModelNames.Add(node.GetName(), static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&node)));
    if (inMap)
        mObjectMap.Insert(key, &node);
}

// Creates the nodes without placing them in the scene. ReadLinks does that later, through the
// child names held by the nodes and then the root.
bool KZelReaderZelImpl::ReadModels()
{
    KZel& zel = *mZel;
    const int count = zel.FieldGetInstanceCount("Model");
    const KZel5ModelReader content = KZel5ReadSections::ModelSection();
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("Model"))
            continue;
        const KString name = KZelObject::StripPrefix(zel.FieldReadS());
        KZelNode* node = KZelNode::Create(&mManager, name.Buffer());
        if (node) {
            // A node without a block is still registered by name, so it can be linked, but it gets
            // no entry in mObjectMap. That entry is made only after the content has been read.
            const bool block = zel.FieldReadBlockBegin();
            AddModel(*node, KString(node->GetName()), false);
            if (block) {
                if (content)
                    content(*this, *node);
                mObjectMap.Insert(KString(node->GetName()), node);
                zel.FieldReadBlockEnd();
            }
        }
        zel.FieldReadEnd();
    }
    return true;
}

// Objects are read type by type in the order of mObjectTypes, not in file order. A type that
// "Definitions" did not list is passed over.
bool KZelReaderZelImpl::ReadObjectsSection()
{
    KZel& zel = *mZel;
    if (!zel.FieldReadBegin("Objects"))
        return true;
    if (zel.FieldReadBlockBegin()) {
        for (const KString& type : mObjectTypes) {
            const int count = zel.FieldGetInstanceCount(type.Buffer());
            for (int i = 0; i < count; ++i) {
                if (!zel.FieldReadBegin(type.Buffer()))
                    continue;
                KZel5ObjectField field;
                field.mType = type;
                // The two reads take successive values of the same field, full name first and
                // sub-type second, so their order must not change.
                field.mFullName = zel.FieldReadS();
                field.mSubType = zel.FieldReadS();
                field.mName = KZelObject::StripPrefix(field.mFullName.Buffer());
                // An object with no matching reader is skipped, and a reader's failure is ignored,
                // so one bad object does not stop the rest. FieldReadEnd must run in both cases to
                // balance FieldReadBegin.
                if (KZel5ObjectReader read = KZel5ReadSections::Object(field.mType, field.mSubType))
                    read(*this, field);
                zel.FieldReadEnd();
            }
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
    return true;
}

// ---------------------------------------------------------------------------------------
// The version-6 layout's own object readers

bool KZel5ReadSceneInfoObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    // Stays null when the object has no block, and that null is still handed to the scene below.
    KZelDocumentInfo* info = nullptr;
    if (zel.FieldReadBlockBegin()) {
        // The sub-type stands in for the "Type" field.
        info = reader.ReadSceneInfoContent(field.mSubType);
        zel.FieldReadBlockEnd();
    }
    // Also none: a record of another type leaves the scene without information.
    reader.mScene->SetDocumentInfo(info);
    return info != nullptr;
}

// Unlike ReadModels, this makes no node for an object without a block, and it adds the node to the
// scene itself. The map key is the full name, while the node is created under the stripped one.
bool KZel5ReadModelObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBlockBegin())
        return false;
    KZelNode* node = KZelNode::Create(&reader.mManager, field.mName.Buffer());
    if (node) {
        if (KZel5ModelReader content = KZel5ReadSections::ModelSection())
            content(reader, *node);
        reader.mScene->AddNode(node);
        reader.AddModel(*node, field.mFullName, true);
    }
    zel.FieldReadBlockEnd();
    return node != nullptr;
}

bool KZel5ReadGenericNodeObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBlockBegin())
        return false;
    KZelGenericNode* node = KZelGenericNode::Create(&reader.mManager, field.mName.Buffer());
    if (node) {
        zel.FieldReadI("Version", 100);
        // The node goes into the object map but not into mModelNames, so the passes that walk the
        // model names do not meet it.
        reader.mScene->AddGenericNode(node);
        reader.mObjectMap.Insert(field.mFullName, node);
    }
    zel.FieldReadBlockEnd();
    return node != nullptr;
}

bool KZel5ReadCharacterPoseObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field)
{
    KZel& zel = *reader.mZel;
    if (!zel.FieldReadBlockBegin())
        return false;
    KZelScene& scene = *reader.mScene;
    // The pose has to exist before its content can be read, because the embedded document is
    // loaded into the scene that its root node belongs to. Each lookup below passes a null on, so
    // a failure at any stage ends with read being false.
    const int index = scene.CreateCharacterPose(field.mName.Buffer());
    KZelCharacterPose* pose = index >= 0 ? scene.GetCharacterPose(index) : nullptr;
    KZelNode* root = pose ? pose->GetRootNode() : nullptr;
    KZelScene* poseScene = root ? root->GetScene() : nullptr;
    // The object's block is the embedded document itself.
    const bool read = poseScene && reader.ReadEmbeddedDocument(*poseScene);
    // Takes back a pose whose document could not be read, so the scene keeps no half-filled one. A
    // negative index means that nothing was created.
    if (index >= 0 && !read)
        scene.DestroyCharacterPose(index);
    zel.FieldReadBlockEnd();
    return read;
}

// ---------------------------------------------------------------------------------------
// Hierarchy and fix-ups

bool KZelReaderZelImpl::ReadLinks()
{
    // Version-6 models were added to the scene as they were read, so the whole method, target
    // lookups included, applies to the earlier layout alone.
    if (!mZel->IsBeforeVersion6())
        return true;
    KZelNode* root = mScene ? mScene->GetRootNode() : nullptr;
    if (!root)
        return true;
    // Sorted before the first lookup, and nothing is added or removed afterwards, so indices stay
    // valid through both loops below.
    mModelNames.Sort();
    for (int i = 0; i < mModelNames.GetCount(); ++i) {
        KZelNode* node = ModelOf(mModelNames, i);
        if (!node)
            continue;
        for (unsigned int k = 0; k < node->GetChildNameCount(); ++k) {
            const char* name = node->GetChildName(k);
            // Stays -1 when no model has the listed name, and that child is then skipped.
            int index = -1;
            mModelNames.Get(name, &index);
            // AddChild refuses the node itself and its ancestors: no cycle can form.
            if (KZelNode* child = index >= 0 ? ModelOf(mModelNames, index) : nullptr)
                node->AddChild(child);
        }
    }
    // Needs the finished first pass, since only then does a missing parent mean that no node
    // claimed this one. If Hip lists Leg as a child, Leg is already under Hip and only Hip goes to
    // the root. A node that AddChild refused ends up here too.
    for (int i = 0; i < mModelNames.GetCount(); ++i) {
        KZelNode* node = ModelOf(mModelNames, i);
        if (node && !node->GetParent())
            root->AddChild(node);
    }
    // Switching "Link" off skips only the cluster step; the hierarchy and the targets are still
    // set up.
    if (BoolOption("Link", true)) {
        if (KZel5ReadStep clusters = KZel5ReadSections::ClusterLinks())
            clusters(*this);
    }
    // Each entry pairs a target's name with the node that aims at it. The search starts at the
    // root, so it must follow the loops that hang the models there. A name that is not found sets
    // the target to null.
    auto targets = [root](KCharPtrSet& set, bool up) {
        set.Sort();
        for (int i = 0; i < set.GetCount(); ++i) {
            const char* name = nullptr;
            KZelNode* node = reinterpret_cast<KZelNode*>(static_cast<uintptr_t>(set.GetFromIndex(i, &name)));
            if (!node)
                continue;
            KZelNode* target = name ? root->FindChild(name, true, false) : nullptr;
            if (up)
                node->SetTargetUp(target);
            else
                node->SetTarget(target);
        }
    };
    targets(mLookAtTargetNames, false);
    targets(mUpVectorTargetNames, true);
    return true;
}

void KZelReaderZelImpl::AdoptProducerCamerasAndSwitcher()
{
    KZelGlobalCameraSettings& cameras = mScene->GlobalCameraSettings();
    // Drops a node from both lookups. It reads the node's name, so it must run while the node is
    // still alive.
    auto forget = [this](KZelNode* node) {
        mModelNames.Remove(node->GetName());
        // The keys are gathered first because removing an entry during the walk could upset the
        // iterator. The search goes by value, as the key is the node's name in one layout and the
        // full name in the other.
        std::vector<KString> keys;
        for (auto it = mObjectMap.Begin(); it != mObjectMap.End(); ++it) {
            if (it->GetValue() == node)
                keys.push_back(it->GetKey());
        }
        for (const KString& key : keys)
            mObjectMap.Remove(key);
    };
    // Works on a copy of the list, because forget removes entries from mModelNames and would shift
    // the indices of a direct walk.
    std::vector<KZelNode*> nodes;
    for (int i = 0; i < mModelNames.GetCount(); ++i) {
        if (KZelNode* node = ModelOf(mModelNames, i))
            nodes.push_back(node);
    }
    KZelNode* held = nullptr;
    for (KZelNode* node : nodes) {
        if (KZelCamera* camera = node->GetCamera()) {
            // Once the settings have copied the camera, its node is redundant and is destroyed,
            // after forget has removed the pointers to it.
            if (cameras.CopyProducerCamera(KZelObject::StripPrefix(node->GetName()), camera)) {
                forget(node);
                node->Destroy();
            }
        } else if (KZelCameraSwitcher* switcher = node->GetCameraSwitcher()) {
            // The settings destroy the node of the switcher they held: the last walked stays.
            if (held)
                forget(held);
            cameras.SetCameraSwitcher(switcher);
            held = node;
        }
    }
}

void KZelReaderZelImpl::ConnectBackgroundTextures()
{
    // The set pairs a texture name with the camera that shows it as its background.
    mBackgroundCameras.Sort();
    const int textures = mScene->GetTextureCount();
    for (int i = 0; i < mBackgroundCameras.GetCount(); ++i) {
        const char* file = nullptr;
        KZelCamera* camera =
            reinterpret_cast<KZelCamera*>(static_cast<uintptr_t>(mBackgroundCameras.GetFromIndex(i, &file)));
        if (!camera || !file)
            continue;
        // The loop does not stop at the first match, so every file texture with exactly that name
        // is connected. The check before connecting keeps a texture from being attached twice.
        for (int k = 0; k < textures; ++k) {
            KZelFileTexture* texture = KZelCheckedCast<KZelFileTexture>(mScene->GetTexture(k));
            if (!texture || std::strcmp(texture->GetName(), file) != 0)
                continue;
            if (!camera->BackgroundTexture.IsConnectedSrcObject(texture))
                camera->BackgroundTexture.ConnectSrcObject(texture);
        }
    }
}

} // namespace zelsdk_2012_0
