#ifndef ZEL_FORMATS_NATIVE_KZEL7100CONVERSION_H
#define ZEL_FORMATS_NATIVE_KZEL7100CONVERSION_H
// Internal: not part of the interface.

#include <functional>
#include <vector>

namespace zelsdk_2012_0 {

class KZelAnimCurve;
class KZelAnimLayer;
class KZelBlendShapeChannel;
class KZelGeometry;
class KZelObject;
class KZelProperty;
class KZelScene;

/// What file version 7100 needs of a scene, and the way back. Apply turns the blend-shape
/// channels into shape-channel properties on their geometries (value, and curve on each
/// stack's first layer) and leaves the blend shapes, channels, shapes, lines and procedural
/// textures out of the file (object flag 1), with the channels' curves. Undo gives the
/// scene back exactly: the added properties and curves go, changed values and curves come
/// back, and every flag is what it was. The version-6 writer prepares its scenes with the same
/// steps and adds its own to the same way back.
class KZel7100Conversion
{
public:
    KZel7100Conversion() = default;
    ~KZel7100Conversion();
    KZel7100Conversion(const KZel7100Conversion&) = delete;
    KZel7100Conversion& operator=(const KZel7100Conversion&) = delete;

    /// ConvertBlendShapes, then HideClasses.
    void Apply(KZelScene& scene);
    /// Once; also run when the conversion goes.
    void Undo();

    /// Each blend-shape channel's value and curves (each stack's first layer) copied to a
    /// shape-channel property of its geometry; the channel's curve nodes and curves hidden.
    void ConvertBlendShapes(KZelScene& scene);
    /// Blend shapes, channels, shapes, lines and procedural textures hidden.
    void HideClasses(KZelScene& scene);
    /// Object flag 1 on the object until Undo.
    void Hide(KZelObject* object);
    /// A step of the way back; Undo runs the steps last first.
    void AddUndo(std::function<void()> step) { mUndo.push_back(std::move(step)); }

private:
    void ConvertChannel(KZelScene& scene, KZelGeometry& geometry, KZelBlendShapeChannel& channel,
                        const std::vector<KZelAnimLayer*>& layers);
    /// The curve into the target's curve on the layer, made when missing.
    void CopyCurve(KZelScene& scene, const KZelProperty& target, KZelAnimLayer& layer, KZelAnimCurve& curve);

    /// Steps back, run last first.
    std::vector<std::function<void()>> mUndo;
};

} // namespace zelsdk_2012_0

#endif
