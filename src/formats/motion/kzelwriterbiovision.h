#ifndef ZEL_FORMATS_MOTION_KZELWRITERBIOVISION_H
#define ZEL_FORMATS_MOTION_KZELWRITERBIOVISION_H

#include "core/ktime.h"
#include "formats/motion/kzelfilebiovision.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

class KZelAnimEvaluator;
class KZelVector4;

/// Exports the skeleton below the scene's selected root as a BVH file, sampling its animation
/// frame by frame. The scene's pivots are baked into its animation first. The file appears
/// in place of the target only when everything was written.
class KZelWriterBiovision : public KZelSkeletonFileWriter<KZelFileBiovision>
{
public:
    KZelWriterBiovision(KZelSdkManager& manager, int id);
    /// Translation channels off below the root, and the root's local transform.
    void GetWriteOptions() override;
    bool Write(KZelDocument* document) override;
    /// Nothing; false.
    bool PreprocessScene(KZelScene& scene) override;
    bool PostprocessScene(KZelScene& scene) override;

private:
    /// Whether the node is written as an End Site of its parent.
    bool IsEndSite(KZelNode* node);
    void WriteNode(KZelNode* node, int depth, bool rotationOnly, bool zxy, const KZelVector4& scale);
    void WriteNodeMotion(KZelNode* node, KTime time, bool rotationOnly, bool zxy, const KZelVector4& scale,
                         KZelAnimEvaluator* evaluator);

    KZelNode* mRoot = nullptr;
    bool mFromGlobal = false;
};

} // namespace zelsdk_2012_0

#endif
