#ifndef ZEL_FORMATS_MOTION_KZELWRITERACCLAIMASF_H
#define ZEL_FORMATS_MOTION_KZELWRITERACCLAIMASF_H

#include "formats/motion/kzelfileacclaimasf.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

class KZelAsfNode;
class KZelAsfScene;

/// Exports the skeleton below the scene's selected root as an Acclaim skeleton file, and
/// leaves the skeleton in the export motion record for the motion file that follows. The
/// scene is not changed. The file appears in place of the target only when all was written.
class KZelWriterAcclaimAsf : public KZelSkeletonFileWriter<KZelFileAcclaimAsf>
{
public:
    KZelWriterAcclaimAsf(KZelSdkManager& manager, int id);
    /// Resets the export motion record; no translation dofs, a rate line, no range line,
    /// the root's local transform.
    void GetWriteOptions() override;
    bool Write(KZelDocument* document) override;
    /// Nothing; false.
    bool PreprocessScene(KZelScene& scene) override;
    bool PostprocessScene(KZelScene& scene) override;

    /// Marks the bones of nodes with a post-rotation: their limits are written infinite.
    static void InvalidateLimits(KZelAsfNode* bone, KZelNode* node);
    /// The skeleton of the root, with translation dofs or not, the parent's scaling in when
    /// the settings take the global position, its limits marked; null when it cannot be made.
    static KZelAsfScene* BuildSkeleton(KZelNode* root, KZelIOSettings* settings, bool translation);
};

} // namespace zelsdk_2012_0

#endif
