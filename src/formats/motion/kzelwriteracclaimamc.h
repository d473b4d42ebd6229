#ifndef ZEL_FORMATS_MOTION_KZELWRITERACCLAIMAMC_H
#define ZEL_FORMATS_MOTION_KZELWRITERACCLAIMAMC_H

#include "formats/motion/kzelfileacclaimamc.h"
#include "formats/motion/kzelskeletonfileio.h"

namespace zelsdk_2012_0 {


/// Exports the scene's animation as an Acclaim motion file against the skeleton that an
/// earlier skeleton export left in the same IO settings, frame by frame. The scene's pivots
/// are converted first: only rotation offsets, pre-rotations and rotation orders stay, and
/// the curves are converted so that the nodes move as before.
class KZelWriterAcclaimAmc : public KZelSkeletonFileWriter<KZelFileAcclaimAmc>
{
public:
    KZelWriterAcclaimAmc(KZelSdkManager& manager, int id);
    /// The export motion record's direction and time mode, keeping the skeleton it holds;
    /// no translation dofs, a rate line, no range line, the root's local transform.
    void GetWriteOptions() override;
    bool Write(KZelDocument* document) override;
    /// Nothing; false.
    bool PreprocessScene(KZelScene& scene) override;
    bool PostprocessScene(KZelScene& scene) override;

    /// The destination pivot set of the node and its subtree: the source set's rotation
    /// order, rotation offset and pre-rotation, active.
    void SetPivotForExport(KZelNode* node);
    /// The source set of the node and its subtree back from the destination set's rotation
    /// order, rotation offset and pre-rotation, everything else reset.
    void ResetPivotForExport(KZelNode* node);

private:
    KZelNode* mRoot = nullptr;
};

} // namespace zelsdk_2012_0

#endif
