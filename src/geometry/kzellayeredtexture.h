#ifndef ZEL_GEOMETRY_KZELLAYEREDTEXTURE_H
#define ZEL_GEOMETRY_KZELLAYEREDTEXTURE_H

#include "core/karraytemplate.h"
#include "geometry/kzellayerelement.h"
#include "geometry/kzeltexture.h"
#include "manager/kzelobjectclass.h"

namespace zelsdk_2012_0 {

/// An ordered stack of textures: its texture sources, each input with its own blend mode
/// and alpha. The inputs follow the connections: connecting a texture adds one, removing it
/// removes its own.
class KZelLayeredTexture : public KZelObjectClass<KZelLayeredTexture, KZelTexture>
{
public:
    /// The blend modes of texture layer elements; 0 to 29 are the modes proper.
    typedef KZelLayerElementTexture::EBlendMode EBlendMode;

    struct InputRecord
    {
        EBlendMode mBlendMode;
        double mAlpha;
    };

    /// False for an index outside the inputs or a negative mode.
    bool SetTextureBlendMode(int index, EBlendMode mode);
    bool GetTextureBlendMode(int index, EBlendMode& mode) const;
    /// False for an index outside the inputs or an alpha outside [0, 1] (NaN included).
    bool SetTextureAlpha(int index, double alpha);
    bool GetTextureAlpha(int index, double& alpha) const;

    /// The layers a file gives, set before its textures are connected: the connections that
    /// follow keep them (each new input past them gets "Normal" and alpha 1).
    void SetFileLayers(const KArrayTemplate<InputRecord>& layers);

    /// The same textures in the same order with the same blend modes (not alphas), then the
    /// texture's comparison.
    bool operator==(const KZelLayeredTexture& other) const;
    using KZelTexture::operator==;
    bool operator!=(const KZelLayeredTexture& other) const { return !(*this == other); }

protected:
    friend class KZelObjectClass<KZelLayeredTexture, KZelTexture>;
    KZelLayeredTexture(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelLayeredTexture, KZelTexture>(manager, name)
    {
    }

    /// Removes the input at the index; false outside the list.
    bool RemoveInputData(int index);
    /// A texture connected to the root adds an input (blend mode "Normal", alpha 1); one about
    /// to be disconnected takes its input away.
    bool ConnecNotify(const KZelConnectEvent& event) override;

private:
    int InputTextureCount() const;

    KArrayTemplate<InputRecord> mInputData;
    /// How many of the first inputs a file gave: connecting a texture leaves them alone.
    int mFileLayers = 0;
};

} // namespace zelsdk_2012_0

#endif
