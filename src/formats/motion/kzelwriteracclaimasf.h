#ifndef ZEL_FORMATS_MOTION_KZELWRITERACCLAIMASF_H
#define ZEL_FORMATS_MOTION_KZELWRITERACCLAIMASF_H

#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

class KZelAsfNode;
class KZelFileAcclaimAsf;

/// Exports the skeleton below the scene's selected root as an Acclaim skeleton file, and
/// leaves the skeleton in the export motion record for the motion file that follows. The
/// scene is not changed. The file appears in place of the target only when all was written.
class KZelWriterAcclaimAsf : public KZelWriter
{
public:
    KZelWriterAcclaimAsf(KZelSdkManager& manager, int id);
    ~KZelWriterAcclaimAsf() override;
    KZelWriterAcclaimAsf(const KZelWriterAcclaimAsf&) = delete;
    KZelWriterAcclaimAsf& operator=(const KZelWriterAcclaimAsf&) = delete;

    /// Error 1, "Cannot open file "..." for writing.", when no file can be made beside the
    /// target.
    bool FileCreate(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Resets the export motion record; no translation dofs, a rate line, no range line,
    /// the root's local transform.
    void GetWriteOptions() override;
    bool Write(KZelDocument* document) override;
    /// Nothing; false.
    bool PreprocessScene(KZelScene& scene) override;
    bool PostprocessScene(KZelScene& scene) override;

    /// Marks the bones of nodes with a post-rotation: their limits are written infinite.
    void InvalidateLimits(KZelAsfNode* bone, KZelNode* node);

private:
    KZelFileAcclaimAsf* mFile = nullptr;
};

} // namespace zelsdk_2012_0

#endif
