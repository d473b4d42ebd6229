/*
 * Decides which connections a filtered lookup sees. A connection point asks the filter inside a
 * query; the filter turns the point into its owning property and puts that to the query. Operator
 * queries pass the question on to the operands they hold references to, while leaf queries test
 * the property's object, its place as a root, or the connection type. Class queries also sit on
 * one locked list, so that forgetting a class can blank it in each of them. Equality runs
 * alongside, by kind and then by parameters, and tells connection points when two filters mean the
 * same view.
 */
#include "object/kzelquery.h"

#include "core/kzelmemoryallocator.h"
#include "object/kzelobject.h"
#include "object/kzelproperty.h"

#include <mutex>
#include <new>
#include <typeinfo>

namespace zelsdk_2012_0 {

namespace {

/// A page's root that has an owning object.
KZelObject* ObjectAtRoot(const KZelProperty& property)
{
    return property.IsRoot() ? property.GetZelObject() : nullptr;
}

bool SameKind(const KZelQuery* query, const KZelQuery* other)
{
    // The static_casts in the IsEqual overrides rest on this test, so a new kind of query needs an
    // id of its own.
    return other && other->GetUniqueId() == query->GetUniqueId();
}

bool Equal(KZelQuery* left, KZelQuery* right)
{
    // Two null operands do not count as equal.
    return left && right && left->IsEqual(right);
}

} // namespace

// ---------------------------------------------------------------------------------------
// The filter that connection points see

KZelConnectionPointFilter* KZelQuery::KZelInternalFilter::Ref()
{
    // The filter is a member of its query and has no count of its own; holding the filter keeps
    // the whole query alive.
    mQuery->Ref();
    return this;
}

// This may destroy the query and this filter with it, so nothing may use the filter after the last
// release.
void KZelQuery::KZelInternalFilter::Unref() { mQuery->Unref(); }

int KZelQuery::KZelInternalFilter::GetUniqueId() const { return mQuery->GetUniqueId(); }

namespace {

/// The property whose connection record holds point; invalid for any other point.
KZelProperty OwningProperty(KZelConnectionPoint* point)
{
    const KZelPropertyConnect* record = KZelPropertyConnect::FromPoint(point);
    if (!record)
        return KZelProperty();
    return KZelProperty(KZelPropertyHandle(record->GetPage(), record->GetPropertyId()));
}

} // namespace

bool KZelQuery::KZelInternalFilter::IsValid(KZelConnectionPoint* point) const
{
    const KZelProperty property = OwningProperty(point);
    // The validity test comes first, so a query is not asked about a point that has no property.
    return property.IsValid() && mQuery->IsValid(property);
}

bool KZelQuery::KZelInternalFilter::IsValidConnection(KZelConnectionPoint* point, kZelConnectionType type) const
{
    const KZelProperty property = OwningProperty(point);
    return property.IsValid() && mQuery->IsValid(property, type);
}

// Even the same filter is put to its query instead of being answered with true, because the base
// KZelQuery::IsEqual returns false for itself as well.
bool KZelQuery::KZelInternalFilter::IsEqual(KZelConnectionPointFilter* filter) const
{
    // Views are looked up on every filtered call, mostly with the very filter a view keeps
    // (queries are shared): that one, and the exact type, spare the casts.
    if (filter == this)
        return mQuery->IsEqual(mQuery);
    // Another kind of filter may use the same number; only a query's filter is compared.
    const KZelInternalFilter* other = filter && typeid(*filter) == typeid(KZelInternalFilter)
                                          ? static_cast<const KZelInternalFilter*>(filter)
                                          : dynamic_cast<const KZelInternalFilter*>(filter);
    return other && other->GetUniqueId() == GetUniqueId() && other->mQuery->IsEqual(mQuery);
}

// ---------------------------------------------------------------------------------------
// The base

KZelQuery::~KZelQuery() = default;

void KZelQuery::Unref()
{
    // fetch_sub returns the count before the release: 2 means another reference remains, 1 means
    // this was the last. The acquire-release order makes what other threads did before their
    // releases visible to the destruction below.
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) > 1)
        return;
    // The memory came from ZelSdkMalloc, so delete cannot be used. The destructor is virtual, so
    // an operator also releases its operands here.
    this->~KZelQuery();
    // Allocate got this block for the whole derived object, so KZelQuery must stay at its very
    // start for this to be the pointer to free.
    ZelSdkFree(this);
}

// The query constructors are protected; each derived class names KZelQuery a friend so that the
// placement new here can reach them.
template <typename T, typename... Args>
T* KZelQuery::Allocate(Args... args)
{
    void* memory = ZelSdkMalloc(sizeof(T));
    return memory ? new (memory) T(args...) : nullptr;
}

bool KZelQuery::IsValid(const KZelProperty&, kZelConnectionType) const { return true; }
bool KZelQuery::IsValid(const KZelProperty&) const { return true; }
bool KZelQuery::IsEqual(KZelQuery*) const { return false; }

// ---------------------------------------------------------------------------------------
// Operators

KZelQueryOperator::KZelQueryOperator(KZelQuery* first, eZelQueryOperator op, KZelQuery* second)
    : mFirst(first), mSecond(second), mOperator(op)
{
    // The caller keeps its own reference and still has to release it. The same query may be both
    // operands, as it is then counted twice and released twice.
    mFirst->Ref();
    mSecond->Ref();
}

KZelQueryOperator::~KZelQueryOperator()
{
    mFirst->Unref();
    mSecond->Unref();
}

KZelQueryOperator* KZelQueryOperator::Create(KZelQuery* first, eZelQueryOperator op, KZelQuery* second)
{
    // The operands are checked before allocating because the constructor calls Ref on both at
    // once.
    return first && second ? Allocate<KZelQueryOperator>(first, op, second) : nullptr;
}

bool KZelQueryOperator::IsValid(const KZelProperty& property, kZelConnectionType type) const
{
    if (mOperator == eZelQueryAnd)
        return mFirst->IsValid(property, type) && mSecond->IsValid(property, type);
    // Any operator value other than eZelQueryAnd is treated as or.
    return mFirst->IsValid(property, type) || mSecond->IsValid(property, type);
}

bool KZelQueryOperator::IsValid(const KZelProperty& property) const
{
    if (mOperator == eZelQueryAnd)
        return mFirst->IsValid(property) && mSecond->IsValid(property);
    // Without a type, a connection type operand accepts everything: joined by or with a class
    // query it lets each property through, and joined by and it leaves the decision to the class
    // query.
    return mFirst->IsValid(property) || mSecond->IsValid(property);
}

bool KZelQueryOperator::IsEqual(KZelQuery* other) const
{
    if (!SameKind(this, other))
        return false;
    const KZelQueryOperator* that = static_cast<const KZelQueryOperator*>(other);
    // Operands are compared by position, so a && b does not equal b && a, though both accept the
    // same connections.
    return that->mOperator == mOperator && Equal(mFirst, that->mFirst) && Equal(mSecond, that->mSecond);
}

KZelUnaryQueryOperator::KZelUnaryQueryOperator(KZelQuery* operand, eZelUnaryQueryOperator op)
    : mOperand(operand), mOperator(op)
{
    mOperand->Ref();
}

KZelUnaryQueryOperator::~KZelUnaryQueryOperator() { mOperand->Unref(); }

KZelUnaryQueryOperator* KZelUnaryQueryOperator::Create(KZelQuery* operand, eZelUnaryQueryOperator op)
{
    return operand ? Allocate<KZelUnaryQueryOperator>(operand, op) : nullptr;
}

bool KZelUnaryQueryOperator::IsValid(const KZelProperty& property, kZelConnectionType type) const
{
    return mOperator == eZelQueryNot && !mOperand->IsValid(property, type);
}

bool KZelUnaryQueryOperator::IsValid(const KZelProperty& property) const
{
    // Negating a connection type query refuses every property here, since that query accepts all
    // of them when no type is given.
    return mOperator == eZelQueryNot && !mOperand->IsValid(property);
}

bool KZelUnaryQueryOperator::IsEqual(KZelQuery* other) const
{
    if (!SameKind(this, other))
        return false;
    const KZelUnaryQueryOperator* that = static_cast<const KZelUnaryQueryOperator*>(other);
    return that->mOperator == mOperator && Equal(mOperand, that->mOperand);
}

// ---------------------------------------------------------------------------------------
// Leaves

namespace {

// The live class links, guarded: queries are made on any thread that uses a manager.
std::mutex sClassLinksLock;
// Head of a doubly linked list threaded through the links themselves; the newest link comes first
// and its mPrev is null.
KZelQueryClassLink* sClassLinks = nullptr;

} // namespace

KZelQueryClassLink::KZelQueryClassLink(const kZelClassId& classId) : mClassId(classId), mPrev(nullptr)
{
    std::lock_guard<std::mutex> hold(sClassLinksLock);
    mNext = sClassLinks;
    if (mNext)
        mNext->mPrev = this;
    sClassLinks = this;
}

// Runs as part of destroying a class query. A null mPrev marks the head: with C, B, A on the list,
// removing C makes B the head and clears B's mPrev.
KZelQueryClassLink::~KZelQueryClassLink()
{
    std::lock_guard<std::mutex> hold(sClassLinksLock);
    if (mPrev)
        mPrev->mNext = mNext;
    else
        sClassLinks = mNext;
    if (mNext)
        mNext->mPrev = mPrev;
}

void KZelQueryClassLink::ForgetClass(const kZelClassId& classId)
{
    // The default id is the mark for no class, so links holding it have nothing to lose.
    if (classId == kZelClassId())
        return;
    // Held until the function returns, including the EqualityChanged call. That call must
    // therefore not create or destroy a class query, as both take this non-recursive mutex.
    // Blanked links stay on the list until their own destructors unlink them.
    std::lock_guard<std::mutex> hold(sClassLinksLock);
    for (KZelQueryClassLink* link = sClassLinks; link; link = link->mNext) {
        if (link->mClassId == classId)
            link->mClassId = kZelClassId();
    }
    // Queries of the forgotten class now equal every query of another class forgotten.
    KZelConnectionPointFilter::EqualityChanged();
}

KZelQueryClassId* KZelQueryClassId::Create(const kZelClassId& classId)
{
    return Allocate<KZelQueryClassId>(classId);
}

bool KZelQueryClassId::IsValid(const KZelProperty& property, kZelConnectionType) const { return IsValid(property); }

bool KZelQueryClassId::IsValid(const KZelProperty& property) const
{
    const KZelObject* object = ObjectAtRoot(property);
    // With B derived from A, a query on A accepts an object of class B here, while KZelQueryIsA
    // refuses it.
    return object && object->IsRuntime(GetClassId());
}

bool KZelQueryClassId::IsEqual(KZelQuery* other) const
{
    return SameKind(this, other) && static_cast<const KZelQueryClassId*>(other)->GetClassId() == GetClassId();
}

KZelQueryIsA* KZelQueryIsA::Create(const kZelClassId& classId) { return Allocate<KZelQueryIsA>(classId); }

bool KZelQueryIsA::IsValid(const KZelProperty& property, kZelConnectionType) const { return IsValid(property); }

bool KZelQueryIsA::IsValid(const KZelProperty& property) const
{
    const KZelObject* object = ObjectAtRoot(property);
    return object && object->GetRuntimeClassId() == GetClassId();
}

bool KZelQueryIsA::IsEqual(KZelQuery* other) const
{
    return SameKind(this, other) && static_cast<const KZelQueryIsA*>(other)->GetClassId() == GetClassId();
}

KZelQueryProperty* KZelQueryProperty::Create() { return Allocate<KZelQueryProperty>(); }

bool KZelQueryProperty::IsValid(const KZelProperty& property, kZelConnectionType) const { return IsValid(property); }

bool KZelQueryProperty::IsValid(const KZelProperty& property) const { return !property.IsRoot(); }

// There are no parameters to compare, so the kind settles it.
bool KZelQueryProperty::IsEqual(KZelQuery* other) const { return SameKind(this, other); }

// IsValid needs a shared bit in both groups, so a group left at zero would refuse every
// connection. Filling it makes it no restriction: a type of 0 ends up with both groups whole.
KZelQueryConnectionType::KZelQueryConnectionType(kZelConnectionType type) : mMask(type)
{
    if ((mMask & eZelConnectionFirstGroup) == 0)
        mMask |= eZelConnectionFirstGroup;
    if ((mMask & eZelConnectionSecondGroup) == 0)
        mMask |= eZelConnectionSecondGroup;
}

KZelQueryConnectionType* KZelQueryConnectionType::Create(kZelConnectionType type)
{
    return Allocate<KZelQueryConnectionType>(type);
}

bool KZelQueryConnectionType::IsValid(const KZelProperty&, kZelConnectionType type) const
{
    const int shared = mMask & type;
    // A stored type with no bit in one of the groups is refused even by a full mask.
    return (shared & eZelConnectionFirstGroup) != 0 && (shared & eZelConnectionSecondGroup) != 0;
}

bool KZelQueryConnectionType::IsValid(const KZelProperty&) const { return true; }

bool KZelQueryConnectionType::IsEqual(KZelQuery* other) const
{
    // The masks are compared after filling, so a query made with an empty group equals one made
    // with that whole group spelled out.
    return SameKind(this, other) && static_cast<const KZelQueryConnectionType*>(other)->mMask == mMask;
}

} // namespace zelsdk_2012_0
