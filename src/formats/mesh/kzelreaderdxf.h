#ifndef ZEL_FORMATS_MESH_KZELREADERDXF_H
#define ZEL_FORMATS_MESH_KZELREADERDXF_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZelFile;

/// Reads the polygonal content of an ASCII DXF drawing into a scene: 3D faces, polyface
/// meshes and the blocks INSERT entities place, grouped into one mesh per layer, per entity
/// or for the whole entity section as the "ObjectDerivation" option says. Layer colours
/// become Lambert materials shared by all meshes of a colour. File points (x, y, z) become
/// scene points (x, z, -y). Notices go to the message text (GetMessage).
class KZelReaderDxf : public KZelReader
{
public:
    KZelReaderDxf(KZelSdkManager& manager, int id);
    ~KZelReaderDxf() override;
    KZelReaderDxf(const KZelReaderDxf&) = delete;
    KZelReaderDxf& operator=(const KZelReaderDxf&) = delete;

    using KZelReader::FileOpen;
    /// Error 3 "File not opened" when the file cannot be opened.
    bool FileOpen(char* fileName) override;
    /// True when nothing was open.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The options are read by Read: true.
    bool GetReadOptions(bool parseFile = true) override;
    /// Reads the drawing into the scene. Error 7 for a null document, 8 for a document that
    /// is not a scene, 3 when no file is open, 0 with its reason for a drawing that ends
    /// early or whose blocks insert themselves or expand without bound; what was read
    /// before stays in the scene.
    bool Read(KZelDocument* document) override;

    /// One read of a drawing (internal: formats/mesh/kzeldxfreadpass.h).
    class KReadPass;

private:

    KZelFile* mFile;
    KString mFileName;
};

} // namespace zelsdk_2012_0

#endif
