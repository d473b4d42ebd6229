#ifndef ZEL_SHADING_KZELBINDINGFUNCTIONS_H
#define ZEL_SHADING_KZELBINDINGFUNCTIONS_H

#include "shading/kzelbindingoperator.h"

namespace zelsdk_2012_0 {

// The built-in binding functions, registered by KZelBindingOperator::RegisterFunctions under
// their sFunctionName. Each reads the operator's inputs by their destination names; an input
// that does not evaluate makes the function answer false and write nothing. The functions
// that declare no ReverseEvaluate have no inverse.

/// "AssignOp": The value of "X", of its own type.
class KZelAssignBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "ConditionalOperator": "ifTrue" when "predicate" is true, else "ifFalse"; the inverse writes the predicate.
class KZelConditionalBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "SwitchOperator": The case "case_<switch>", else "default"; the inverse finds the case of a value.
class KZelSwitchBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "TRSToMatrix": The affine matrix of translation "T", rotation "R" and scaling "S".
class KZelTRSToMatrixBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "AddOp": "X" + "Y" in single precision.
class KZelAddBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "SubstractOp": "X" - "Y" in single precision.
class KZelSubstractBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "MultiplyOp": "X" * "Y" in single precision.
class KZelMultiplyBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "MultiplyDistOp": The length "X" in metres times "Y"; two inverses (index 0 and 1).
class KZelMultiplyDistBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "OneOverXOp": 1 / "X" in single precision, and its inverse.
class KZelOneOverXBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "PowerOp": "X" to the power "Y", as expf(logf(X) * Y).
class KZelPowerBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "DegreeToRadian": "X" from degrees to radians in single precision, and back.
class KZelDegreeToRadian : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "VectorDegreeToVectorRadian": Three angles "X" from degrees to radians, and back.
class KZelVectorDegreeToVectorRadian : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "SphericalToCartesian": "rho", "theta", "phi" to a point, with "YUp" or Z up; and back.
class KZelSphericalToCartesianBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "IsSceneYUp": Whether the object's scene is not Z up.
class KZelIsYup : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "SymbolIDOp": The UV map symbol id of "StringEntry"; the inverse names a UV channel.
class KZelSymbolIDBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
    bool ReverseEvaluate(const KZelBindingOperator* op, const KZelObject* target, const void* in, void** out,
                         EZelType* outType, bool setObj, int index) const override;
};

/// "SpotDistributionChooser": "X", but 4 for 1.
class KZelSpotDistributionChooserBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "NodePosition": The global translation of the node bound to the input "NodePosition".
class KZelNodePositionBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

/// "NodeDirection": The same value as "NodePosition", for the input "NodeDirection".
class KZelNodeDirectionBOF : public KZelBindingOperator::Function
{
public:
    static const char* sFunctionName;
    bool Evaluate(const KZelBindingOperator* op, const KZelObject* object, EZelType* resultType,
                  void** result) const override;
};

} // namespace zelsdk_2012_0

#endif
