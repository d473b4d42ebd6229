/*
 * Turns a skeleton file into scene nodes and keeps the parsed skeleton for a later motion import.
 * Read parses the file into a KZelAsfScene, builds a node tree from it, checks the tree for
 * duplicate names and then attaches it below the root or a reference node. On success the parsed
 * skeleton goes to the import motion record, where the Acclaim motion reader looks for it; on
 * failure it is destroyed here. GetReadOptions only sets defaults and scans nothing.
 */
#include "formats/motion/kzelreaderacclaimasf.h"

#include "core/kpath.h"
#include "core/kzelmemoryallocator.h"
#include "formats/motion/kzelacclaimshared.h"
#include "formats/motion/kzelasfscene.h"
#include "formats/motion/kzelfileacclaimasf.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelbuiltinformats.h"
#include "io/kzeliosettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

namespace zelsdk_2012_0 {

namespace {

KZelReader* CreateReaderAcclaimAsf(KZelSdkManager& manager, int id)
{
    return ZelSdkAllocObject<KZelReaderAcclaimAsf>(manager, id);
}

[[maybe_unused]] const bool kSlotFilled = (KZelBuiltInFormats::sReaderAcclaimAsf = &CreateReaderAcclaimAsf, true);

bool Option(KZelIOSettings* settings, const char* path, bool otherwise)
{
    return settings ? settings->GetBoolProp(path, otherwise) : otherwise;
}

} // namespace

KZelReaderAcclaimAsf::KZelReaderAcclaimAsf(KZelSdkManager& manager, int id) : KZelSkeletonFileReader(manager, id) {}

bool KZelReaderAcclaimAsf::GetReadOptions(bool)
{
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (KZelIOSettings* settings = GetIOSettings()) {
        settings->SetBoolProp(acclaim::kAsfCreateReferenceNode, true);
        settings->SetBoolProp(acclaim::kAsfDummyNodes, false);
        settings->SetBoolProp(acclaim::kAsfLimits, false);
        settings->SetBoolProp(acclaim::kAsfBaseTInOffset, true);
        settings->SetBoolProp(acclaim::kAsfBaseRInPrerotation, true);
    }
    return true;
}

bool KZelReaderAcclaimAsf::Read(KZelDocument* document)
{
    KZelScene* scene = ReadTarget(document);
    if (!scene)
        return false;
    KZelIOSettings* settings = GetIOSettings();
    const bool dummies = Option(settings, acclaim::kAsfDummyNodes, false);
    const bool limits = Option(settings, acclaim::kAsfLimits, false);
    const bool tInOffset = Option(settings, acclaim::kAsfBaseTInOffset, true);
    const bool rInPreRotation = Option(settings, acclaim::kAsfBaseRInPrerotation, true);

    KZelAsfScene* asf = ZelSdkAllocObject<KZelAsfScene>();
    // The dummy-node option is passed inverted, so its default of false arrives as true.
    if (!asf || !mFile->Read(asf, !dummies, tInOffset, rInPreRotation)) {
        if (asf)
            asf->Destroy();
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    // The tree is attached to its parent only at the end of Read, once the duplicate check has
    // passed.
    KZelNode* tree = asf->CreateNodes(scene, "", limits, tInOffset, rInPreRotation);
    KString duplicates = motionscene::DuplicateNamesText(mFileName.Buffer());
    if (!tree || !CheckDuplicateNodeNames(tree, duplicates)) {
        asf->Destroy();
        if (tree)
            mError.SetLastError(eFileCorrupted, duplicates.Buffer());
        else
            mError.SetLastErrorID(eFileCorrupted);
        return false;
    }

    KZelNode* parent = scene->GetRootNode();
    if (Option(settings, acclaim::kAsfCreateReferenceNode, true)) {
        KString name(asf->mName[0] ? asf->mName : "ASF");
        name += ":reference";
        // Makes a new node without looking for one of the same name, unlike the motion reader.
        KZelNode* reference = KZelNode::Create(scene, name.Buffer());
        if (!reference || !parent->AddChild(reference)) {
            asf->Destroy();
            mError.SetLastErrorID(eFileCorrupted);
            return false;
        }
        parent = reference;
    }
    parent->AddChild(tree);
    // With settings, the record takes over the skeleton, so it must not be destroyed here. Without
    // them nothing could hand it to a motion import, so it is released while the nodes stay in the
    // scene.
    if (settings)
        settings->mImportMotionInfo.SetAsfScene(asf, true);
    else
        asf->Destroy();
    return true;
}

} // namespace zelsdk_2012_0
