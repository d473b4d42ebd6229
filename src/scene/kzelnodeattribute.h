#ifndef ZEL_SCENE_KZELNODEATTRIBUTE_H
#define ZEL_SCENE_KZELNODEATTRIBUTE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelNode;

/// The base of what a node is: geometry, camera, light, skeleton and the others. It keeps no
/// pointer to its nodes: each node that holds it is a destination object of its root
/// property, so one attribute may be instanced by several nodes.
class KZelNodeAttribute : public KZelObjectClass<KZelNodeAttribute, KZelObject>
{
public:
    /// The kind of an attribute; 12 names no kind.
    enum EAttributeType
    {
        eAttributeUnidentified = 0,
        eAttributeNull = 1,
        eAttributeMarker = 2,
        eAttributeSkeleton = 3,
        eAttributeMesh = 4,
        eAttributeNurb = 5,
        eAttributePatch = 6,
        eAttributeCamera = 7,
        eAttributeCameraStereo = 8,
        eAttributeCameraSwitcher = 9,
        eAttributeLight = 10,
        eAttributeOpticalReference = 11,
        eAttributeNurbsCurve = 13,
        eAttributeTrimNurbsSurface = 14,
        eAttributeBoundary = 15,
        eAttributeNurbsSurface = 16,
        eAttributeShape = 17,
        eAttributeLodGroup = 18,
        eAttributeSubdiv = 19,
        eAttributeCachedEffect = 20,
        eAttributeLine = 21
    };

    /// "Color".
    static const char* sColor;
    /// (0.8, 0.8, 0.8).
    static const zelVectorTemplate3<double> sDefaultColor;

    virtual EAttributeType GetAttributeType() const { return eAttributeUnidentified; }

    /// The nodes that hold the attribute.
    int GetNodeCount() const;
    /// In connection order; null outside them.
    KZelNode* GetNode(int index = 0) const;

    KZelTypedProperty<zelVectorTemplate3<double>> Color;

protected:
    friend class KZelObjectClass<KZelNodeAttribute, KZelObject>;
    KZelNodeAttribute(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelNodeAttribute, KZelObject>(manager, name)
    {
    }

    /// "Color", after the base's properties; bound through the bindings when a subclass
    /// holds their pass open.
    bool ConstructProperties(bool forceSet) override;

    KZelPropertyBindings mBindings;
};

} // namespace zelsdk_2012_0

#endif
