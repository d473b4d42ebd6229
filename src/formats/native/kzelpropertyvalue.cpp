// Property values as the version-6 and version-7 records hold them.

#include "formats/native/kzelpropertyvalue.h"

#include "core/kstring.h"
#include "fileio/kzel.h"
#include "object/kzelproperty.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

namespace {

// Reads one property value from the open record with the engine's field reader for the given type,
// then sets it on the property. The switch in ReadPropertyValue picks the reader, and Store passes
// the value's address with a type tag, so the C++ type read must be the one the tag stands for.
// Types without a case leave the record and the property untouched.
template <typename T>
void Store(KZelProperty& property, const T& value, EZelType type)
{
    property.Set(&value, type, true);
}

} // namespace

void ReadPropertyValue(KZel& zel, KZelProperty& property, EZelType type)
{
    switch (type) {
    case eZelTypeChar:
        Store(property, zel.FieldReadByte(), type);
        break;
    case eZelTypeUChar:
        Store(property, zel.FieldReadUByte(), type);
        break;
    case eZelTypeShort:
        Store(property, zel.FieldReadShort(), type);
        break;
    case eZelTypeUShort:
        Store(property, zel.FieldReadUShort(), type);
        break;
    case eZelTypeUInt:
        Store(property, zel.FieldReadUI(), type);
        break;
    case eZelTypeInt64:
        Store(property, zel.FieldReadLL(), type);
        break;
    case eZelTypeUInt64:
        Store(property, zel.FieldReadULL(), type);
        break;
    case eZelTypeHalfFloat:
        Store(property, zelHalfFloat(zel.FieldReadF()), type);
        break;
    case eZelTypeBool:
        Store(property, zel.FieldReadB(), type);
        break;
    // An enumeration is read as an int and set under eZelTypeInt, not under its own type.
    case eZelTypeInt:
    case eZelTypeEnum:
        Store(property, zel.FieldReadI(), eZelTypeInt);
        break;
    case eZelTypeFloat:
        Store(property, zel.FieldReadF(), type);
        break;
    case eZelTypeDouble:
        Store(property, zel.FieldReadD(), type);
        break;
    case eZelTypeDouble2:
    case eZelTypeDouble3:
    case eZelTypeDouble4:
    case eZelTypeDouble44: {
        double values[16] = {};
        // The count relies on consecutive enumerators: eZelTypeDouble3 gives 1 + 2 = 3 values,
        // while eZelTypeDouble44 takes 16.
        zel.FieldReadDn(values, type == eZelTypeDouble44 ? 16u : static_cast<unsigned int>(type - eZelTypeDouble2 + 2));
        property.Set(values, type, true);
        break;
    }
    case eZelTypeString:
        Store(property, KString(zel.FieldReadS()), type);
        break;
    case eZelTypeTime:
        Store(property, zel.FieldReadT(), type);
        break;
    case eZelTypeDistance: {
        // The number precedes the unit in the record; a statement of its own fixes that order,
        // which two reads in one argument list would not.
        const float value = zel.FieldReadF();
        Store(property, zelDistance(value, zel.FieldReadS()), type);
        break;
    }
    case eZelTypeDateTime: {
        const KString text(zel.FieldReadS());
        zelDateTime date;
        // Empty or unparsable text leaves the property's value as it was.
        if (!text.IsEmpty() && date.fromString(text.Buffer()))
            Store(property, date, type);
        break;
    }
    default:
        break; // blobs are the format's own; references are connections; the others carry no value
    }
}

} // namespace zelsdk_2012_0
