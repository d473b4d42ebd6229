#ifndef ZEL_ASSETS_KZELDEPENDENCY_H
#define ZEL_ASSETS_KZELDEPENDENCY_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "object/kzelproperty.h"

#include <cstddef>

namespace zelsdk_2012_0 {

class KZelUIInstance;
class KZelUINode;

/// A test that a dependency makes before it acts. Conditions live in storage from the
/// allocation hooks and are disposed of through Destroy.
class KZelCondition
{
public:
    KZelCondition() = default;
    KZelCondition(const KZelCondition&) = default;
    KZelCondition& operator=(const KZelCondition&) = default;
    virtual ~KZelCondition();

    virtual bool Test() = 0;
    /// Runs the destructor and returns the storage.
    virtual void Destroy() = 0;

protected:
    static void* AllocateFromZel(size_t size);
    static void DeallocateFromZel(void* block);
};

/// Holds while a property's value, read as T, is one of the accepted values (or, negated,
/// is none of them). An invalid property never holds, negated or not. Made for bool, int
/// and float.
template <typename T>
class KZelPropertyValueCondition : public KZelCondition
{
public:
    /// Null when there is no storage.
    static KZelCondition* Create(const KZelProperty& property, T value, bool negate);

    KZelPropertyValueCondition(const KZelPropertyValueCondition& other) = default;
    KZelPropertyValueCondition& operator=(const KZelPropertyValueCondition& other) = default;
    ~KZelPropertyValueCondition() override;

    /// Accepts one more value, after those accepted so far.
    void AddAlternativeValue(T value) { mValues.Add(value); }

    bool Test() override;
    void Destroy() override;

protected:
    KZelPropertyValueCondition(const KZelProperty& property, T value, bool negate);

private:
    KZelProperty mProperty;
    KArrayTemplate<T> mValues;
    bool mNegate;
};

extern template class KZelPropertyValueCondition<bool>;
extern template class KZelPropertyValueCondition<int>;
extern template class KZelPropertyValueCondition<float>;

/// Acts on a node (not owned) by the outcome of a condition (owned). Dependencies are owned
/// by the node whose value they test.
class KZelDependency
{
public:
    virtual ~KZelDependency();
    KZelDependency(const KZelDependency&) = delete;
    KZelDependency& operator=(const KZelDependency&) = delete;

    virtual void Apply() = 0;
    /// Runs the destructor and returns the storage.
    virtual void Destroy() = 0;

    KZelUINode& GetNode() const { return mNode; }
    KZelCondition* GetCondition() const { return mCondition; }

protected:
    KZelDependency(KZelUINode& node, KZelCondition* condition) : mCondition(condition), mNode(node) {}
    /// Whether the condition (none never holds) gives the expected outcome.
    bool Holds(bool expected) const;

private:
    KZelCondition* mCondition;
    KZelUINode& mNode;
};

/// Shows the node and its whole subtree while the condition gives the expected outcome and
/// hides them otherwise; then updates the node's own dependencies.
class KZelVisibilityDependency : public KZelDependency
{
public:
    /// Takes the condition; null when there is no storage (the condition is then disposed of).
    static KZelDependency* Create(KZelUINode& node, KZelCondition* condition, bool expected);
    void Apply() override;
    void Destroy() override;

protected:
    KZelVisibilityDependency(KZelUINode& node, KZelCondition* condition, bool expected)
        : KZelDependency(node, condition), mExpected(expected)
    {
    }

private:
    bool mExpected;
};

/// The same with enabling and disabling.
class KZelActivationDependency : public KZelDependency
{
public:
    static KZelDependency* Create(KZelUINode& node, KZelCondition* condition, bool expected);
    void Apply() override;
    void Destroy() override;

protected:
    KZelActivationDependency(KZelUINode& node, KZelCondition* condition, bool expected)
        : KZelDependency(node, condition), mExpected(expected)
    {
    }

private:
    bool mExpected;
};

/// Turns the "Dependency" and "ChoiceDetail" rules of a built tree into dependencies
/// registered on the nodes they test.
class KZelDependencyBindFunctor
{
public:
    explicit KZelDependencyBindFunctor(const KZelUIInstance& instance) : mInstance(instance) {}
    void operator()(KZelUINode& node);

private:
    /// By the tested node's kind and the rule's "requires" and "not"; null when the kind
    /// supports no condition or nothing matches.
    KZelCondition* CreateDependencyCondition(const KZelUINode& tested, const KZelUINode& rule);
    /// Holds while a choose list's value is the position of its first child named choiceName.
    KZelCondition* CreateDependencyCondition(const KZelUINode& tested, const KZelUINode& rule, KString choiceName);

    const KZelUIInstance& mInstance;
};

} // namespace zelsdk_2012_0

#endif
