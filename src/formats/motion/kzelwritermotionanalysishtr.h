#ifndef ZEL_FORMATS_MOTION_KZELWRITERMOTIONANALYSISHTR_H
#define ZEL_FORMATS_MOTION_KZELWRITERMOTIONANALYSISHTR_H

#include "core/ktime.h"
#include "formats/motion/kzelfilemotionanalysishtr.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {

class KZelAnimLayer;
class KZelPose;

/// Exports the skeleton below the scene's selected root as an HTR file in millimetres: the
/// pivots are reduced to rotation offset and pre-rotation (the animation converted so that
/// the nodes move as before), and each segment's frames are sampled from the active stack's
/// first layer. The file appears in place of the target only when everything was written.
class KZelWriterMotionAnalysisHtr : public KZelSkeletonFileWriter<KZelFileMotionAnalysisHtr>
{
public:
    KZelWriterMotionAnalysisHtr(KZelSdkManager& manager, int id);
    /// The root's local transform.
    void GetWriteOptions() override;
    bool Write(KZelDocument* document) override;
    /// Nothing; false. Write does not call them.
    bool PreprocessScene(KZelScene& scene) override;
    bool PostprocessScene(KZelScene& scene) override;

private:
    /// A leaf named with "_End": left out of every section.
    bool IsEndSite(KZelNode* node);
    int GetSegmentCount(KZelNode* node);
    void SetPivotForExport(KZelNode* node);
    void ResetPivotForExport(KZelNode* node);
    /// Rotation offsets and pre-rotations from the pose's local matrices.
    void SetRestPose(KZelNode* node, KZelPose* pose);
    /// The node's translation (times the unit scale) and rotation at the time, each through
    /// single precision as a key holds it.
    void SampleNode(KZelAnimLayer* layer, KZelNode* node, KTime time, float scale, float* values);
    void WriteNodeHierarchy(KZelNode* node, KZelNode* parent);
    void WriteNodeBasePosition(KZelNode* node, double scale);
    void WriteNodeAnimation(KZelAnimLayer* layer, KZelNode* node, int frameCount);

    KZelNode* mRoot = nullptr;
    /// Scene centimetres per file millimetre.
    double mUnitFactor = 0.1;
    // The frames being written.
    KTime mStart;
    KTime mStep;
    bool mFromGlobal = true;
};

} // namespace zelsdk_2012_0

#endif
