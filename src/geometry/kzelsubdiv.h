#ifndef ZEL_GEOMETRY_KZELSUBDIV_H
#define ZEL_GEOMETRY_KZELSUBDIV_H

#include "core/karraytemplate.h"
#include "geometry/kzelgeometry.h"
#include "manager/kzelobjectclass.h"

#include <cstdint>

namespace zelsdk_2012_0 {

class KZelMesh;

/// A subdivision surface: one mesh per level, level 0 the base. It subdivides nothing: the
/// level meshes are made elsewhere and handed to it, and it neither connects nor owns them.
/// Every member is zero until InitSubdivLevel sizes it.
class KZelSubdiv : public KZelObjectClass<KZelSubdiv, KZelGeometry>
{
public:
    // The values are the callers'; the surface only keeps them.
    enum SubdivScheme : int32_t
    {
    };
    enum TessPattern : int32_t
    {
    };
    enum SubdivDisplaySmoothness : int32_t
    {
    };

    /// Not enforced.
    static const int MAX_SUBDIV_LEVEL = 16;

    EAttributeType GetAttributeType() const override { return eAttributeSubdiv; }

    /// levelCount entries (new ones null, those past it dropped; none for a negative count),
    /// and the base and finest caches taken from them.
    void InitSubdivLevel(int levelCount, SubdivScheme scheme = SubdivScheme(),
                         TessPattern pattern = TessPattern());
    /// Stores the mesh of a level and makes it the current level; the caches stay.
    void SetSubdivLevelMesh(int level, KZelMesh* mesh);
    /// Null without levels.
    KZelMesh* GetBaseMesh() const;
    KZelMesh* GetFinestMesh() const;
    /// Fill the first (last) level and its cache; false, changing nothing, without a level.
    bool SetBaseMesh(KZelMesh* mesh);
    bool SetFinestMesh(KZelMesh* mesh);
    /// Levels 1 to count - 1; the base mesh is GetBaseMesh's.
    KZelMesh* GetMesh(int level) const;
    /// The finest mesh once its cache is set, else the base mesh.
    KZelMesh* GetCurrentMesh() const;

    int GetLevelCount() const { return mLevelCount; }
    int GetCurrentLevel() const { return mCurrentLevel; }
    void SetCurrentLevel(int level) { mCurrentLevel = level; }
    SubdivScheme GetSubdivScheme() const { return mScheme; }
    void SetSubdivScheme(SubdivScheme scheme) { mScheme = scheme; }
    TessPattern GetTessPattern() const { return mPattern; }
    void SetTessPattern(TessPattern pattern) { mPattern = pattern; }
    SubdivDisplaySmoothness GetDisplaySmoothness() const { return mSmoothness; }
    void SetDisplaySmoothness(SubdivDisplaySmoothness smoothness) { mSmoothness = smoothness; }

protected:
    friend class KZelObjectClass<KZelSubdiv, KZelGeometry>;
    KZelSubdiv(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelSubdiv, KZelGeometry>(manager, name) {}

private:
    KArrayTemplate<KZelMesh*> mSubdivLevel;
    KZelMesh* mBaseMesh = nullptr;
    KZelMesh* mFinestMesh = nullptr;
    int mCurrentLevel = 0;
    int mLevelCount = 0;
    SubdivScheme mScheme = SubdivScheme();
    TessPattern mPattern = TessPattern();
    SubdivDisplaySmoothness mSmoothness = SubdivDisplaySmoothness();
};

} // namespace zelsdk_2012_0

#endif
