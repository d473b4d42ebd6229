#ifndef ZEL_FORMATS_NATIVE_KZELZEL5GEOMETRY_H
#define ZEL_FORMATS_NATIVE_KZELZEL5GEOMETRY_H
// Internal: not part of the interface.

#include "core/kstring.h"

#include <utility>
#include <vector>

namespace zelsdk_2012_0 {

class KZel;
class KZelGeometryBase;
class KZelLayerElementNormal;
class KZelMesh;
class KZelObject;
class KZelNodeAttribute;
class KZelNurb;
class KZelPatch;
class KZelReaderZelImpl;
class KZelScene;
class KZelSurfaceMaterial;
class KZelTexture;
class KZelVideo;
class KZelWriterZelImpl;
struct KZel5ObjectField;

/// The geometry of a version-5 model block: meshes, NURBS, patches, their layers and shapes.
struct KZel5Geometry
{
    // Reading (kzelreaderzelgeometry.cpp); the model block is open, the attribute is the node's.
    static bool ReadMesh(KZelReaderZelImpl& reader, KZelMesh& mesh);
    /// False when a NURBS data error was met; what was read stays.
    static bool ReadNurb(KZelReaderZelImpl& reader, KZelNurb& nurb);
    static bool ReadPatch(KZelReaderZelImpl& reader, KZelPatch& patch);

    // The name tables of the layers: a text not listed gives 0.
    static int MappingModeFromName(const char* name);
    static int ReferenceModeFromName(const char* name);
    static int BlendModeFromName(const char* name);

    // Writing (kzelwriterzelgeometry.cpp): the fields of a mesh, NURBS or patch after the
    // model's own; any other attribute writes nothing.
    static void WriteGeometry(KZelWriterZelImpl& writer, KZelNodeAttribute& attribute);

    /// The normals a "Shape" record's "Normals" are offsets from: the geometry's first normal
    /// element, when it holds one normal per control point, by control point and direct; null
    /// otherwise.
    static const KZelLayerElementNormal* ShapeNormals(const KZelGeometryBase& geometry);
};

/// Materials, textures, media and videos of a version-5 file.
struct KZel5Shading
{
    // Reading (kzelreaderzelshading.cpp). A "Material" or "Texture" field, or the block of
    // such an object of the version-6 layout.
    static bool ReadMaterial(KZelReaderZelImpl& reader, KZelSurfaceMaterial& material);
    static bool ReadTexture(KZelReaderZelImpl& reader, KZelTexture& texture);
    /// The object rows of the version-6 layout.
    static bool ReadMaterialObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
    static bool ReadTextureObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
    static bool ReadVideoObject(KZelReaderZelImpl& reader, const KZel5ObjectField& field);
    /// Textures, then materials, equal to an earlier one leave the scene; the layers that
    /// held them hold the one kept. merged, when given, receives each (removed, kept) pair:
    /// the removed object is destroyed.
    typedef std::vector<std::pair<KZelObject*, KZelObject*>> Merged;
    static void MergeDuplicateTextures(KZelScene& scene, Merged* merged = nullptr);
    static void MergeDuplicateMaterials(KZelScene& scene, Merged* merged = nullptr);
    /// The path of a media reference: the absolute name when its file exists, else the
    /// relative one when its file does, else the absolute name, else the relative one.
    static KString ResolveMediaFilePath(KZel& zel, const KString& absolute, const KString& relative);

    // Writing (kzelwriterzelshading.cpp).
    static void WriteMaterial(KZelWriterZelImpl& writer, KZelSurfaceMaterial& material);
    static void WriteTexture(KZelWriterZelImpl& writer, KZelTexture& texture);
    /// Which material and texture channels are animated, for the records' channel lists.
    static void SurveyAnimatedChannels(KZelWriterZelImpl& writer, KZelScene& scene);
};

} // namespace zelsdk_2012_0

#endif
