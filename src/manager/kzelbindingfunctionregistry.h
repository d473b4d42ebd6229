#ifndef ZEL_MANAGER_KZELBINDINGFUNCTIONREGISTRY_H
#define ZEL_MANAGER_KZELBINDINGFUNCTIONREGISTRY_H

namespace zelsdk_2012_0 {

/// The types of the binding functions' registry. The binding operator derives from this
/// class, so they are reached as KZelBindingOperator::Function, ::FunctionCreatorBase and
/// ::FunctionRegistry.
class KZelBindingFunctionTypes
{
public:
    /// One binding function; defined with the binding operator.
    class Function;
    /// The creator of the function class T; defined with the binding operator.
    template <typename T>
    class FunctionCreator;

    /// Makes the functions of one name.
    class FunctionCreatorBase
    {
    public:
        virtual ~FunctionCreatorBase();
        /// The name the creator registers under; it must stay valid while registered.
        virtual const char* GetFunctionName() const = 0;
        virtual Function* CreateFunction() const = 0;
    };

    /// Process-wide creators by function name, compared byte by byte. The registry owns
    /// neither the creators nor their names.
    class FunctionRegistry
    {
    public:
        /// A name already registered keeps its first creator; a null name is ignored.
        static void RegisterFunctionCreator(const FunctionCreatorBase& creator);
        /// Removes the entry of the creator's name, whichever creator it holds.
        static void UnregisterFunctionCreator(const FunctionCreatorBase& creator);
        /// Null for an unknown or null name.
        static const FunctionCreatorBase* FindCreator(const char* name);
    };
};

} // namespace zelsdk_2012_0

#endif
