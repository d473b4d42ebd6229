#ifndef ZEL_SCENE_KZELNULL_H
#define ZEL_SCENE_KZELNULL_H

#include "core/kstringlist.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "scene/kzelnodeattribute.h"

namespace zelsdk_2012_0 {

/// A null: a transform with no content, drawn with a size and a look.
class KZelNull : public KZelObjectClass<KZelNull, KZelNodeAttribute>
{
public:
    enum ELook : int
    {
        eLookNone = 0,
        eLookCross = 1
    };

    static const char* sSize;
    static const char* sLook;
    /// 100.0.
    static const double sDefaultSize;
    /// eLookCross.
    static const ELook sDefaultLook;

    EAttributeType GetAttributeType() const override { return eAttributeNull; }

    double GetSizeDefaultValue() const { return sDefaultSize; }
    /// "Size" and "Look" back to their defaults.
    void Reset();

    KStringList GetTypeFlags() const override;
    /// The defaults first, then the source's values over them.
    KZelObject& Copy(const KZelObject& source) override;

    KZelTypedProperty<double> Size;
    KZelTypedProperty<ELook> Look;

protected:
    friend class KZelObjectClass<KZelNull, KZelNodeAttribute>;
    KZelNull(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelNull, KZelNodeAttribute>(manager, name) {}

    using KZelObjectClass<KZelNull, KZelNodeAttribute>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelNull*>(from)); }
    virtual void Construct(const KZelNull* source);
    bool ConstructProperties(bool forceSet) override;
};

} // namespace zelsdk_2012_0

#endif
