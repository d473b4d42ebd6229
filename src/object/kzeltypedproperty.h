#ifndef ZEL_OBJECT_KZELTYPEDPROPERTY_H
#define ZEL_OBJECT_KZELTYPEDPROPERTY_H

#include "core/kzelmemoryallocator.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelpropertybindings.h"
#include "object/kzelpropertyreset.h"
#include "object/zeltypes.h"

#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace zelsdk_2012_0 {

class KZelProperty;

/// The value of a reference property: it has none, the referenced objects being its source
/// connections.
struct zelObjectRef
{
};

/// The value type a C++ type is read and written as. Enumerations are ints.
template <typename T>
constexpr EZelType ZelTypeOf()
{
    if constexpr (std::is_enum_v<T> || std::is_same_v<T, int32_t>)
        return eZelTypeInt;
    else if constexpr (std::is_same_v<T, bool>)
        return eZelTypeBool;
    else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, int8_t>)
        return eZelTypeChar;
    else if constexpr (std::is_same_v<T, uint8_t>)
        return eZelTypeUChar;
    else if constexpr (std::is_same_v<T, int16_t>)
        return eZelTypeShort;
    else if constexpr (std::is_same_v<T, uint16_t>)
        return eZelTypeUShort;
    else if constexpr (std::is_same_v<T, uint32_t>)
        return eZelTypeUInt;
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>)
        return eZelTypeInt64;
    else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>)
        return eZelTypeUInt64;
    else if constexpr (std::is_same_v<T, zelHalfFloat>)
        return eZelTypeHalfFloat;
    else if constexpr (std::is_same_v<T, float>)
        return eZelTypeFloat;
    else if constexpr (std::is_same_v<T, double>)
        return eZelTypeDouble;
    else if constexpr (std::is_same_v<T, zelVectorTemplate2<double>>)
        return eZelTypeDouble2;
    else if constexpr (std::is_same_v<T, zelVectorTemplate3<double>>)
        return eZelTypeDouble3;
    else if constexpr (std::is_same_v<T, zelVectorTemplate4<double>>)
        return eZelTypeDouble4;
    else if constexpr (std::is_same_v<T, zelDouble44>)
        return eZelTypeDouble44;
    else if constexpr (std::is_same_v<T, KString>)
        return eZelTypeString;
    else if constexpr (std::is_same_v<T, KTime>)
        return eZelTypeTime;
    else if constexpr (std::is_same_v<T, zelObjectRef>)
        return eZelTypeReference;
    else if constexpr (std::is_same_v<T, zelBlob>)
        return eZelTypeBlob;
    else if constexpr (std::is_same_v<T, zelDistance>)
        return eZelTypeDistance;
    else if constexpr (std::is_same_v<T, zelDateTime>)
        return eZelTypeDateTime;
    else
        return eZelTypeNone;
}

template <typename T>
T* KZelCheckedCast(KZelObject* object);

/// The default a typed read starts from: zero, empty, the all-zero matrix, 0 cm.
template <typename T>
T ZelDefaultValue()
{
    return T{};
}

/// A property member of an object class that knows its value type: the class reads and
/// writes it as a T. Bound to the object's property by InitWithDefault.
template <typename T>
class KZelTypedProperty : public KZelProperty
{
public:
    static constexpr EZelType kType = ZelTypeOf<T>();
    static_assert(kType != eZelTypeNone, "not a property value type");

    KZelTypedProperty() = default;
    KZelTypedProperty(const KZelProperty& property) : KZelProperty(property) {}
    KZelTypedProperty& operator=(const KZelProperty& property)
    {
        KZelProperty::operator=(property);
        return *this;
    }

    /// The value; T's default when the owner refuses the read or it does not convert.
    T Get() const
    {
        T value = ZelDefaultValue<T>();
        if (!KZelProperty::Get(&value, kType))
            value = ZelDefaultValue<T>();
        return value;
    }
    /// Written with the owner's notifications and the equality rule.
    bool Set(const T& value) { return KZelProperty::Set(&value, kType, true); }

    bool SetMin(const T& value) { return PropertyHandle().SetMin(&value, kType); }
    bool SetMax(const T& value) { return PropertyHandle().SetMax(&value, kType); }
    /// T's default when there is no minimum.
    T GetMin() const { return ReadLimit(true); }
    /// T's default when there is no maximum.
    T GetMax() const { return ReadLimit(false); }

    /// The curve of the channel on the layer, from the curve node named after this property
    /// (made, with the curve, when missing and asked for), when it is a CurveT; null
    /// otherwise. CurveT's header must be included where this is called.
    template <typename CurveT = KZelAnimCurve>
    CurveT* GetCurve(KZelAnimLayer* layer, const char* channel, bool createAsNeeded)
    {
        return KZelCheckedCast<CurveT>(KZelProperty::GetCurve(layer, GetCStrName(), channel, createAsNeeded));
    }

    /// Binds the member to the object's property of that name, made when it does not exist.
    /// A property made here, or any with forceSet, takes the flag and the default value; an
    /// existing one (read from a file, or inherited from the class default) keeps its value.
    void InitWithDefault(KZelObject* object, const char* name, const KZelDataType& type, const T& defaultValue,
                         bool forceSet = false, eZelPropertyFlags flag = ZelPropertyFlags::eZelNoFlag)
    {
        bool wasFound = false;
        *this = KZelProperty::Create(object, type, name, "", true, &wasFound);
        SetDefault(wasFound, defaultValue, forceSet, flag);
    }
    /// The same, with the member bound through the owner's bindings: inside their pass, a
    /// member that still holds what the search would find keeps it without a search.
    void InitWithDefault(KZelPropertyBindings& bindings, KZelObject* object, const char* name,
                         const KZelDataType& type, const T& defaultValue, bool forceSet,
                         eZelPropertyFlags flag = ZelPropertyFlags::eZelNoFlag)
    {
        bool wasFound = false;
        *this = bindings.Bind(object, *this, type, name, &wasFound);
        SetDefault(wasFound, defaultValue, forceSet, flag);
    }
    /// With the basic data type of T's value type.
    void InitWithDefault(KZelObject* object, const char* name, const T& defaultValue, bool forceSet = false,
                         eZelPropertyFlags flag = ZelPropertyFlags::eZelNoFlag)
    {
        InitWithDefault(object, name, GetZelDataType(kType), defaultValue, forceSet, flag);
    }

private:
    void SetDefault(bool wasFound, const T& defaultValue, bool forceSet, eZelPropertyFlags flag)
    {
        if (!forceSet && wasFound)
            return;
        // A reset finds the property and mostly its flag and its own value already there.
        if (wasFound) {
            ZelSetFlagAndValue(*this, flag, &defaultValue, kType);
            return;
        }
        ModifyFlag(flag, true);
        KZelProperty::Set(&defaultValue, kType, false);
    }
    KZelPropertyHandle& PropertyHandle() { return const_cast<KZelPropertyHandle&>(GetPropertyHandle()); }
    T ReadLimit(bool minimum) const
    {
        T value = ZelDefaultValue<T>();
        const KZelPropertyHandle& handle = GetPropertyHandle();
        const bool read = minimum ? handle.GetMin(&value, kType) : handle.GetMax(&value, kType);
        return read ? value : ZelDefaultValue<T>();
    }
};

/// The object as a T when its class is T's or derives from it; null otherwise. Classes that
/// share a class id (an implementation and its interface) or a creator put in a class's place
/// may make an object of that class id that is not a T: it is not handed out as one.
template <typename T>
T* KZelCheckedCast(KZelObject* object)
{
    return object && object->Is(T::ClassId) ? dynamic_cast<T*>(object) : nullptr;
}

} // namespace zelsdk_2012_0

#endif
