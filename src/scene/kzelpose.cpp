/*
 * Keeps pairs of node and matrix, answers which poses hold a node, and checks a bind pose against
 * the skins deformed by its nodes. An entry is tied to its node both ways: Add records the pose on
 * the node, and ReleaseEntry undoes that for Remove and FreeEntries alike. The process-wide entry
 * count moves with these and lets searches across a manager's scenes return early. The public
 * searches narrow down to the two forms of Containing, and the three validity checks to Validate,
 * where the KValidation they pass decides between stopping and collecting.
 */
#include "scene/kzelpose.h"

#include "core/kzelmemoryallocator.h"
#include "geometry/kzelcluster.h"
#include "geometry/kzelgeometry.h"
#include "geometry/kzelskin.h"
#include "io/kzelrenamingstrategy.h"
#include "manager/kzelusernotification.h"
#include "math/kgekernels.h"
#include "math/kzelxmatrix.h"
#include "object/kzeltypedproperty.h"
#include "scene/kname.h"
#include "scene/kzelconversionutils.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <atomic>
#include <string>
#include <unordered_set>

namespace zelsdk_2012_0 {

namespace {

// Entries held by all poses of the process. With none, no search through every scene of a
// manager is needed.
std::atomic<long> gPoseEntries{0};

// The position of a text is its EError value, so a new error needs its text at the same place and
// eErrorCount raised with it.
const char* kPoseErrors[] = {"Error",
                             "This object is not a BindPose.",
                             "The pRoot pointer is NULL.",
                             "Not all the parents are stored in this BindPose.",
                             "Not all the deformers are stored in this BindPose.",
                             "Not all the deformers parents are stored in this BindPose.",
                             "The relative matrices do not match."};

/// A bone that is not skinned still counts: its ancestors are what the pose misses.
bool HasGeometryOrSkeleton(KZelNode* node) { return node && (node->GetGeometry() || node->GetSkeleton()); }

} // namespace

/// What one validation collects: without lists it stops at the first problem.
struct KZelPose::KValidation
{
    // Slots match the list numbers Validate passes: 0 missing ancestors, 1 missing links, 2
    // missing ancestors of links, 3 links with mismatched matrices.
    KArrayTemplate<KZelNode*>* mLists[4] = {nullptr, nullptr, nullptr, nullptr};
    bool mCollect = false;
    bool mValid = true;
    // Nodes whose way up has already been walked, so that shared ancestors are looked up and
    // reported once.
    std::unordered_set<const KZelNode*> mVisited;
    // Kept apart from mVisited: an ancestor already seen above an entry must still be reported
    // when it is also missing above a link.
    std::unordered_set<const KZelNode*> mVisitedLinks;

    /// False once the validation must stop.
    bool Problem(KError& error, int id, int list, KZelNode* node)
    {
        // A later problem overwrites an earlier one, so a collecting run ends with the ID of the
        // last problem it met.
        error.SetLastErrorID(id);
        mValid = false;
        // The checks on the pose type and the root pass a null node: they set the error but put
        // nothing in list 0.
        if (mCollect && mLists[list] && node && mLists[list]->Find(node) < 0)
            mLists[list]->Add(node);
        return mCollect;
    }
};

// The texts are handed over with their count, so that mError can turn an EError into its message.
KZelPose::KZelPose(KZelSdkManager& manager, const char* name)
    : KZelObjectClass<KZelPose, KZelObject>(manager, name), mError(kPoseErrors, eErrorCount)
{
}

KZelPose::~KZelPose() { FreeEntries(); }

const char* KZelPose::GetTypeName() const { return IsBindPose() ? "BindPose" : "RestPose"; }

int KZelPose::Add(KZelNode* node, const KZelMatrix& matrix, bool localMatrix, bool onlyThisPose)
{
    if (!node)
        return -1;
    // Checked before anything is allocated or recorded, so a refusal leaves pose and node as they
    // were. Setting onlyThisPose skips this search as well as the matrix comparison below.
    if (!onlyThisPose && IsBindPose() && ConflictsWithOtherBindPoses(node, matrix))
        return -1;
    const int found = Find(node);
    // The comparison is exact, without tolerance. A node held with matrix A and added again with B
    // gives -1, or its old index when onlyThisPose is set; the stored matrix stays A in both
    // cases.
    if (found >= 0)
        return onlyThisPose || GetMatrix(found) == matrix ? found : -1;
    KZelPoseInfo* entry = ZelSdkAllocObject<KZelPoseInfo>(KZelPoseInfo{matrix, localMatrix, node});
    if (!entry)
        return -1;
    // The node keeps a record of the pose, so that it leaves the pose however it is destroyed.
    const int index = node->AddHoldingPose(this) ? mEntries.Add(entry) : -1;
    // Reached when either the node's record or the list's growth failed. Both are undone here, so
    // that the node does not keep a pose that has no entry for it.
    if (index < 0) {
        node->RemoveHoldingPose(this);
        ZelSdkFreeObject(entry);
        return -1;
    }
    // Counted after the entry is listed, so the failure paths above have nothing to take back.
    // Relaxed order is enough for a plain tally that guards no other data.
    gPoseEntries.fetch_add(1, std::memory_order_relaxed);
    return index;
}

void KZelPose::Remove(int index)
{
    if (index < 0 || index >= mEntries.GetCount())
        return;
    KZelPoseInfo* entry = mEntries.GetAt(index);
    // The entry leaves the list before it is freed, so the list does not hold a dangling pointer
    // while the node is told.
    mEntries.RemoveAt(index);
    ReleaseEntry(entry);
    gPoseEntries.fetch_sub(1, std::memory_order_relaxed);
}

void KZelPose::ReleaseEntry(KZelPoseInfo* entry)
{
    // A scene's sweep frees its nodes without asking; its poses let go of them beforehand.
    if (entry->mNode && !GetWipeMode())
        entry->mNode->RemoveHoldingPose(this);
    ZelSdkFreeObject(entry);
}

KZelNode* KZelPose::GetNode(int index) const
{
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index)->mNode : nullptr;
}

const KZelMatrix& KZelPose::GetMatrix(int index) const
{
    // Static because a reference is returned: a local identity would be gone by the time the
    // caller reads it. For a valid index the reference leads into the entry and ends with it.
    static const KZelMatrix identity;
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index)->mMatrix : identity;
}

bool KZelPose::IsLocalMatrix(int index) const
{
    return index >= 0 && index < mEntries.GetCount() && mEntries.GetAt(index)->mMatrixIsLocal;
}

int KZelPose::Find(const KZelNode* node) const
{
    // A linear search, run by Add for each new node and by Validate for ancestors and links, so
    // the cost grows with the size of the pose.
    for (int i = 0; i < mEntries.GetCount(); ++i) {
        if (mEntries.GetAt(i)->mNode == node)
            return i;
    }
    return -1;
}

KName KZelPose::GetNodeName(int index) const
{
    KName name;
    const KZelNode* node = GetNode(index);
    if (!node)
        return name;
    name.SetInitialName(node->GetInitialName());
    name.SetCurrentName(node->GetName());
    name.SetNameSpace(node->GetNameSpaceOnly().Buffer());
    return name;
}

int KZelPose::Find(const KName& name, char compareFlags) const
{
    // The helper's text lives until its next call: keep copies.
    const std::string initial = KZelRenamingStrategy::NoPrefixName(name.GetInitialName());
    const std::string current = KZelRenamingStrategy::NoPrefixName(name.GetCurrentName());
    for (int i = 0; i < mEntries.GetCount(); ++i) {
        const KZelNode* node = mEntries.GetAt(i)->mNode;
        if (!node)
            continue;
        // Both names are tried on one entry before the next is looked at. With both flags set,
        // entry 0 matching by current name wins over entry 1 matching by initial name. With
        // neither flag, nothing matches and the result is -1.
        if ((compareFlags & eCompareInitialName) &&
            initial == KZelRenamingStrategy::NoPrefixName(node->GetInitialName()))
            return i;
        if ((compareFlags & eCompareCurrentName) && current == KZelRenamingStrategy::NoPrefixName(node->GetName()))
            return i;
    }
    return -1;
}

bool KZelPose::IsValidBindPose(KZelNode* root, double tolerance)
{
    // Without mCollect, Problem returns false and the first finding ends the check.
    KValidation validation;
    return Validate(root, validation, tolerance);
}

bool KZelPose::IsValidBindPoseVerbose(KZelNode* root, KArrayTemplate<KZelNode*>& missingAncestors,
                                      KArrayTemplate<KZelNode*>& missingDeformers,
                                      KArrayTemplate<KZelNode*>& missingDeformersAncestors,
                                      KArrayTemplate<KZelNode*>& wrongMatrices, double tolerance)
{
    // The lists are filled but not cleared first. A node already in the caller's list is not added
    // again, though it still makes the pose invalid.
    KValidation validation;
    validation.mCollect = true;
    validation.mLists[0] = &missingAncestors;
    validation.mLists[1] = &missingDeformers;
    validation.mLists[2] = &missingDeformersAncestors;
    validation.mLists[3] = &wrongMatrices;
    return Validate(root, validation, tolerance);
}

bool KZelPose::IsValidBindPoseVerbose(KZelNode* root, KZelUserNotification* notification, double tolerance)
{
    if (!notification)
        return IsValidBindPose(root, tolerance);
    KArrayTemplate<KZelNode*> lists[4];
    const bool valid = IsValidBindPoseVerbose(root, lists[0], lists[1], lists[2], lists[3], tolerance);
    if (valid)
        return true;
    // A wrong pose type or a null root ends the check before any node is looked at. The four lists
    // are then empty, and the error ID is the one source for the detail.
    if (GetLastErrorID() == eNotABindPose)
        notification->AddDetail(KZelUserNotification::eBindPoseInvalidObject, KString(GetName()));
    else if (GetLastErrorID() == eNullRoot)
        notification->AddDetail(KZelUserNotification::eBindPoseInvalidRoot, KString());
    // In the order of the four lists, as the loop uses one index for both.
    const int entries[] = {KZelUserNotification::eBindPoseNotAllAncestorsNodes,
                           KZelUserNotification::eBindPoseNotAllDeformingNodes,
                           KZelUserNotification::eBindPoseNotAllAncestorsDefNodes,
                           KZelUserNotification::eBindPoseRelativeMatrix};
    for (int list = 0; list < 4; ++list) {
        for (int i = 0; i < lists[list].GetCount(); ++i)
            notification->AddDetail(entries[list], lists[list].GetAt(i));
    }
    return false;
}

// Works in three stages: the preconditions, the ancestors of the entries, then the cluster links
// of each entry's skins. The first stage returns false even when collecting, because the others
// need a bind pose and a root.
bool KZelPose::Validate(KZelNode* root, KValidation& validation, double tolerance)
{
    if (!IsBindPose()) {
        validation.Problem(mError, eNotABindPose, 0, nullptr);
        return false;
    }
    if (!root) {
        validation.Problem(mError, eNullRoot, 0, nullptr);
        return false;
    }
    // The upward walks also end at the root of the scene that holds this pose, which need not be
    // in the pose itself. It is found by searching the manager's scenes for this pose.
    KZelNode* sceneRoot = nullptr;
    if (KZelSdkManager* manager = GetZelSdkManager()) {
        const KZelScene* selector = nullptr;
        for (int i = 0; i < manager->GetSrcObjectCount(selector) && !sceneRoot; ++i) {
            KZelScene* scene = manager->GetSrcObject(selector, i);
            for (int p = 0; scene && p < scene->GetPoseCount() && !sceneRoot; ++p) {
                if (scene->GetPose(p) == this)
                    sceneRoot = scene->GetRootNode();
            }
        }
    }
    // A pose that no scene lists falls back to the parent of root. If that is null too, the walks
    // end at the top of the hierarchy.
    if (!sceneRoot)
        sceneRoot = root->GetParent();

    // Ancestors up to the root; one missing from the pose is accepted only right under a
    // root that is no mesh or bone.
    auto walk = [&](KZelNode* node, int error, int list, std::unordered_set<const KZelNode*>& visited) {
        for (KZelNode* ancestor = node->GetParent(); ancestor && ancestor != root && ancestor != sceneRoot;
             ancestor = ancestor->GetParent()) {
            // An earlier walk went on from here to the top, so the rest of the way is already
            // checked. Missing ancestors are inserted as well, which keeps them from being
            // reported twice.
            if (!visited.insert(ancestor).second)
                return true;
            if (Find(ancestor) >= 0)
                continue;
            KZelNode* parent = ancestor->GetParent();
            // Take root R, its child A and A's child B, with A and B missing from the pose. B is a
            // problem because its parent is A; A is accepted if R has neither geometry nor
            // skeleton, and is a problem otherwise.
            if ((parent != root || HasGeometryOrSkeleton(parent)) && !validation.Problem(mError, error, list, ancestor))
                return false;
        }
        return true;
    };

    // An entry already passed as another entry's ancestor is skipped, since that walk covered
    // everything above it.
    for (int i = 0; i < mEntries.GetCount(); ++i) {
        KZelNode* node = mEntries.GetAt(i)->mNode;
        if (node && validation.mVisited.insert(node).second &&
            !walk(node, eMissingParents, 0, validation.mVisited))
            return false;
    }
    for (int i = 0; i < mEntries.GetCount(); ++i) {
        KZelNode* node = mEntries.GetAt(i)->mNode;
        KZelGeometry* geometry = node ? node->GetGeometry() : nullptr;
        // Entries without geometry get a count of 0 and pass through; they matter here as links of
        // other entries' clusters.
        const int skins = geometry ? geometry->GetDeformerCount(KZelDeformer::eSkin) : 0;
        for (int s = 0; s < skins; ++s) {
            KZelSkin* skin = static_cast<KZelSkin*>(geometry->GetDeformer(s, KZelDeformer::eSkin));
            for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
                KZelCluster* cluster = skin->GetCluster(c);
                KZelNode* link = cluster ? cluster->GetLink() : nullptr;
                if (!link)
                    continue;
                const int linkIndex = Find(link);
                if (linkIndex < 0 && !validation.Problem(mError, eMissingDeformers, 1, link))
                    return false;
                // Done for a missing link too, so that a collecting run reports the link and its
                // missing ancestors in one go.
                if (!walk(link, eMissingDeformersParents, 2, validation.mVisitedLinks))
                    return false;
                // A link outside the pose has no matrix to compare.
                if (linkIndex < 0)
                    continue;
                // The mesh as seen from the link, once by the pose and once by the cluster, so
                // moving both together changes nothing. With plain shifts along X, a mesh at 5 and
                // a link at 2 give 3; a cluster that stored 105 and 102 gives 3 as well and
                // matches.
                const KZelXMatrix poseRelative = zelconversion::Affine(GetMatrix(linkIndex)).Inverse() * zelconversion::Affine(GetMatrix(i));
                KZelXMatrix transform;
                KZelXMatrix transformLink;
                cluster->GetTransformMatrix(transform);
                cluster->GetTransformLinkMatrix(transformLink);
                const KZelXMatrix clusterRelative = transformLink.Inverse() * transform;
                // A result other than 0 counts as a mismatch. The link is listed, not the mesh, so
                // one that fails under several meshes appears once.
                if (KgeAMatrixCompare(poseRelative, clusterRelative, tolerance) != 0 &&
                    !validation.Problem(mError, eRelativeMatricesMismatch, 3, link))
                    return false;
            }
        }
    }
    // A collecting run gets here despite its problems, so the result has to come from the flag.
    return validation.mValid;
}

bool KZelPose::ConflictsWithOtherBindPoses(const KZelNode* node, const KZelMatrix& matrix) const
{
    KZelSdkManager* manager = GetZelSdkManager();
    // Without a manager there are no other poses to ask, hence no conflict.
    if (!manager)
        return false;
    KArrayTemplate<KZelPose*> poses;
    KArrayTemplate<int> indices;
    // The cast serves the signature alone; the search compares the pointer.
    Containing(*manager, const_cast<KZelNode*>(node), EKind::eBind, poses, indices);
    for (int i = 0; i < poses.GetCount(); ++i) {
        // This pose is passed over because Add compares its own entry afterwards. The two arrays
        // run in parallel: indices[i] is the node's place in poses[i].
        if (poses.GetAt(i) != this && poses.GetAt(i)->GetMatrix(indices.GetAt(i)) != matrix)
            return true;
    }
    return false;
}

bool KZelPose::HasKind(EKind kind) const
{
    return kind == EKind::eAny || (kind == EKind::eBind ? IsBindPose() : IsRestPose());
}

bool KZelPose::Containing(KZelScene* scene, KZelNode* node, EKind kind, KArrayTemplate<KZelPose*>& poses,
                          KArrayTemplate<int>& indices)
{
    if (!scene || !node)
        return false;
    bool found = false;
    for (int i = 0; i < scene->GetPoseCount(); ++i) {
        KZelPose* pose = scene->GetPose(i);
        const int index = pose && pose->HasKind(kind) ? pose->Find(node) : -1;
        if (index < 0)
            continue;
        // Both arrays grow together and are not cleared, so results of several scenes, or of
        // earlier calls, line up one after another.
        poses.Add(pose);
        indices.Add(index);
        found = true;
    }
    return found;
}

bool KZelPose::Containing(KZelSdkManager& manager, KZelNode* node, EKind kind, KArrayTemplate<KZelPose*>& poses,
                          KArrayTemplate<int>& indices)
{
    // Saves visiting the scenes when no pose in the process has an entry.
    if (gPoseEntries.load(std::memory_order_relaxed) == 0)
        return false;
    // A null pointer whose type alone picks the scene overloads of the manager's queries.
    const KZelScene* selector = nullptr;
    bool found = false;
    // The call stands to the left of ||, so a hit in one scene does not keep the later scenes from
    // being searched.
    for (int i = 0; i < manager.GetSrcObjectCount(selector); ++i)
        found = Containing(manager.GetSrcObject(selector, i), node, kind, poses, indices) || found;
    return found;
}

bool KZelPose::GetPosesContaining(KZelScene* scene, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                  KArrayTemplate<int>& indices)
{
    return Containing(scene, node, EKind::eAny, poses, indices);
}

bool KZelPose::GetPosesContaining(KZelSdkManager& manager, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                  KArrayTemplate<int>& indices)
{
    return Containing(manager, node, EKind::eAny, poses, indices);
}

bool KZelPose::GetBindPoseContaining(KZelScene* scene, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                     KArrayTemplate<int>& indices)
{
    return Containing(scene, node, EKind::eBind, poses, indices);
}

bool KZelPose::GetBindPoseContaining(KZelSdkManager& manager, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                     KArrayTemplate<int>& indices)
{
    return Containing(manager, node, EKind::eBind, poses, indices);
}

bool KZelPose::GetRestPoseContaining(KZelScene* scene, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                     KArrayTemplate<int>& indices)
{
    return Containing(scene, node, EKind::eRest, poses, indices);
}

bool KZelPose::GetRestPoseContaining(KZelSdkManager& manager, KZelNode* node, KArrayTemplate<KZelPose*>& poses,
                                     KArrayTemplate<int>& indices)
{
    return Containing(manager, node, EKind::eRest, poses, indices);
}

KZelObject& KZelPose::Copy(const KZelObject& other)
{
    // Has to come before the cast to KZelPose below.
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    mType = static_cast<const KZelPose&>(other).mType;
    return *this;
}

void KZelPose::Destruct(bool recursive, bool dependents)
{
    // Runs while the pose is still whole, as the nodes are handed its address. The list is empty
    // afterwards, so the destructor's own FreeEntries finds nothing to do.
    FreeEntries();
    KZelObjectClass<KZelPose, KZelObject>::Destruct(recursive, dependents);
}

void KZelPose::FreeEntries()
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
        ReleaseEntry(mEntries.GetAt(i));
    // Taken off in one step while the list still has its count; after Clear it would subtract 0
    // and the early return in Containing would stop working.
    gPoseEntries.fetch_sub(mEntries.GetCount(), std::memory_order_relaxed);
    mEntries.Clear();
}

} // namespace zelsdk_2012_0
