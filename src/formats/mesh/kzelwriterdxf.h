#ifndef ZEL_FORMATS_MESH_KZELWRITERDXF_H
#define ZEL_FORMATS_MESH_KZELWRITERDXF_H

#include "core/kstring.h"
#include "io/kzelwriter.h"

#include <memory>

namespace zelsdk_2012_0 {

/// Writes the meshes of a scene as an ASCII DXF drawing (header version "AC1008"): one layer
/// per mesh node in the LAYER table and one polyface mesh per mesh node in the ENTITIES
/// section. NURBS and patches are triangulated first, meshes too when the option asks for
/// it, and blend shapes and skins are baked into the written points, all on copies of the
/// geometry: the write leaves the scene as it was. NURBS surfaces are reported in the user
/// notification and left out. The file replaces an older one only once it is complete.
class KZelWriterDxf : public KZelWriter
{
public:
    KZelWriterDxf(KZelSdkManager& manager, int id);
    ~KZelWriterDxf() override;
    KZelWriterDxf(const KZelWriterDxf&) = delete;
    KZelWriterDxf& operator=(const KZelWriterDxf&) = delete;

    /// Error 1 "File not opened" when the file cannot be made.
    bool FileCreate(char* fileName) override;
    /// Drops whatever Write did not finish.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The options are read by Write: nothing to do.
    void GetWriteOptions() override;
    /// Error 4 for a null document, 5 for one that is not a scene, 3 when the file cannot be
    /// written completely (the old file stays).
    bool Write(KZelDocument* document) override;
    /// Renames the scene's objects for DXF.
    bool PreprocessScene(KZelScene& scene) override;
    /// Nothing: false.
    bool PostprocessScene(KZelScene& scene) override;

private:
    class KWritePass;
    struct KOutput;

    std::unique_ptr<KOutput> mOutput;
    KString mFileName;
    bool mTriangulate;
    bool mDeformation;
};

} // namespace zelsdk_2012_0

#endif
