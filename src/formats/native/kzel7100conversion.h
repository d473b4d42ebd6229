#ifndef ZEL_FORMATS_NATIVE_KZEL7100CONVERSION_H
#define ZEL_FORMATS_NATIVE_KZEL7100CONVERSION_H
// Internal: not part of the interface.

#include <functional>
#include <vector>

namespace zelsdk_2012_0 {

class KZelScene;

/// What file version 7100 needs of a scene, and the way back. Apply turns the blend-shape
/// channels into shape-channel properties on their geometries (value and curve on the first
/// stack's first layer) and leaves the blend shapes, channels, shapes, lines and procedural
/// textures out of the file (object flag 1), with the channels' curves. Undo gives the
/// scene back exactly: the added properties and curves go, changed values and curves come
/// back, and every flag is what it was.
class KZel7100Conversion
{
public:
    KZel7100Conversion() = default;
    ~KZel7100Conversion();
    KZel7100Conversion(const KZel7100Conversion&) = delete;
    KZel7100Conversion& operator=(const KZel7100Conversion&) = delete;

    void Apply(KZelScene& scene);
    /// Once; also run when the conversion goes.
    void Undo();

private:
    void ConvertBlendShapes(KZelScene& scene);
    void HideClasses(KZelScene& scene);

    /// Steps back, run last first.
    std::vector<std::function<void()>> mUndo;
};

} // namespace zelsdk_2012_0

#endif
