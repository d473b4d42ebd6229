#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEPROPERTIES_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEPROPERTIES_H
// Internal: not part of the interface.

#include "core/kstring.h"
#include "object/zeltypes.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

// What the readers of native files of versions 6 and 7 share for properties: the records of a
// property block, the object flags after it, and the property templates of "Definitions".

namespace zelsdk_2012_0 {

class KZel;
class KZelClassIdInfo;
class kZelClassId;
class KZelDataType;
class KZelObject;
class KZelProperty;
class KZelSdkManager;
class zelBlob;

/// The value of the open property record, read by the property's own type into the property.
/// Not blobs: each format keeps its binary data its own way, and reads them itself. References
/// (connections) and the types without a value read nothing.
void ReadPropertyValue(KZel& zel, KZelProperty& property, EZelType type);

/// Where the property records of the versions differ.
struct KZelPropertyRules
{
    /// How the limits of a user property of one value type follow its value.
    struct Limits
    {
        EZelType mType;
        double (*mRead)(KZel& zel);
        /// Read whether or not the record holds them: zeros where it does not.
        bool mAlways;
    };
    /// The value types whose user properties carry limits; the others carry none.
    const Limits* mLimits;
    size_t mLimitCount;
    /// An empty enum name between two "~" counts as a name.
    bool mEmptyEnumNames;
    /// A user action carries the two limits of its bool value.
    bool mActionLimits;
    /// A name whose parent the object lacks makes a property of the whole name at the top;
    /// else the record stores nothing.
    bool mOrphansAtTop;
};

/// The rules of the two versions.
extern const KZelPropertyRules kZel6PropertyRules;
extern const KZelPropertyRules kZel7PropertyRules;

/// The data type a record names: its data-type name (when not empty), else its type name, as a
/// registered name; else its type name as a file type name.
KZelDataType KZelResolvePropertyDataType(KZelSdkManager& manager, const char* typeName, const char* dataTypeName);

/// The property of that hierarchical name on the object, made when missing: under its parent
/// when the part before the last separator names one.
KZelProperty KZelFindOrCreateProperty(KZelObject& object, const KString& name, const KZelDataType& type,
                                      const KZelPropertyRules& rules);

/// The rest of the open record onto the property: the flags of the letters, the value by the
/// property's own type unless the record's type carries none, and a user property's limits or
/// enum names. Blobs come through readBlob, which answers false for one that does not decode.
void KZelReadPropertyFields(KZel& zel, KZelProperty& property, const KZelDataType& recordType,
                            const std::string& letters, const KZelPropertyRules& rules,
                            const std::function<bool(zelBlob&)>& readBlob);

/// Each record of that name in the block of the open field, read by readRecord with the record
/// open, all within one create-or-find scope of the object's properties. False when the field
/// has no block.
bool KZelReadPropertyRecords(KZel& zel, KZelObject& object, const char* record, const std::function<void()>& readRecord);

/// "ObjectFlags", when the record holds it: its bits become the object's stored flags; the
/// run-time ones stay.
void KZelReadObjectFlags(KZel& zel, KZelObject& object);

/// The property templates of one read, one object per class, from "Definitions".
class KZelPropertyTemplates
{
public:
    KZelPropertyTemplates() = default;
    ~KZelPropertyTemplates() { Clear(); }
    KZelPropertyTemplates(const KZelPropertyTemplates&) = delete;
    KZelPropertyTemplates& operator=(const KZelPropertyTemplates&) = delete;

    /// Each template object destroyed.
    void Clear();
    /// "Definitions": the type names it lists, each once whatever its case ("Character" is
    /// "Constraint"), and a template for each class of plain objects that names one, its
    /// properties read by readBlock. Nothing without the section.
    void ReadDefinitions(KZel& zel, KZelSdkManager& manager, std::vector<KString>& types,
                         const std::function<bool(KZelObject&)>& readBlock);
    /// The template of the object's class onto it: values it has not set, flags it has not
    /// changed, and the properties it lacks. False without a template.
    bool Apply(KZelObject* object) const;
    /// An object of the class for a record of that name, the template applied: a clone of the
    /// referenced object when it is of the class (the object itself when its content cannot be
    /// loaded), else a new object of the hint's class, or of the class when the hint names none.
    /// Null when the class is not valid or the object made is not of it.
    KZelObject* CreateOrClone(KZelSdkManager& manager, const kZelClassId& classId, const char* classNameHint,
                              const KString& name, KZelObject* referenced) const;

private:
    /// One "PropertyTemplate" record, open.
    void ReadTemplate(KZel& zel, KZelSdkManager& manager, const std::function<bool(KZelObject&)>& readBlock);

    std::map<KZelClassIdInfo*, KZelObject*> mTemplates;
};

} // namespace zelsdk_2012_0

#endif
