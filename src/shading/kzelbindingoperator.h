#ifndef ZEL_SHADING_KZELBINDINGOPERATOR_H
#define ZEL_SHADING_KZELBINDINGOPERATOR_H

#include "core/kzelmemoryallocator.h"
#include "manager/kzelbindingfunctionregistry.h"
#include "manager/kzelobjectclass.h"
#include "object/kzeltypedproperty.h"
#include "object/zeltypes.h"
#include "shading/kzelbindingtablebase.h"

#include <new>

namespace zelsdk_2012_0 {

class KZelBindingOperator;
class KZelImplementation;

/// One binding function: computes a value for an object from an operator's inputs, and, when
/// it has an inverse, goes back from a wanted value to input values.
class KZelBindingFunctionTypes::Function
{
public:
    virtual ~Function();
    /// On success the result is a block of the result type made by zelCreate; the caller
    /// gives it back with zelDestroy.
    virtual bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                          void** result) const = 0;
    /// With setObj the inverted values are also written into the properties bound to the
    /// inputs; index picks one of several inverses. A function without an inverse answers
    /// false, as this base does.
    virtual bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in,
                                 void** out, EZelType* outType, bool setObj, int index) const;
};

/// Makes the functions of class T under T's name, T::sFunctionName.
template <typename T>
class KZelBindingFunctionTypes::FunctionCreator : public KZelBindingFunctionTypes::FunctionCreatorBase
{
public:
    const char* GetFunctionName() const override { return T::sFunctionName; }
    /// A T in a block of ZelSdkMalloc; null when the block cannot be had.
    Function* CreateFunction() const override
    {
        void* block = ZelSdkMalloc(sizeof(T));
        return block ? new (block) T() : nullptr;
    }
};

/// A named computation of a shading implementation: its entries are the inputs (each named by
/// its destination text) of a binding function found by name in the process-wide registry.
class KZelBindingOperator : public KZelObjectClass<KZelBindingOperator, KZelBindingTableBase>,
                            public KZelBindingFunctionTypes
{
public:
    static const char* sFunctionName;        // "FunctionName"
    static const char* sTargetName;          // "TargetName"
    static const char* sDefaultFunctionName; // ""
    static const char* sDefaultTargetName;   // ""

    KZelTypedProperty<KString> FunctionName;
    KZelTypedProperty<KString> TargetName;

    /// The value of the input named destinationName, by its source's kind: a property of the
    /// object, a constant of the implementation, or the value of another operator of the
    /// implementation. On success the caller owns the block made for the result. False, with
    /// nothing written, for a missing input, a kind that has no value, a missing
    /// implementation, operator or property, and a reference property.
    bool EvaluateEntry(const KZelObject* object, const char* destinationName, EZelType* resultType,
                       void** result) const;
    /// The same value converted into a bool, an int, a float, three doubles, a text or a
    /// distance. False when the input did not evaluate or its value does not convert into
    /// T; result then keeps what it held.
    template <typename T>
    bool EvaluateEntry(const KZelObject* object, const char* destinationName, T* result) const;
    /// The property that a property or constant input is bound to; false for the other
    /// kinds, which have none.
    bool GetEntryProperty(const KZelObject* object, const char* destinationName, KZelProperty& property) const;

    /// Puts the eighteen built-in functions in the registry; a second call changes nothing.
    static void RegisterFunctions();
    /// Takes the eighteen names out of the registry again.
    static void UnregisterFunctions();

protected:
    friend class KZelObjectClass<KZelBindingOperator, KZelBindingTableBase>;
    KZelBindingOperator(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBindingOperator, KZelBindingTableBase>(manager, name)
    {
    }
    ~KZelBindingOperator() override;

    /// Runs the function; false for null arguments, a function name that is not registered
    /// (looked up again on each call), and an evaluation that comes back to this operator
    /// or nests too deep.
    bool Evaluate(const KZelObject* object, EZelType* resultType, void** result) const;
    bool ReverseEvaluate(const KZelObject* target, const void* in, void** out, EZelType* outType, bool setObj,
                         int index) const;
    /// zelDestroy of a block an evaluation made; nothing for null.
    void FreeEvaluationResult(EZelType type, void* result) const;
    /// The function of the "FunctionName" creator, made once and kept; none while the name
    /// is not registered.
    void InstantiateFunction() const;

    bool ConstructProperties(bool forceSet) override;
    void Destruct(bool recursive, bool dependents) override;

private:
    /// The first implementation this operator is a source of; null without one.
    const KZelImplementation* GetImplementation() const;
    /// The function, made on first need; null when its name is not registered.
    const Function* GetFunction() const;
    void ReleaseFunction() const;

    mutable Function* mFunction = nullptr;
    /// Set while this operator's function runs: an input that comes back here is a cycle.
    mutable bool mEvaluating = false;
};

extern template bool KZelBindingOperator::EvaluateEntry<bool>(const KZelObject*, const char*, bool*) const;
extern template bool KZelBindingOperator::EvaluateEntry<int>(const KZelObject*, const char*, int*) const;
extern template bool KZelBindingOperator::EvaluateEntry<float>(const KZelObject*, const char*, float*) const;
extern template bool KZelBindingOperator::EvaluateEntry<zelVectorTemplate3<double>>(
    const KZelObject*, const char*, zelVectorTemplate3<double>*) const;
extern template bool KZelBindingOperator::EvaluateEntry<KString>(const KZelObject*, const char*, KString*) const;
extern template bool KZelBindingOperator::EvaluateEntry<zelDistance>(const KZelObject*, const char*,
                                                                     zelDistance*) const;

} // namespace zelsdk_2012_0

#endif
