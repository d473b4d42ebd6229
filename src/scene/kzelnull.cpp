/*
 * Sets up, resets and copies the size and look of a null attribute, and supplies the type flag
 * strings of both the null and the optical reference.
 */
#include "scene/kzelnull.h"

#include "object/kzeldatatype.h"
#include "scene/kzelopticalreference.h"

namespace zelsdk_2012_0 {

const char* KZelNull::sSize = "Size";
const char* KZelNull::sLook = "Look";
const double KZelNull::sDefaultSize = 100.0;
const KZelNull::ELook KZelNull::sDefaultLook = KZelNull::eLookCross;

bool KZelNull::ConstructProperties(bool forceSet)
{
    KZelObjectClass<KZelNull, KZelNodeAttribute>::ConstructProperties(forceSet);
    Size.InitWithDefault(this, sSize, DTDouble, sDefaultSize, forceSet);
    Look.InitWithDefault(this, sLook, DTEnum, sDefaultLook, forceSet);
    // The order matters: "None" and "Cross" line up with the ELook values 0 and 1.
    Look.AddEnumValue("None");
    Look.AddEnumValue("Cross");
    return true;
}

void KZelNull::Construct(const KZelNull* source)
{
    KZelObjectClass<KZelNull, KZelNodeAttribute>::Construct(static_cast<const KZelObject*>(source));
    // Defaults are applied here only when there is no source to construct from.
    if (!source)
        Reset();
}

void KZelNull::Reset()
{
    Size.Set(sDefaultSize);
    Look.Set(sDefaultLook);
}

KStringList KZelNull::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("Null");
    return flags;
}

KZelObject& KZelNull::Copy(const KZelObject& source)
{
    // Checked before the reset, so a source that cannot be copied leaves this object's values
    // unchanged.
    if (!Copyable(source))
        return *this;
    Reset();
    return KZelObjectClass<KZelNull, KZelNodeAttribute>::Copy(source);
}

KStringList KZelOpticalReference::GetTypeFlags() const
{
    KStringList flags;
    flags.Add("Marker");
    return flags;
}

} // namespace zelsdk_2012_0
