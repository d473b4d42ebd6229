#ifndef ZEL_FORMATS_MESH_KZELWRITEROBJ_H
#define ZEL_FORMATS_MESH_KZELWRITEROBJ_H

#include "core/kstring.h"
#include "io/kzelwriter.h"

#include <memory>

namespace zelsdk_2012_0 {

class KZelNode;

/// Writes the meshes of a scene as an OBJ file with a material library beside it: per mesh
/// node a group, its vertices, texture coordinates and normals, "usemtl" switches and faces;
/// per material and texture pair a "newmtl" block. Texture files are copied next to the OBJ
/// file. NURBS and patches are triangulated first, meshes too when the option asks for it,
/// and blend shapes and skins are baked into the written points, all on copies of the
/// geometry: the write leaves the scene as it was. The OBJ and library files replace older
/// ones only once they are complete.
class KZelWriterObj : public KZelWriter
{
public:
    KZelWriterObj(KZelSdkManager& manager, int id);
    ~KZelWriterObj() override;
    KZelWriterObj(const KZelWriterObj&) = delete;
    KZelWriterObj& operator=(const KZelWriterObj&) = delete;

    /// Makes the path's folders; error 1 "File not opened" when the file cannot be made.
    bool FileCreate(char* fileName) override;
    /// Drops whatever Write did not finish.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The options are read by Write: nothing to do.
    void GetWriteOptions() override;
    /// Error 4 for a null document, 5 for one that is not a scene, 3 when a file cannot be
    /// written completely (the old files stay).
    bool Write(KZelDocument* document) override;
    /// Renames the scene's objects for OBJ and places the textures of its materials in the
    /// meshes' texture elements.
    bool PreprocessScene(KZelScene& scene) override;
    /// Nothing: false.
    bool PostprocessScene(KZelScene& scene) override;

    /// True for a node whose attribute is a mesh, a NURBS surface or a patch: the nodes whose
    /// geometry a write turns into meshes.
    static bool IsGeometryNode(KZelNode* node);
    /// Notes that the write needs a material library when the node's geometry has a material
    /// or a diffuse texture on layer 0; true.
    bool CheckMaterials(KZelNode* node);
    /// Whether a node checked since the last write began needs a material library.
    bool HasMaterials() const { return mHasMaterials; }

private:
    class KWritePass;
    struct KFiles;

    std::unique_ptr<KFiles> mFiles;
    KString mFileName;
    bool mHasMaterials = false;
};

} // namespace zelsdk_2012_0

#endif
