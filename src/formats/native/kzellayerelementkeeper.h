#ifndef ZEL_FORMATS_NATIVE_KZELLAYERELEMENTKEEPER_H
#define ZEL_FORMATS_NATIVE_KZELLAYERELEMENTKEEPER_H
// Internal: not part of the interface.

#include <memory>

namespace zelsdk_2012_0 {

class KZelScene;

/// Lets a native writer save what KZelScene::ConnectMaterials and ConnectTextures make of a
/// scene without the scene keeping any of it. Both calls run on copies of the geometries'
/// material and texture layer elements, which the writer then writes; Restore puts the
/// caller's own elements back (also those of geometries no node holds, which the calls
/// drop), gives every node its materials and textures back in their order, and undoes the
/// replacement of asset-referencing materials: such a material is stood in for by a copy
/// during the calls and left out of the file when its stand-in was replaced, as the calls
/// would have destroyed it. Restore runs at the latest when the keeper goes.
class KZelLayerElementKeeper
{
public:
    KZelLayerElementKeeper();
    ~KZelLayerElementKeeper();
    KZelLayerElementKeeper(const KZelLayerElementKeeper&) = delete;
    KZelLayerElementKeeper& operator=(const KZelLayerElementKeeper&) = delete;

    /// ConnectMaterials then ConnectTextures on the scene, as the keeper's to undo. Once per
    /// keeper; a second call does nothing.
    void ConnectMaterialsAndTextures(KZelScene& scene);
    /// The scene as it was before; nothing when nothing was connected.
    void Restore();

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace zelsdk_2012_0

#endif
