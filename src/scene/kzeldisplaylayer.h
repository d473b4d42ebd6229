/*
 * Declares an exclusive collection with four properties of its own and the defaults they start
 * from. The constructor is protected, so instances are made through KZelObjectClass, and
 * ConstructProperties ties each property to its default.
 */
#ifndef ZEL_SCENE_KZELDISPLAYLAYER_H
#define ZEL_SCENE_KZELDISPLAYLAYER_H

#include "manager/kzelobjectclass.h"
#include "object/kzelcollection.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// A display layer: each object belongs to one at most.
class KZelDisplayLayer : public KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>
{
public:
    /// (0.8, 0.8, 0.8).
    static const zelVectorTemplate3<double> sColorDefault;
    // Compile-time constants, unlike sColorDefault, which needs its definition in the source file.
    static constexpr bool sShowDefault = true;
    static constexpr bool sFreezeDefault = false;
    static constexpr bool sLODBoxDefault = false;

    KZelTypedProperty<zelVectorTemplate3<double>> Color;
    KZelTypedProperty<bool> Show;
    KZelTypedProperty<bool> Freeze;
    KZelTypedProperty<bool> LODBox;

protected:
    // The base template needs this to reach the protected constructor.
    friend class KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>;
    KZelDisplayLayer(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelDisplayLayer, KZelCollectionExclusive>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
