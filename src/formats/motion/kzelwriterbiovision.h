#ifndef ZEL_FORMATS_MOTION_KZELWRITERBIOVISION_H
#define ZEL_FORMATS_MOTION_KZELWRITERBIOVISION_H

#include "core/ktime.h"
#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

class KZelAnimEvaluator;
class KZelFileBiovision;
class KZelVector4;

/// Exports the skeleton below the scene's selected root as a BVH file, sampling its animation
/// frame by frame. The scene's pivots are baked into its animation first. The file appears
/// in place of the target only when everything was written.
class KZelWriterBiovision : public KZelWriter
{
public:
    KZelWriterBiovision(KZelSdkManager& manager, int id);
    ~KZelWriterBiovision() override;
    KZelWriterBiovision(const KZelWriterBiovision&) = delete;
    KZelWriterBiovision& operator=(const KZelWriterBiovision&) = delete;

    /// Error 1, "Cannot open file "..." for writing.", when no file can be made beside the
    /// target.
    bool FileCreate(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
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

    KZelFileBiovision* mFile = nullptr;
    KZelNode* mRoot = nullptr;
    bool mFromGlobal = false;
};

} // namespace zelsdk_2012_0

#endif
