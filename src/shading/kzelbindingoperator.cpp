/*
 * Runs operators whose inputs are described by a binding table. The function is looked up by name
 * on first use and kept; it then asks the operator for its inputs by destination name. Each input
 * comes from a property of the object, a constant of the implementation, or another operator of
 * that implementation, which is evaluated in turn. A value arrives in a newly created block of its
 * own type, is converted to the type the function asked for, and the block is freed. Failure at
 * any step travels back as false.
 */
#include "shading/kzelbindingoperator.h"

#include "object/kzeldatatype.h"
#include "shading/kzelentryview.h"
#include "shading/kzelimplementation.h"

#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

const char* KZelBindingOperator::sFunctionName = "FunctionName";
const char* KZelBindingOperator::sTargetName = "TargetName";
const char* KZelBindingOperator::sDefaultFunctionName = "";
const char* KZelBindingOperator::sDefaultTargetName = "";

KZelBindingFunctionTypes::Function::~Function() = default;

bool KZelBindingFunctionTypes::Function::ReverseEvaluate(const KZelBindingOperator*, const KZelObject*, const void*,
                                                         void**, EZelType*, bool, int) const
{
    return false;
}

namespace {

/// Operators nest through their operator inputs; deeper chains than this answer false
/// rather than run the stack out.
const int kMaxNesting = 256;
// Kept per thread because each thread has its own stack; operators running on one thread share the
// count.
thread_local int tNesting = 0;

bool IsKind(const KZelBindingTableEntry& entry, const char* kind)
{
    return std::strcmp(entry.GetEntryType(true), kind) == 0;
}

/// A property that has a value to give: valid and not a reference.
bool HasValue(const KZelProperty& property)
{
    // The validity test comes first, so the data type is asked only of a valid property.
    return property.IsValid() && property.GetPropertyDataType().GetType() != eZelTypeReference;
}

/// The property's value in a new block of its own type.
bool ReadValue(const KZelProperty& property, EZelType* resultType, void** result)
{
    if (!HasValue(property))
        return false;
    const EZelType type = property.GetPropertyDataType().GetType();
    // On success the caller owns this block and must give it back to FreeEvaluationResult with the
    // same type.
    void* block = zelCreate(type);
    if (!block)
        return false;
    property.Get(block, type);
    *resultType = type;
    *result = block;
    return true;
}

// Copies the bytes out, which avoids alignment and aliasing trouble. The block must hold at least
// sizeof(T) bytes, and T must be trivially copyable.
template <typename T>
T Load(const void* block)
{
    T value;
    std::memcpy(&value, block, sizeof value);
    return value;
}

bool IsWhole(EZelType type)
{
    switch (type) {
    case eZelTypeChar:
    case eZelTypeUChar:
    case eZelTypeShort:
    case eZelTypeUShort:
    case eZelTypeUInt:
    case eZelTypeInt:
    case eZelTypeEnum:
    case eZelTypeInt64:
    case eZelTypeUInt64:
    case eZelTypeBool:
        return true;
    default:
        return false;
    }
}

/// A whole number's value, extended as its type is signed or not.
int64_t WholeValue(EZelType type, const void* block)
{
    // Callers check IsWhole first, because any other type would fall to the eight-byte read at the
    // end. The byte 0xFF gives -1 as eZelTypeChar and 255 as eZelTypeUChar.
    switch (type) {
    case eZelTypeChar:
        return Load<int8_t>(block);
    case eZelTypeUChar:
    case eZelTypeBool:
        return Load<uint8_t>(block);
    case eZelTypeShort:
        return Load<int16_t>(block);
    case eZelTypeUShort:
        return Load<uint16_t>(block);
    case eZelTypeUInt:
        return Load<uint32_t>(block);
    case eZelTypeInt:
    case eZelTypeEnum:
        return Load<int32_t>(block);
    default: // the 64-bit types keep their bits
        return Load<int64_t>(block);
    }
}

bool IsScalar(EZelType type)
{
    return IsWhole(type) || type == eZelTypeHalfFloat || type == eZelTypeFloat || type == eZelTypeDouble;
}

// Callers check the type first. 64-bit integers beyond 2^53 may be rounded, as a double cannot
// hold them all.
double ScalarValue(EZelType type, const void* block)
{
    switch (type) {
    case eZelTypeHalfFloat:
        return zelHalfFloat::HFtoF(Load<uint16_t>(block));
    case eZelTypeFloat:
        return Load<float>(block);
    case eZelTypeDouble:
        return Load<double>(block);
    // Handled apart from the other whole types: through the signed WholeValue, 2^63 would come out
    // as -2^63.
    case eZelTypeUInt64:
        return static_cast<double>(Load<uint64_t>(block));
    default:
        return static_cast<double>(WholeValue(type, block));
    }
}

// The conversions of the typed inputs; false leaves the destination as it was.

bool Convert(bool& value, EZelType type, const void* block)
{
    if (type == eZelTypeString)
        return zelCopyStr(value, *static_cast<const KString*>(block));
    // Anything that is not equal to zero is true, so 0.25 and NaN both are. Half floats and
    // distances are refused.
    if (type == eZelTypeFloat || type == eZelTypeDouble)
        value = ScalarValue(type, block) != 0.0;
    else if (IsWhole(type))
        value = WholeValue(type, block) != 0;
    else
        return false;
    return true;
}

// Whole numbers wrap where floating ones saturate: an Int64 of 4294967301 becomes 5, and a UInt of
// 4294967295 becomes -1.
bool Convert(int& value, EZelType type, const void* block)
{
    // Floating values truncate, saturated at the ends of int (a NaN gives 0), and texts
    // parse, as every value conversion does.
    if (type == eZelTypeFloat || type == eZelTypeDouble || type == eZelTypeString)
        return zelConvert(&value, eZelTypeInt, block, type);
    if (!IsWhole(type))
        return false;
    // Wider values keep their low 32 bits.
    value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(WholeValue(type, block))));
    return true;
}

bool Convert(float& value, EZelType type, const void* block)
{
    // A distance gives its bare number; no unit conversion happens here.
    if (type == eZelTypeDistance) {
        value = static_cast<const zelDistance*>(block)->value();
        return true;
    }
    // IsScalar lets the 64-bit integers through, so they are refused by name. Texts are refused as
    // well.
    if (!IsScalar(type) || type == eZelTypeInt64 || type == eZelTypeUInt64)
        return false;
    value = static_cast<float>(ScalarValue(type, block));
    return true;
}

bool Convert(zelVectorTemplate3<double>& value, EZelType type, const void* block)
{
    // The fourth component of a Double4 is dropped.
    if (type == eZelTypeDouble3 || type == eZelTypeDouble4) {
        const double* components = static_cast<const double*>(block);
        value = zelVectorTemplate3<double>(components[0], components[1], components[2]);
        return true;
    }
    if (!IsScalar(type))
        return false;
    // A single number fills all three components: 2.5 gives (2.5, 2.5, 2.5).
    const double scalar = ScalarValue(type, block);
    value = zelVectorTemplate3<double>(scalar, scalar, scalar);
    return true;
}

bool Convert(KString& value, EZelType type, const void* block)
{
    return zelConvert(&value, eZelTypeString, block, type);
}

// Takes only a distance, since a plain number carries no unit.
bool Convert(zelDistance& value, EZelType type, const void* block)
{
    if (type != eZelTypeDistance)
        return false;
    value = *static_cast<const zelDistance*>(block);
    return true;
}

/// Counts one level of operator nesting for as long as it lives.
class NestingLevel
{
public:
    NestingLevel() { ++tNesting; }
    ~NestingLevel() { --tNesting; }
    // A copy would count down on destruction without ever having counted up.
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    // Must be asked before a level is opened: with 255 open the next one is allowed, with 256 it
    // is refused.
    static bool Full() { return tNesting >= kMaxNesting; }
};

/// Marks an operator as running for as long as it lives.
class RunningMark
{
public:
    // The destructor clears the mark instead of restoring an earlier value, so this may be made
    // only while the mark is false.
    explicit RunningMark(bool& mark) : mMark(mark) { mMark = true; }
    ~RunningMark() { mMark = false; }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& mMark;
};

} // namespace

KZelBindingOperator::~KZelBindingOperator() { ReleaseFunction(); }

bool KZelBindingOperator::ConstructProperties(bool forceSet)
{
    KZelBindingTableBase::ConstructProperties(forceSet);
    FunctionName.InitWithDefault(this, sFunctionName, DTString, KString(sDefaultFunctionName), forceSet);
    TargetName.InitWithDefault(this, sTargetName, DTString, KString(sDefaultTargetName), forceSet);
    return true;
}

void KZelBindingOperator::Destruct(bool recursive, bool dependents)
{
    ReleaseFunction();
    KZelBindingTableBase::Destruct(recursive, dependents);
}

void KZelBindingOperator::ReleaseFunction() const
{
    if (!mFunction)
        return;
    // Destruction and freeing are separate steps because the memory goes back through ZelSdkFree,
    // not delete. A creator must therefore build the function in memory which that call can free.
    mFunction->~Function();
    ZelSdkFree(mFunction);
    // The null lets a later GetFunction create a new instance, and makes a second release, as from
    // the destructor after Destruct, do nothing.
    mFunction = nullptr;
}

void KZelBindingOperator::InstantiateFunction() const
{
    // An existing instance is kept, so a changed FunctionName takes effect only after
    // ReleaseFunction.
    if (mFunction)
        return;
    // An unregistered name leaves mFunction null, so the lookup is repeated on the next call and
    // finds a function registered in the meantime.
    const KString name = FunctionName.Get();
    if (const FunctionCreatorBase* creator = FunctionRegistry::FindCreator(name))
        mFunction = creator->CreateFunction();
}

const KZelBindingFunctionTypes::Function* KZelBindingOperator::GetFunction() const
{
    InstantiateFunction();
    return mFunction;
}

bool KZelBindingOperator::Evaluate(const KZelObject* object, EZelType* resultType, void** result) const
{
    // The running mark breaks cycles: if A reads B and B reads A, the second call on A answers
    // false, so B's input fails instead of recursing. The nesting limit covers long chains without
    // a cycle.
    if (!object || !resultType || !result || mEvaluating || NestingLevel::Full())
        return false;
    const Function* function = GetFunction();
    if (!function)
        return false;
    // Both guards undo themselves however the function returns.
    NestingLevel level;
    RunningMark running(mEvaluating);
    return function->Evaluate(this, object, resultType, result);
}

bool KZelBindingOperator::ReverseEvaluate(const KZelObject* target, const void* in, void** out, EZelType* outType,
                                          bool setObj, int index) const
{
    // Unlike in Evaluate, out and outType are not checked but passed on as they are, so each
    // function must deal with null itself. No running mark is set, so an inverse may evaluate this
    // same operator for its other inputs.
    if (!target || !in || NestingLevel::Full())
        return false;
    const Function* function = GetFunction();
    if (!function)
        return false;
    NestingLevel level;
    return function->ReverseEvaluate(this, target, in, out, outType, setObj, index);
}

// The type must be the one returned along with the result, as zelDestroy goes by it.
void KZelBindingOperator::FreeEvaluationResult(EZelType type, void* result) const
{
    if (result)
        zelDestroy(type, result);
}

const KZelImplementation* KZelBindingOperator::GetImplementation() const
{
    // Null when there is no such destination object; callers test for that.
    return KZelCheckedCast<KZelImplementation>(GetDstObject(KZelImplementation::ClassId, 0));
}

bool KZelBindingOperator::EvaluateEntry(const KZelObject* object, const char* destinationName, EZelType* resultType,
                                        void** result) const
{
    const KZelBindingTableEntry* entry = GetEntryForDestination(destinationName);
    if (!entry || !object || !resultType || !result)
        return false;
    // For an operator entry the source is the target name of another operator in the same
    // implementation. It runs on the same object, and its result block passes to the caller
    // unchanged.
    if (IsKind(*entry, KZelOperatorEntryView::sEntryType)) {
        const KZelImplementation* implementation = GetImplementation();
        const KZelBindingOperator* other =
            implementation ? implementation->GetOperatorByTargetName(entry->GetSource()) : nullptr;
        return other && other->Evaluate(object, resultType, result);
    }
    KZelProperty property;
    return GetEntryProperty(object, destinationName, property) && ReadValue(property, resultType, result);
}

bool KZelBindingOperator::GetEntryProperty(const KZelObject* object, const char* destinationName,
                                           KZelProperty& property) const
{
    const KZelBindingTableEntry* entry = GetEntryForDestination(destinationName);
    if (!entry || !object)
        return false;
    // Found in a local first, so the caller's property stays untouched on failure.
    KZelProperty found;
    if (IsKind(*entry, KZelPropertyEntryView::sEntryType)) {
        found = object->FindPropertyHierarchical(entry->GetSource(), true);
        if (!HasValue(found))
            return false;
    } else if (IsKind(*entry, KZelConstantEntryView::sEntryType)) {
        const KZelImplementation* implementation = GetImplementation();
        if (implementation)
            found = implementation->GetConstants().FindHierarchical(entry->GetSource(), true);
        // Only validity is tested for constants; a reference constant passes here and is turned
        // away later by ReadValue.
        if (!found.IsValid())
            return false;
    } else {
        // Operator entries end here too: their value is computed, so there is no property to hand
        // out.
        return false;
    }
    property = found;
    return true;
}

template <typename T>
bool KZelBindingOperator::EvaluateEntry(const KZelObject* object, const char* destinationName, T* result) const
{
    EZelType type = eZelTypeNone;
    void* block = nullptr;
    // A null result is caught before evaluation, so no block is created that nobody would free.
    if (!result || !EvaluateEntry(object, destinationName, &type, &block))
        return false;
    const bool converted = Convert(*result, type, block);
    // Freed whether or not the conversion succeeded.
    FreeEvaluationResult(type, block);
    return converted;
}

// The template body is visible only in this file, so other files can link to just these types. A
// further type needs both a Convert overload and a line here.
template bool KZelBindingOperator::EvaluateEntry<bool>(const KZelObject*, const char*, bool*) const;
template bool KZelBindingOperator::EvaluateEntry<int>(const KZelObject*, const char*, int*) const;
template bool KZelBindingOperator::EvaluateEntry<float>(const KZelObject*, const char*, float*) const;
template bool KZelBindingOperator::EvaluateEntry<zelVectorTemplate3<double>>(const KZelObject*, const char*,
                                                                             zelVectorTemplate3<double>*) const;
template bool KZelBindingOperator::EvaluateEntry<KString>(const KZelObject*, const char*, KString*) const;
template bool KZelBindingOperator::EvaluateEntry<zelDistance>(const KZelObject*, const char*, zelDistance*) const;

} // namespace zelsdk_2012_0
