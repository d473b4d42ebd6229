#ifndef ZEL_PLUGIN_ZELAMGEOMETRY_H
#define ZEL_PLUGIN_ZELAMGEOMETRY_H
// Internal: not part of the interface.

class KGeometryBase;
class KModelPolymesh;
namespace zelsdk_2012_0 {
class KZelGeometry;
class KZelScene;
} // namespace zelsdk_2012_0

// Host geometry out to SDK geometry. The SDK import side is ZelAM::ImportGeometry.

/// The SDK geometry standing for the model's geometry, made in the scene and named after the
/// host geometry, with its control points, layers and shapes: a mesh, NURBS, patch, NURBS
/// curve, NURBS surface or line by the host geometry's attribute type. Null without a scene,
/// a model or a geometry, and for any other type.
zelsdk_2012_0::KZelGeometry* ZelAM_CreateSdkGeometry(zelsdk_2012_0::KZelScene* scene, KModelPolymesh* model);
/// False when ZelAM_CreateSdkGeometry surely makes nothing for the model (no geometry, or one
/// of no kind it makes); it reads the host only.
bool ZelAM_CanCreateSdkGeometry(KModelPolymesh* model);

/// Control points (w = 1), the layers up to the host's count with their elements, and the
/// blend shapes of the host geometry, into the SDK geometry.
void ZelAM_ExportGeometryLayers(zelsdk_2012_0::KZelGeometry* target, KGeometryBase* source);

#endif
