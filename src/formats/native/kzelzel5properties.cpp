// The two property forms of version-5 files: "UserProperty" blocks of the before-version-6
// layout and the "Properties" block of the version-6 layout.

#include "formats/native/kzelzel5properties.h"

#include "core/ktime.h"
#include "fileio/kzel.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"
#include "object/zeltypes.h"
#include "scene/kzelnodeattribute.h"

#include <limits>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// Reads and writes object properties in two file forms, with the version test in the readers
// letting just one of them act on a given file. The older form describes each property in full, so
// its reader creates the property from the name, type and label in the block before setting a
// value. The newer form holds bare values under property names, so its reader fills properties the
// object already has. The block reader and writer walk the same property list and switch on the
// same types, so a change to one type's values has to be made in both.
bool SameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char x = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
        const char y = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

/// The properties a "Properties" block holds, in its order: the object's, then those of its
/// node attribute; animatable ones stay out (channels carry them).
std::vector<KZelProperty> BlockProperties(KZelObject& object)
{
    std::vector<KZelProperty> properties;
    auto add = [&properties](const KZelObject& owner) {
        for (KZelProperty p = owner.GetFirstProperty(); p.IsValid(); p = owner.GetNextProperty(p)) {
            if (!p.GetFlag(ZelPropertyFlags::eZelAnimatable))
                properties.push_back(p);
        }
    };
    // The object comes before its attribute, and this order matters for a name both have: the
    // first field of that name belongs to the object, the second to the attribute.
    add(object);
    KZelObject* attribute = object.GetRootProperty().GetSrcObject(KZelNodeAttribute::ClassId, 0);
    // An object that is found as its own attribute must not have its properties listed twice.
    if (attribute && attribute != &object)
        add(*attribute);
    return properties;
}

} // namespace

// Adds one property to the object for each "UserProperty" block whose type is known. Blocks of an
// unknown type are passed over without stopping the rest.
void KZel5ReadUserProperties(KZel& zel, KZelSdkManager& manager, KZelObject& object)
{
    if (!zel.IsBeforeVersion6())
        return;
    const int count = zel.FieldGetInstanceCount("UserProperty");
    for (int i = 0; i < count; ++i) {
        if (!zel.FieldReadBegin("UserProperty"))
            continue;
        // A field without a block has still been opened, so it is closed before moving on.
        if (!zel.FieldReadBlockBegin()) {
            zel.FieldReadEnd();
            continue;
        }
        const KString name(zel.FieldReadS("Name", "UserProp"));
        const KString type(zel.FieldReadS("Type", ""));
        const KString label(zel.FieldReadS("Label", ""));
        KString fullName = name;
        // The type becomes part of the property's name, except for "Vector" in upper or lower
        // case: name "Speed" with type "Integer" gives "Speed (Integer)", while "Speed" with type
        // "vector" stays "Speed". Code that looks such a property up must use the full name.
        if (!SameNoCase(type.Buffer(), "Vector"))
            fullName += KString(" (") + type + ")";
        // The manager's own type names are tried first, then the names used for types in files. If
        // neither knows the type, the property stays invalid and the block is closed unread.
        KZelDataType dataType = manager.GetZelDataTypeFromName(type.Buffer());
        if (!dataType.Valid())
            dataType = FormatPropertyTypeToZelDataType(type.Buffer());
        KZelProperty property = dataType.Valid()
                                    ? KZelProperty::Create(&object, dataType, fullName.Buffer(), label.Buffer(), true)
                                    : KZelProperty();
        if (property.IsValid()) {
            property.ModifyFlag(ZelPropertyFlags::eZelUser, true);
            // Being animatable also keeps these properties out of the list that BlockProperties
            // gathers for a "Properties" block.
            property.ModifyFlag(ZelPropertyFlags::eZelAnimatable, true);
            const KZelDataType propertyType = property.GetPropertyDataType();
            // A vector or colour without a "Value" keeps what the new property started with,
            // whereas the boolean and number cases below set false or zero.
            const bool hasValue = zel.FieldGetInstanceCount("Value") > 0;
            // Colours are recognised by data type before the switch, which looks at the basic type
            // alone and would treat them as plain vectors. Three components are read and the
            // fourth is fixed at 1: 0.2, 0.4, 0.6 becomes (0.2, 0.4, 0.6, 1).
            if (propertyType == DTColor3 || propertyType == DTColor4) {
                if (hasValue) {
                    double rgb[3] = {0, 0, 0};
                    const double none[3] = {0, 0, 0};
                    zel.FieldRead3D("Value", rgb, none);
                    const zelVectorTemplate4<double> colour(rgb[0], rgb[1], rgb[2], 1.0);
                    property.Set(&colour, eZelTypeDouble4);
                }
            } else {
                switch (propertyType.GetType()) {
                case eZelTypeBool: {
                    const bool value = zel.FieldReadB("Value", false);
                    property.Set(&value, eZelTypeBool);
                    break;
                }
                case eZelTypeInt: {
                    const int value = zel.FieldReadI("Value", 0);
                    property.Set(&value, eZelTypeInt);
                    break;
                }
                // Both widths are read and handed over as a double; the type argument describes
                // the value passed in, not the property.
                case eZelTypeFloat:
                case eZelTypeDouble: {
                    const double value = zel.FieldReadD("Value", 0.0);
                    property.Set(&value, eZelTypeDouble);
                    break;
                }
                // Three components are read even for a four-component property, and Set is told
                // that it receives three.
                case eZelTypeDouble3:
                case eZelTypeDouble4:
                    if (hasValue) {
                        double v[3] = {0, 0, 0};
                        const double none[3] = {0, 0, 0};
                        zel.FieldRead3D("Value", v, none);
                        const zelVectorTemplate3<double> value(v[0], v[1], v[2]);
                        property.Set(&value, eZelTypeDouble3);
                    }
                    break;
                // Other types keep their initial value but still receive the limits below.
                default:
                    break;
                }
            }
            // An absent limit becomes an infinity, which leaves that side unbounded.
            property.SetMinLimit(zel.FieldReadD("Min", -std::numeric_limits<double>::infinity()));
            property.SetMaxLimit(zel.FieldReadD("Max", std::numeric_limits<double>::infinity()));
        }
        zel.FieldReadBlockEnd();
        zel.FieldReadEnd();
    }
}

// Fills the object's existing properties from its "Properties" block. The properties lead the
// search, not the fields: one without a field keeps its value, and a field matching no property is
// ignored.
void KZel5ReadPropertyBlock(KZel& zel, KZelObject& object)
{
    // Instance 0: the attribute readers may have read the same block already.
    if (zel.IsBeforeVersion6() || !zel.FieldReadBegin("Properties", 0))
        return;
    if (zel.FieldReadBlockBegin()) {
        // A block without a version counts as 0 and is skipped like any below 100; the writer puts
        // out exactly 100.
        if (zel.FieldReadI("Version", 0) >= 100) {
            for (KZelProperty& property : BlockProperties(object)) {
                // Two properties of one name read the field's instances in order.
                if (!zel.FieldReadBegin(property.GetCStrName()))
                    continue;
                switch (property.GetPropertyDataType().GetType()) {
                case eZelTypeBool: {
                    const bool v = zel.FieldReadB();
                    property.Set(&v, eZelTypeBool);
                    break;
                }
                case eZelTypeInt:
                // An enumeration is stored as its integer, so it shares the integer path here and
                // in the writer.
                case eZelTypeEnum: {
                    const int v = zel.FieldReadI();
                    property.Set(&v, eZelTypeInt);
                    break;
                }
                case eZelTypeFloat: {
                    const float v = zel.FieldReadF();
                    property.Set(&v, eZelTypeFloat);
                    break;
                }
                case eZelTypeDouble: {
                    const double v = zel.FieldReadD();
                    property.Set(&v, eZelTypeDouble);
                    break;
                }
                case eZelTypeDouble3: {
                    double v[3];
                    zel.FieldRead3D(v);
                    const zelVectorTemplate3<double> value(v[0], v[1], v[2]);
                    property.Set(&value, eZelTypeDouble3);
                    break;
                }
                case eZelTypeDouble4: {
                    double v[4];
                    zel.FieldRead4D(v);
                    const zelVectorTemplate4<double> value(v[0], v[1], v[2], v[3]);
                    property.Set(&value, eZelTypeDouble4);
                    break;
                }
                case eZelTypeDouble44: {
                    zelDouble44 value;
                    // The sixteen values stand in the field row after row, and each call takes the
                    // next four.
                    for (int row = 0; row < 4; ++row) {
                        double v[4];
                        zel.FieldRead4D(v);
                        value[row] = zelVectorTemplate4<double>(v[0], v[1], v[2], v[3]);
                    }
                    property.Set(&value, eZelTypeDouble44);
                    break;
                }
                case eZelTypeString: {
                    const KString v(zel.FieldReadS());
                    property.Set(&v, eZelTypeString);
                    break;
                }
                case eZelTypeTime: {
                    const KTime v = zel.FieldReadT();
                    property.Set(&v, eZelTypeTime);
                    break;
                }
                case eZelTypeDistance: {
                    // The number comes first and the unit's name second, as the writer puts them;
                    // both are needed to build the distance.
                    const float value = zel.FieldReadF();
                    const KString unit(zel.FieldReadS());
                    const zelDistance v(value, unit.Buffer());
                    property.Set(&v, eZelTypeDistance);
                    break;
                }
                default:
                    break;
                }
                // The breaks above leave only the switch, so each field that was opened is closed
                // here, including those of types that read nothing.
                zel.FieldReadEnd();
            }
        }
        zel.FieldReadBlockEnd();
    }
    zel.FieldReadEnd();
}

// Writes the listed properties under their own names, in the order in which KZel5ReadPropertyBlock
// will ask for them.
void KZel5WritePropertyBlock(KZel& zel, KZelObject& object)
{
    zel.FieldWriteBegin("Properties");
    zel.FieldWriteBlockBegin();
    // This is the lowest version the reader accepts; a smaller number would make it skip the whole
    // block.
    zel.FieldWriteI("Version", 100);
    for (KZelProperty& property : BlockProperties(object)) {
        const char* name = property.GetCStrName();
        switch (property.GetPropertyDataType().GetType()) {
        case eZelTypeBool: {
            bool v = false;
            property.Get(&v, eZelTypeBool);
            zel.FieldWriteB(name, v);
            break;
        }
        case eZelTypeInt:
        case eZelTypeEnum: {
            int v = 0;
            property.Get(&v, eZelTypeInt);
            zel.FieldWriteI(name, v);
            break;
        }
        case eZelTypeFloat: {
            float v = 0;
            property.Get(&v, eZelTypeFloat);
            zel.FieldWriteF(name, v);
            break;
        }
        case eZelTypeDouble: {
            double v = 0;
            property.Get(&v, eZelTypeDouble);
            zel.FieldWriteD(name, v);
            break;
        }
        case eZelTypeDouble3: {
            zelVectorTemplate3<double> v(0, 0, 0);
            // If the property cannot give its value as three doubles, zeros are written, so the
            // field still has its three components.
            if (!property.Get(&v, eZelTypeDouble3))
                v = zelVectorTemplate3<double>(0, 0, 0);
            const double values[3] = {v[0], v[1], v[2]};
            zel.FieldWrite3D(name, values);
            break;
        }
        case eZelTypeDouble4: {
            zelVectorTemplate4<double> v(0, 0, 0, 0);
            if (!property.Get(&v, eZelTypeDouble4))
                v = zelVectorTemplate4<double>(0, 0, 0, 0);
            const double values[4] = {v[0], v[1], v[2], v[3]};
            zel.FieldWrite4D(name, values);
            break;
        }
        case eZelTypeDouble44: {
            zelDouble44 v;
            property.Get(&v, eZelTypeDouble44);
            double values[16];
            // Flattens the matrix by rows to match the reader: row 1, column 2 lands at 1 * 4 + 2
            // = 6.
            for (int row = 0; row < 4; ++row)
                for (int column = 0; column < 4; ++column)
                    values[row * 4 + column] = v[row][column];
            zel.FieldWriteDn(name, values, 16);
            break;
        }
        case eZelTypeString: {
            KString v;
            property.Get(&v, eZelTypeString);
            zel.FieldWriteS(name, v);
            break;
        }
        case eZelTypeTime: {
            KTime v;
            property.Get(&v, eZelTypeTime);
            zel.FieldWriteT(name, v);
            break;
        }
        case eZelTypeDistance: {
            zelDistance v;
            property.Get(&v, eZelTypeDistance);
            // The distance has no single write call here, so the field is opened by hand to hold
            // two values, number and unit.
            zel.FieldWriteBegin(name);
            zel.FieldWriteF(v.value());
            zel.FieldWriteS(v.unitName());
            zel.FieldWriteEnd();
            break;
        }
        // The empty field keeps its place among fields of the same name. Without it, a later
        // property of that name would have its value read into this one's turn.
        default:
            // Two-component vectors, references, blobs and the rest carry no value here.
            zel.FieldWriteBegin(name);
            zel.FieldWriteEnd();
            break;
        }
    }
    zel.FieldWriteBlockEnd();
    zel.FieldWriteEnd();
}

} // namespace zelsdk_2012_0
