/*
 * Stores one mesh pointer per subdivision level and answers queries for the base, finest and
 * current mesh. The level array is what the getters read; the two cached pointers are refreshed by
 * InitSubdivLevel and by the base and finest setters.
 */
#include "geometry/kzelsubdiv.h"

#include "geometry/kzelmesh.h"

namespace zelsdk_2012_0 {

void KZelSubdiv::InitSubdivLevel(int levelCount, SubdivScheme scheme, TessPattern pattern)
{
    mScheme = scheme;
    mPattern = pattern;
    mSubdivLevel.SetCount(levelCount < 0 ? 0 : levelCount);
    // A count the memory refused leaves the levels as they were: the count follows them.
    mLevelCount = mSubdivLevel.GetCount();
    // Growing from 2 levels to 4 makes the last entry a new null one, so the finest cache becomes
    // null again.
    mBaseMesh = GetBaseMesh();
    mFinestMesh = GetFinestMesh();
}

void KZelSubdiv::SetSubdivLevelMesh(int level, KZelMesh* mesh)
{
    if (level < 0 || level >= mLevelCount)
        return;
    mSubdivLevel[level] = mesh;
    mCurrentLevel = level;
}

KZelMesh* KZelSubdiv::GetBaseMesh() const { return mLevelCount > 0 ? mSubdivLevel[0] : nullptr; }

KZelMesh* KZelSubdiv::GetFinestMesh() const { return mLevelCount > 0 ? mSubdivLevel[mLevelCount - 1] : nullptr; }

bool KZelSubdiv::SetBaseMesh(KZelMesh* mesh)
{
    if (mLevelCount == 0)
        return false;
    mSubdivLevel[0] = mesh;
    mBaseMesh = mesh;
    return true;
}

bool KZelSubdiv::SetFinestMesh(KZelMesh* mesh)
{
    if (mLevelCount == 0)
        return false;
    mSubdivLevel[mLevelCount - 1] = mesh;
    mFinestMesh = mesh;
    return true;
}

KZelMesh* KZelSubdiv::GetMesh(int level) const
{
    return level > 0 && level < mLevelCount ? mSubdivLevel[level] : nullptr;
}

// The cache only decides which end to use; the mesh itself comes from the level array. After
// InitSubdivLevel(3) on an empty surface, SetSubdivLevelMesh(2, mesh) still leaves the base mesh
// current, while SetFinestMesh(mesh) switches to level 2.
KZelMesh* KZelSubdiv::GetCurrentMesh() const { return mFinestMesh ? GetFinestMesh() : GetBaseMesh(); }

} // namespace zelsdk_2012_0
