/*
 * Implements the built-in binding functions, which compute a value from the named inputs of a
 * binding operator, and registers them. Evaluate reads its inputs through the operator and answers
 * with a newly created block and its type, which then belong to the caller. ReverseEvaluate, where
 * a function has one, goes from a result back to an input value and can also write it into the
 * property bound to that input. Shared helpers do the argument checks, the allocation and the
 * cleanup, so most functions only supply the arithmetic. At the end, one lasting set of creators
 * is registered and unregistered as a group.
 */
#include "shading/kzelbindingfunctions.h"

#include "core/kneverdestroyed.h"
#include "core/kzelstringsymbol.h"
#include "math/kzelvector4.h"
#include "math/kzelxmatrix.h"
#include "object/kzeldatatype.h"
#include "scene/kzelaxissystem.h"
#include "scene/kzelglobalsettings.h"
#include "scene/kzelnode.h"
#include "scene/kzelscene.h"
#include "scene/kzelsystemunit.h"
#include "shading/kzelentryview.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zelsdk_2012_0 {

const char* KZelAssignBOF::sFunctionName = "AssignOp";
const char* KZelConditionalBOF::sFunctionName = "ConditionalOperator";
const char* KZelSwitchBOF::sFunctionName = "SwitchOperator";
const char* KZelTRSToMatrixBOF::sFunctionName = "TRSToMatrix";
const char* KZelAddBOF::sFunctionName = "AddOp";
const char* KZelSubstractBOF::sFunctionName = "SubstractOp";
const char* KZelMultiplyBOF::sFunctionName = "MultiplyOp";
const char* KZelMultiplyDistBOF::sFunctionName = "MultiplyDistOp";
const char* KZelOneOverXBOF::sFunctionName = "OneOverXOp";
const char* KZelPowerBOF::sFunctionName = "PowerOp";
const char* KZelDegreeToRadian::sFunctionName = "DegreeToRadian";
const char* KZelVectorDegreeToVectorRadian::sFunctionName = "VectorDegreeToVectorRadian";
const char* KZelSphericalToCartesianBOF::sFunctionName = "SphericalToCartesian";
const char* KZelIsYup::sFunctionName = "IsSceneYUp";
const char* KZelSymbolIDBOF::sFunctionName = "SymbolIDOp";
const char* KZelSpotDistributionChooserBOF::sFunctionName = "SpotDistributionChooser";
// This name and the next serve twice: they identify the function and are also the name of the
// input that NodeTranslation looks up.
const char* KZelNodePositionBOF::sFunctionName = "NodePosition";
const char* KZelNodeDirectionBOF::sFunctionName = "NodeDirection";

namespace {

typedef zelVectorTemplate3<double> Double3;

// π/180 and 180/π, each in the precision its function computes in.
const float kDegreeToRadianF = 0.017453292f;
const float kRadianToDegreeF = 57.29578f;
const double kDegreeToRadianD = 0.017453292519943295;
const double kRadianToDegreeD = 57.29577951308232;

/// The category of the UV map symbols.
const char* const kUVMapName = "UVMapName";

// Tested first by the functions, so that a null argument ends in false before an input is
// evaluated or a result is written.
bool HasArguments(const KZelBindingOperator* op, const KZelObject* object, const EZelType* type, void* const* value)
{
    return op && object && type && value;
}

/// A new block of the type holding the value, handed to the caller.
template <typename T>
bool Give(EZelType type, const T& value, EZelType* resultType, void** result)
{
    // T must be the storage type that belongs to the given type, since the value is assigned into
    // the raw block without conversion. The two outputs are written only after the allocation
    // succeeded, and the caller then has to destroy the block with the same type.
    void* block = zelCreate(type);
    if (!block)
        return false;
    *static_cast<T*>(block) = value;
    *resultType = type;
    *result = block;
    return true;
}

/// One untyped value, owned until handed on or destroyed.
struct Evaluated
{
    EZelType mType = eZelTypeNone;
    void* mBlock = nullptr;

    Evaluated() = default;
    // A copy would hold the same block and destroy it a second time.
    Evaluated(const Evaluated&) = delete;
    Evaluated& operator=(const Evaluated&) = delete;
    // Also runs with a null block, after HandOver or when nothing was read, so zelDestroy has to
    // accept null.
    ~Evaluated() { zelDestroy(mType, mBlock); }

    bool Read(const KZelBindingOperator* op, const KZelObject* object, const char* input)
    {
        // Call it once per object: a second read could overwrite the pointer to a block that is
        // still owned.
        return op->EvaluateEntry(object, input, &mType, &mBlock);
    }
    void HandOver(EZelType* resultType, void** result)
    {
        *resultType = mType;
        *result = mBlock;
        // The caller owns the block now; clearing the pointer keeps the destructor from freeing
        // it.
        mBlock = nullptr;
    }
};

/// The untyped value of the input, written only when it evaluated.
bool Forward(const KZelBindingOperator* op, const KZelObject* object, const char* input, EZelType* resultType,
             void** result)
{
    // Because a failure leaves the outputs alone, a caller can try one input after another, as the
    // switch does with its default.
    Evaluated value;
    if (!value.Read(op, object, input))
        return false;
    value.HandOver(resultType, result);
    return true;
}

/// Two float inputs "X" and "Y" into a float result.
template <typename Operation>
bool FloatPair(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType, void** result,
               Operation operation)
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    float x = 0.0f;
    float y = 0.0f;
    if (!op->EvaluateEntry(object, "X", &x) || !op->EvaluateEntry(object, "Y", &y))
        return false;
    // Give takes its T from what the operation returns, so the operation must return float: a
    // double would be written into a block made for a float.
    return Give(eZelTypeFloat, operation(x, y), resultType, result);
}

/// One input "X" of type T into a result of the same type.
template <typename T, typename Operation>
bool Unary(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType, void** result,
           EZelType type, Operation operation)
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    // T is named by the caller and must fit the type passed beside it, because both the input
    // buffer and the result block are treated as a T.
    T x = ZelDefaultValue<T>();
    if (!op->EvaluateEntry(object, "X", &x))
        return false;
    return Give(type, operation(x), resultType, result);
}

bool HasReverseArguments(const KZelBindingOperator* op, const KZelObject* target, const void* in, void* const* out,
                         const EZelType* outType)
{
    return op && target && in && out && outType;
}

/// Writes the value into the property bound to the input; false when there is none.
template <typename T>
bool WriteInput(const KZelBindingOperator* op, const KZelObject* target, const char* input, EZelType type,
                const T& value)
{
    // True means that a property was found; whether Set accepted the value is not reported. The
    // address of the value is passed on, so T has to be the storage type of the given type.
    KZelProperty property;
    if (!op->GetEntryProperty(target, input, property))
        return false;
    property.Set(&value, type, true);
    return true;
}

/// The inverse of a function of one input "X" of type T: out = inverse(in), also written to
/// X's property with setObj; the answer then says whether X's property was found.
template <typename T, typename Inverse>
bool ReverseUnary(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                  EZelType* outType, bool setObj, EZelType type, Inverse inverse)
{
    if (!HasReverseArguments(op, target, in, out, outType))
        return false;
    T value;
    // The untyped input must point to at least sizeof(T) bytes of a T. Copying them out puts no
    // demand on its alignment.
    std::memcpy(&value, in, sizeof value);
    const T inverted = inverse(value);
    // The block is made before the property is touched, so a failed allocation changes nothing in
    // the scene. If the write then finds no property, the answer is false although out already
    // holds a block that the caller owns.
    if (!Give(type, inverted, outType, out))
        return false;
    return !setObj || WriteInput(op, target, "X", type, inverted);
}

/// X's length and unit: 0 centimetres for a value that is not a distance. False when X did
/// not evaluate.
bool ReadLength(const KZelBindingOperator* op, const KZelObject* object, zelDistance& length)
{
    // Read without a fixed type, so that the type can be checked before the block is treated as a
    // distance. The block is freed on return; the length is a copy.
    Evaluated x;
    if (!x.Read(op, object, "X"))
        return false;
    length = x.mType == eZelTypeDistance ? *static_cast<const zelDistance*>(x.mBlock)
                                         : zelDistance(0.0f, KZelSystemUnit(1.0, 1.0));
    return true;
}

/// The symbol id of a UV map name.
int UVMapId(const char* name) { return static_cast<int>(KZelSymbol(name, kUVMapName).GetID()); }

/// The global translation of the node whose property the input named like the function is
/// bound to.
bool NodeTranslation(const KZelBindingOperator* op, const KZelObject* object, const char* input,
                     EZelType* resultType, void** result)
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    const KZelBindingTableEntry* entry = op->GetEntryForDestination(input);
    // Only an input bound directly to a property qualifies; other kinds of entries end in false.
    if (!entry || std::strcmp(entry->GetEntryType(true), KZelPropertyEntryView::sEntryType) != 0)
        return false;
    KZelProperty property;
    if (!op->GetEntryProperty(object, input, property))
        return false;
    // This is the first node connected to the property as a source, not the object that owns the
    // property.
    KZelNode* node = KZelCheckedCast<KZelNode>(property.GetSrcObject(KZelNode::ClassId, 0));
    if (!node)
        return false;
    // Evaluated at time 0, so an animated node answers with its place at that moment. The fourth
    // component is passed on as the transform holds it.
    const KZelVector4 t = node->EvaluateGlobalTransform(KTime(0), KZelNode::eSourcePivot, true, false).GetT();
    return Give(eZelTypeDouble4, zelVectorTemplate4<double>(t[0], t[1], t[2], t[3]), resultType, result);
}

} // namespace

// "AssignOp"

bool KZelAssignBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                             void** result) const
{
    // The result keeps whatever type X evaluates to; nothing is converted.
    return HasArguments(op, object, resultType, result) && op->EvaluateEntry(object, "X", resultType, result);
}

// "ConditionalOperator"

bool KZelConditionalBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                  void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    bool predicate = false;
    const bool decided = op->EvaluateEntry(object, "predicate", &predicate);
    // The branch is evaluated even without a predicate, but only a decided one is answered.
    Evaluated branch;
    // Only one branch is evaluated, so the other may be unbound or fail without effect. When the
    // predicate fails, ifFalse is read and its block is freed by Evaluated, leaving the outputs
    // untouched.
    if (!branch.Read(op, object, decided && predicate ? "ifTrue" : "ifFalse") || !decided)
        return false;
    branch.HandOver(resultType, result);
    return true;
}

bool KZelConditionalBOF::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                         void** out, EZelType* outType, bool setObj, int) const
{
    if (!HasReverseArguments(op, target, in, out, outType))
        return false;
    int value;
    std::memcpy(&value, in, sizeof value);
    if (!Give(eZelTypeInt, value, outType, out))
        return false;
    // The outcome of the write is not checked: the answer stays true when the predicate is not
    // bound to a property.
    if (setObj)
        WriteInput(op, target, "predicate", eZelTypeInt, value);
    return true;
}

// "SwitchOperator"

namespace {

// The names are built from the number, so 3 asks for case_3 and a negative selection asks for a
// name that the default usually has to answer.
KString CaseName(int value)
{
    KString name("case_");
    name += value;
    return name;
}

/// The first case from 1 on whose value is exactly the wanted one; 0 when none is.
template <typename T>
int FindCase(const KZelBindingOperator* op, const KZelObject* target, EZelType type, const T& wanted)
{
    // The count covers the operator's entries of any name, so it serves as an upper bound and not
    // as the number of cases. With switch, case_0 to case_2 and default it is 5, and 1 to 4 are
    // tried; names that do not evaluate are passed over, so a gap in the numbering does not end
    // the search.
    const size_t count = op->GetEntryCount();
    for (size_t i = 1; i < count && i <= static_cast<size_t>(INT32_MAX); ++i) {
        Evaluated value;
        if (value.Read(op, target, CaseName(static_cast<int>(i))) && value.mType == type &&
            zelIsEqual(value.mBlock, &wanted, type))
            return static_cast<int>(i);
    }
    return 0;
}

} // namespace

bool KZelSwitchBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                             void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    int selected = 0;
    if (!op->EvaluateEntry(object, "switch", &selected))
        return false;
    // The default is used both when the selected case does not exist and when it exists but cannot
    // be evaluated.
    return Forward(op, object, CaseName(selected), resultType, result) ||
           Forward(op, object, "default", resultType, result);
}

bool KZelSwitchBOF::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                    void** out, EZelType* outType, bool setObj, int) const
{
    if (!HasReverseArguments(op, target, in, out, outType))
        return false;
    KZelProperty first;
    // The property behind case_0 decides how the incoming value is read, so case_0 must be bound
    // to a property even if another case matches.
    if (!op->GetEntryProperty(target, "case_0", first))
        return false;
    int found = 0;
    const KZelDataType type = first.GetPropertyDataType();
    if (type == DTDouble3) {
        Double3 wanted;
        std::memcpy(static_cast<void*>(&wanted), in, sizeof wanted);
        found = FindCase(op, target, eZelTypeDouble3, wanted);
    } else if (type == DTFloat) {
        float wanted;
        std::memcpy(&wanted, in, sizeof wanted);
        found = FindCase(op, target, eZelTypeFloat, wanted);
    }
    // Case 0 is never compared: 0 stands for it and for no match alike. Types other than the two
    // above also answer 0, and the call still succeeds.
    if (!Give(eZelTypeInt, found, outType, out))
        return false;
    if (setObj)
        WriteInput(op, target, "switch", eZelTypeInt, found);
    return true;
}

// "TRSToMatrix"

bool KZelTRSToMatrixBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                  void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    Double3 t, r, s;
    if (!op->EvaluateEntry(object, "T", &t) || !op->EvaluateEntry(object, "R", &r) ||
        !op->EvaluateEntry(object, "S", &s))
        return false;
    const KZelXMatrix matrix{KZelVector4(t), KZelVector4(r), KZelVector4(s)};
    // The cast makes Give work with the plain 4x4 matrix that the result type stores, instead of
    // the transform class.
    return Give(eZelTypeDouble44, static_cast<const zelDouble44&>(matrix), resultType, result);
}

// "AddOp", "SubstractOp", "MultiplyOp", "PowerOp"

bool KZelAddBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                          void** result) const
{
    return FloatPair(op, object, resultType, result, [](float x, float y) { return x + y; });
}

bool KZelSubstractBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                void** result) const
{
    return FloatPair(op, object, resultType, result, [](float x, float y) { return x - y; });
}

bool KZelMultiplyBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                               void** result) const
{
    return FloatPair(op, object, resultType, result, [](float x, float y) { return x * y; });
}

bool KZelPowerBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                            void** result) const
{
    // Computed through the logarithm: x = 2 and y = 3 give exp(0.693 * 3) = 8. A negative x has no
    // real logarithm and gives NaN, even for a whole y.
    return FloatPair(op, object, resultType, result, [](float x, float y) { return std::exp(std::log(x) * y); });
}

// "MultiplyDistOp"

bool KZelMultiplyDistBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                   void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    zelDistance length;
    // Kept in a variable so that Y is evaluated even when X failed; only then is the failure
    // answered.
    const bool hasLength = ReadLength(op, object, length);
    float factor = 0.0f;
    if (!op->EvaluateEntry(object, "Y", &factor) || !hasLength)
        return false;
    // The length is brought to metres before it is multiplied, so the result does not depend on
    // the unit of X: 250 centimetres with a Y of 2 give 2.5 * 2 = 5. An X that is not a distance
    // counts as 0 and makes the result 0.
    const double toMetres = length.unit().GetConversionFactorTo(KZelSystemUnit::m);
    const float metres = static_cast<float>(toMetres * static_cast<double>(length.value()));
    return Give(eZelTypeFloat, metres * factor, resultType, result);
}

// The index decides what the input is: for 0 a distance, which is answered unchanged, for 1 a
// float in metres, which is converted to the unit X has now. Any other index succeeds without
// writing out, so a caller must not expect a block then.
bool KZelMultiplyDistBOF::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                          void** out, EZelType* outType, bool setObj, int index) const
{
    if (!HasReverseArguments(op, target, in, out, outType))
        return false;
    zelDistance length;
    if (index == 0) {
        length = *static_cast<const zelDistance*>(in);
        if (!Give(eZelTypeDistance, length, outType, out))
            return false;
    } else if (index == 1) {
        if (!ReadLength(op, target, length))
            return false;
        // A scale factor of 100 is the metre, counted in centimetres. With X in centimetres the
        // factor is 100, so an input of 5 becomes 500.
        const float fromMetres = static_cast<float>(KZelSystemUnit(100.0, 1.0).GetConversionFactorTo(length.unit()));
        float metres;
        std::memcpy(&metres, in, sizeof metres);
        const float value = fromMetres * metres;
        if (!Give(eZelTypeFloat, value, outType, out))
            return false;
        length = zelDistance(value, length.unit());
    } else {
        return true;
    }
    if (!setObj)
        return true;
    // Y is set to 1 so that evaluating forward gives the input back: 500 centimetres times 1 are 5
    // metres. Both writes are attempted before the answer is formed, so a missing X property does
    // not keep Y from being written.
    const bool lengthWritten = WriteInput(op, target, "X", eZelTypeDistance, length);
    const bool factorWritten = WriteInput(op, target, "Y", eZelTypeFloat, 1.0f);
    return lengthWritten && factorWritten;
}

// "OneOverXOp", "DegreeToRadian", "VectorDegreeToVectorRadian", "SpotDistributionChooser"

bool KZelOneOverXBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                               void** result) const
{
    // An x of 0 is not caught; by floating-point rules it gives an infinity with the sign of the
    // zero.
    return Unary<float>(op, object, resultType, result, eZelTypeFloat, [](float x) { return 1.0f / x; });
}

bool KZelOneOverXBOF::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                      void** out, EZelType* outType, bool setObj, int) const
{
    // The reciprocal is its own inverse: 4 gives 0.25, and 0.25 gives 4 again.
    return ReverseUnary<float>(op, target, in, out, outType, setObj, eZelTypeFloat, [](float v) { return 1.0f / v; });
}

bool KZelDegreeToRadian::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                  void** result) const
{
    return Unary<float>(op, object, resultType, result, eZelTypeFloat,
                        [](float x) { return x * kDegreeToRadianF; });
}

bool KZelDegreeToRadian::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                         void** out, EZelType* outType, bool setObj, int) const
{
    // Uses the rounded reciprocal of the forward constant, so a round trip can differ in the last
    // digits.
    return ReverseUnary<float>(op, target, in, out, outType, setObj, eZelTypeFloat,
                               [](float v) { return v * kRadianToDegreeF; });
}

namespace {

Double3 Scaled(const Double3& v, double factor) { return Double3(v[0] * factor, v[1] * factor, v[2] * factor); }

} // namespace

bool KZelVectorDegreeToVectorRadian::Evaluate(const KZelBindingOperator* op, const KZelObject* object,
                                              EZelType* resultType, void** result) const
{
    // Works on the three components separately and in double, unlike the scalar version, which
    // computes in float.
    return Unary<Double3>(op, object, resultType, result, eZelTypeDouble3,
                          [](const Double3& x) { return Scaled(x, kDegreeToRadianD); });
}

bool KZelVectorDegreeToVectorRadian::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target,
                                                     const void* in, void** out, EZelType* outType, bool setObj,
                                                     int) const
{
    return ReverseUnary<Double3>(op, target, in, out, outType, setObj, eZelTypeDouble3,
                                 [](const Double3& v) { return Scaled(v, kRadianToDegreeD); });
}

bool KZelSpotDistributionChooserBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object,
                                              EZelType* resultType, void** result) const
{
    // An input of 1 becomes 4 and other numbers pass unchanged, so 1 never comes out and both 1
    // and 4 come out as 4.
    return Unary<int>(op, object, resultType, result, eZelTypeInt, [](int x) { return x == 1 ? 4 : x; });
}

// "SphericalToCartesian"

bool KZelSphericalToCartesianBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object,
                                           EZelType* resultType, void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    float rho = 0.0f, theta = 0.0f, phi = 0.0f;
    bool yUp = false;
    if (!op->EvaluateEntry(object, "rho", &rho) || !op->EvaluateEntry(object, "theta", &theta) ||
        !op->EvaluateEntry(object, "phi", &phi) || !op->EvaluateEntry(object, "YUp", &yUp))
        return false;
    // The angles are in radians, as the standard functions expect. Phi is measured from the up
    // axis and theta turns around it, so phi 0 puts the point straight up at height rho.
    const float sinPhiRho = std::sin(phi) * rho;
    const float x = sinPhiRho * std::cos(theta);
    const float side = sinPhiRho * std::sin(theta);
    const float up = std::cos(phi) * rho;
    // With Y up, the side component goes to negative Z, which makes the change a rotation about X
    // and not a mirroring. For rho 2 with both angles at 90 degrees the point is about (0, 0, -2)
    // with Y up and (0, 2, 0) otherwise.
    const Double3 point = yUp ? Double3(x, up, -side) : Double3(x, side, up);
    return Give(eZelTypeDouble3, point, resultType, result);
}

bool KZelSphericalToCartesianBOF::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target,
                                                  const void* in, void** out, EZelType* outType, bool, int) const
{
    if (!HasReverseArguments(op, target, in, out, outType))
        return false;
    Double3 point;
    std::memcpy(static_cast<void*>(&point), in, sizeof point);
    const float x = static_cast<float>(point[0]);
    const float y = static_cast<float>(point[1]);
    const float z = static_cast<float>(point[2]);
    const float planar = std::pow(y, 2.0f) + std::pow(x, 2.0f);
    const float radius = std::sqrt(std::pow(z, 2.0f) + planar);
    const Double3 spherical(radius, std::atan2(point[0], point[1]),
                            std::atan2(point[2], static_cast<double>(std::sqrt(planar))));
    return Give(eZelTypeDouble3, spherical, outType, out);
}

// "IsSceneYUp"

bool KZelIsYup::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                         void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    // The scene is found through the object's own connections, so an object that is not connected
    // to a scene has no answer.
    KZelScene* scene = KZelCheckedCast<KZelScene>(object->GetDstObject(KZelScene::ClassId, 0));
    if (!scene)
        return false;
    int sign = 0;
    // Tests only against Z, so X up also counts as true. The sign is required by the call but does
    // not affect the result.
    const bool yUp = scene->GetGlobalSettings().GetAxisSystem().GetUpVector(sign) != KZelAxisSystem::eUpZ;
    return Give(eZelTypeBool, yUp, resultType, result);
}

// "SymbolIDOp"

bool KZelSymbolIDBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                               void** result) const
{
    if (!HasArguments(op, object, resultType, result))
        return false;
    KString name;
    if (!op->EvaluateEntry(object, "StringEntry", &name))
        return false;
    // The id is looked up in the UV map category, the same one that the reverse direction uses.
    return Give(eZelTypeInt, UVMapId(name), resultType, result);
}

bool KZelSymbolIDBOF::ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                      void** out, EZelType* outType, bool setObj, int) const
{
    if (!HasReverseArguments(op, target, in, out, outType))
        return false;
    int channel;
    std::memcpy(&channel, in, sizeof channel);
    KString name("UVChannel_");
    name += channel;
    const int id = UVMapId(name);
    if (!Give(eZelTypeInt, id, outType, out))
        return false;
    if (!setObj)
        return true;
    KString written("UVChannel_");
    written += id;
    return WriteInput(op, target, "StringEntry", eZelTypeString, written);
}

// "NodePosition", "NodeDirection"

bool KZelNodePositionBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                   void** result) const
{
    // The input must be bound to a property that has a node connected to it; the result is that
    // node's global translation as four doubles.
    return NodeTranslation(op, object, sFunctionName, resultType, result);
}

bool KZelNodeDirectionBOF::Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                                    void** result) const
{
    return NodeTranslation(op, object, sFunctionName, resultType, result);
}

// The registry's built-in entries.

namespace {

typedef KZelBindingFunctionTypes::FunctionCreatorBase CreatorBase;
template <typename T>
using Creator = KZelBindingFunctionTypes::FunctionCreator<T>;

/// The creators of the built-in functions, in registration order.
struct BuiltIns
{
    Creator<KZelAssignBOF> assign;
    Creator<KZelConditionalBOF> conditional;
    Creator<KZelSwitchBOF> choice;
    Creator<KZelTRSToMatrixBOF> trsToMatrix;
    Creator<KZelAddBOF> add;
    Creator<KZelSubstractBOF> substract;
    Creator<KZelMultiplyBOF> multiply;
    Creator<KZelMultiplyDistBOF> multiplyDist;
    Creator<KZelOneOverXBOF> oneOverX;
    Creator<KZelPowerBOF> power;
    Creator<KZelDegreeToRadian> degreeToRadian;
    Creator<KZelVectorDegreeToVectorRadian> vectorDegreeToRadian;
    Creator<KZelSphericalToCartesianBOF> sphericalToCartesian;
    Creator<KZelIsYup> isYUp;
    Creator<KZelSymbolIDBOF> symbolId;
    Creator<KZelSpotDistributionChooserBOF> spotDistribution;
    Creator<KZelNodePositionBOF> nodePosition;
    Creator<KZelNodeDirectionBOF> nodeDirection;
    // Points to the members of this very object, so a copy would still refer to the original; the
    // object has to be built in place. The size is fixed: when a creator is added, raise it with
    // the list, because a missing initializer leaves a null pointer that registration would
    // dereference.
    const CreatorBase* const list[18] = {
        &assign,         &conditional,          &choice,       &trsToMatrix,          &add,
        &substract,      &multiply,             &multiplyDist, &oneOverX,             &power,
        &degreeToRadian, &vectorDegreeToRadian, &sphericalToCartesian, &isYUp,        &symbolId,
        &spotDistribution, &nodePosition,       &nodeDirection};
};

/// Made on first use and never destroyed: the registry keeps their names, and the last
/// manager may unregister them from a static destructor at exit.
const CreatorBase* const* BuiltInCreators(size_t& count)
{
    static KNeverDestroyed<BuiltIns> builtIns;
    // Taken from the array itself, so it follows when the list grows.
    count = sizeof builtIns->list / sizeof builtIns->list[0];
    return builtIns->list;
}

} // namespace

void KZelBindingOperator::RegisterFunctions()
{
    // The order of the list is the order of registration. The registry receives references to the
    // lasting creators, so they must outlive their registration.
    size_t count = 0;
    const CreatorBase* const* creators = BuiltInCreators(count);
    for (size_t i = 0; i < count; ++i)
        FunctionRegistry::RegisterFunctionCreator(*creators[i]);
}

void KZelBindingOperator::UnregisterFunctions()
{
    // Passes the same creator objects that were registered, in the same order. Called without an
    // earlier registration, it would first create them.
    size_t count = 0;
    const CreatorBase* const* creators = BuiltInCreators(count);
    for (size_t i = 0; i < count; ++i)
        FunctionRegistry::UnregisterFunctionCreator(*creators[i]);
}

} // namespace zelsdk_2012_0
