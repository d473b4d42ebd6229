/*
 * Criteria are counted handles on query objects: the factories and combining operators pass a
 * newly obtained reference to a constructor that adopts it, while copying takes a further one.
 * ObjectType draws its query from a process-wide, mutex-guarded cache, so criteria on one class
 * normally share a query, and ForgetClass empties that entry when the class goes. A null query,
 * from failed creation, travels through as an empty criteria.
 */
#include "object/kzelcriteria.h"

#include "core/kneverdestroyed.h"
#include "core/kredblacktree.h"

#include <mutex>

namespace zelsdk_2012_0 {

/// The shared class-id query of each class, keyed by the class record. Filled on first use,
/// emptied of a class when its record goes, released at unload.
class KZelCriteria::KZelCriteriaCache
{
public:
    ~KZelCriteriaCache()
    {
        // Gives back only the map's own reference, so a query some criteria still holds lives on.
        for (auto it = mQueries.Begin(); it != mQueries.End(); ++it)
            it->GetValue()->Unref();
    }

    /// The class's query with one reference for the caller; null when memory runs out.
    KZelQuery* Get(const kZelClassId& classId)
    {
        // Held across find, create and insert, so two threads asking for one class cannot each
        // store a query.
        std::lock_guard<std::mutex> hold(mLock);
        const Key key = classId.GetClassIdInfo();
        if (auto* record = mQueries.Find(key)) {
            record->GetValue()->Ref();
            return record->GetValue();
        }
        KZelQueryClassId* query = KZelQueryClassId::Create(classId);
        if (!query)
            return nullptr;
        if (!mQueries.Insert(key, query).mSecond) {
            // No room to keep it: the caller has it alone.
            return query;
        }
        // Create's reference now belongs to the map; this second one is the caller's.
        query->Ref();
        return query;
    }

    void Forget(const kZelClassId& classId)
    {
        KZelQuery* query = nullptr;
        {
            std::lock_guard<std::mutex> hold(mLock);
            auto* record = mQueries.Find(classId.GetClassIdInfo());
            if (!record)
                return;
            query = record->GetValue();
            mQueries.Remove(classId.GetClassIdInfo());
        }
        // Done after the lock is released, since this may be the last reference and destroy the
        // query.
        query->Unref();
    }

    int GetCount()
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mQueries.GetSize();
    }

private:
    // The record's address is the identity, so an entry must go before that address can serve
    // another class.
    typedef const void* Key;

    std::mutex mLock;
    KMap<Key, KZelQueryClassId*> mQueries;
};

KZelCriteria::KZelCriteria(const KZelCriteria& other) : mQuery(other.mQuery)
{
    if (mQuery)
        mQuery->Ref();
}

KZelCriteria& KZelCriteria::operator=(const KZelCriteria& other)
{
    if (this == &other)
        return *this;
    KZelQuery* old = mQuery;
    mQuery = other.mQuery;
    if (mQuery)
        mQuery->Ref();
    if (old)
        old->Unref();
    return *this;
}

KZelCriteria::~KZelCriteria()
{
    if (mQuery)
        mQuery->Unref();
}

KZelCriteria KZelCriteria::ObjectType(const kZelClassId& classId) { return KZelCriteria(Cache().Get(classId)); }

KZelCriteria KZelCriteria::ObjectIsA(const kZelClassId& classId) { return KZelCriteria(KZelQueryIsA::Create(classId)); }

KZelCriteria KZelCriteria::Property() { return KZelCriteria(KZelQueryProperty::Create()); }

KZelCriteria KZelCriteria::ConnectionType(kZelConnectionType type)
{
    return KZelCriteria(KZelQueryConnectionType::Create(type));
}

KZelCriteria KZelCriteria::operator&&(const KZelCriteria& other) const
{
    return KZelCriteria(KZelQueryOperator::Create(mQuery, eZelQueryAnd, other.mQuery));
}

KZelCriteria KZelCriteria::operator||(const KZelCriteria& other) const
{
    return KZelCriteria(KZelQueryOperator::Create(mQuery, eZelQueryOr, other.mQuery));
}

KZelCriteria KZelCriteria::operator!() const
{
    return KZelCriteria(KZelUnaryQueryOperator::Create(mQuery, eZelQueryNot));
}

void KZelCriteria::ForgetClass(const kZelClassId& classId)
{
    // Criteria may still hold the query after the cache lets go, so the second call is needed as
    // well.
    Cache().Forget(classId);
    KZelQueryClassLink::ForgetClass(classId);
}

int KZelCriteria::GetCachedClassCount() { return Cache().GetCount(); }

KZelCriteria::KZelCriteriaCache& KZelCriteria::Cache()
{
    static KNeverDestroyed<KZelCriteriaCache> sCache;
    return sCache.Get();
}

} // namespace zelsdk_2012_0
