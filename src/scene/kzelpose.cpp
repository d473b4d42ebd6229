#include "scene/kzelpose.h"

#include "core/kzelmemoryallocator.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"

#include <atomic>

namespace zelsdk_2012_0 {

namespace {

// Entries held by all poses of the process. With none, no search through every scene of a
// manager is needed: a node dying while many scenes live would otherwise search them all.
std::atomic<long> gPoseEntries{0};

} // namespace

KZelPose::~KZelPose() { FreeEntries(); }

const char* KZelPose::GetTypeName() const { return IsBindPose() ? "BindPose" : "RestPose"; }

int KZelPose::Add(KZelNode* node, const KZelMatrix& matrix, bool localMatrix, bool onlyThisPose)
{
    if (!node)
        return -1;
    if (!onlyThisPose && IsBindPose() && ConflictsWithOtherBindPoses(node, matrix))
        return -1;
    const int found = Find(node);
    if (found >= 0)
        return onlyThisPose || GetMatrix(found) == matrix ? found : -1;
    KZelPoseInfo* entry = ZelSdkAllocObject<KZelPoseInfo>(KZelPoseInfo{matrix, localMatrix, node});
    if (!entry)
        return -1;
    const int index = mEntries.Add(entry);
    if (index < 0)
        ZelSdkFreeObject(entry);
    else
        gPoseEntries.fetch_add(1, std::memory_order_relaxed);
    return index;
}

void KZelPose::Remove(int index)
{
    if (index < 0 || index >= mEntries.GetCount())
        return;
    ZelSdkFreeObject(mEntries.GetAt(index));
    mEntries.RemoveAt(index);
    gPoseEntries.fetch_sub(1, std::memory_order_relaxed);
}

KZelNode* KZelPose::GetNode(int index) const
{
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index)->mNode : nullptr;
}

const KZelMatrix& KZelPose::GetMatrix(int index) const
{
    static const KZelMatrix identity;
    return index >= 0 && index < mEntries.GetCount() ? mEntries.GetAt(index)->mMatrix : identity;
}

bool KZelPose::IsLocalMatrix(int index) const
{
    return index >= 0 && index < mEntries.GetCount() && mEntries.GetAt(index)->mMatrixIsLocal;
}

int KZelPose::Find(const KZelNode* node) const
{
    for (int i = 0; i < mEntries.GetCount(); ++i) {
        if (mEntries.GetAt(i)->mNode == node)
            return i;
    }
    return -1;
}

bool KZelPose::ConflictsWithOtherBindPoses(const KZelNode* node, const KZelMatrix& matrix) const
{
    KZelSdkManager* manager = GetZelSdkManager();
    if (!manager)
        return false;
    KArrayTemplate<KZelPose*> poses;
    KArrayTemplate<int> indices;
    Containing(*manager, const_cast<KZelNode*>(node), EKind::eBind, poses, indices);
    for (int i = 0; i < poses.GetCount(); ++i) {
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
        poses.Add(pose);
        indices.Add(index);
        found = true;
    }
    return found;
}

bool KZelPose::Containing(KZelSdkManager& manager, KZelNode* node, EKind kind, KArrayTemplate<KZelPose*>& poses,
                          KArrayTemplate<int>& indices)
{
    if (gPoseEntries.load(std::memory_order_relaxed) == 0)
        return false;
    const KZelScene* selector = nullptr;
    bool found = false;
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
    if (!Copyable(other))
        return *this;
    KZelObject::Copy(other);
    mType = static_cast<const KZelPose&>(other).mType;
    return *this;
}

void KZelPose::Destruct(bool recursive, bool dependents)
{
    FreeEntries();
    KZelObjectClass<KZelPose, KZelObject>::Destruct(recursive, dependents);
}

void KZelPose::FreeEntries()
{
    for (int i = 0; i < mEntries.GetCount(); ++i)
        ZelSdkFreeObject(mEntries.GetAt(i));
    gPoseEntries.fetch_sub(mEntries.GetCount(), std::memory_order_relaxed);
    mEntries.Clear();
}

} // namespace zelsdk_2012_0
