/*
 * Defines the layer's default colour and sets up its four properties after those of the base
 * collection. Each property gets its class default together with the caller's forceSet, so the
 * four are handled alike.
 */
#include "scene/kzeldisplaylayer.h"

#include "object/kzeldatatype.h"

namespace zelsdk_2012_0 {

const zelVectorTemplate3<double> KZelDisplayLayer::sColorDefault(0.8, 0.8, 0.8);

bool KZelDisplayLayer::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>::ConstructProperties(forceSet);
    Color.InitWithDefault(this, "Color", DTColor3, sColorDefault, forceSet);
    Show.InitWithDefault(this, "Show", DTBool, sShowDefault, forceSet);
    Freeze.InitWithDefault(this, "Freeze", DTBool, sFreezeDefault, forceSet);
    LODBox.InitWithDefault(this, "LODBox", DTBool, sLODBoxDefault, forceSet);
    return true;
}

} // namespace zelsdk_2012_0
