#ifndef ZEL_OBJECT_KZELCRITERIA_H
#define ZEL_OBJECT_KZELCRITERIA_H

#include "object/kzelquery.h"

namespace zelsdk_2012_0 {

/// Which connections a count, lookup, search or disconnect-all sees: a counted reference to
/// a query. A default criteria holds none and every lookup refuses it (0, null, false); so
/// does every combination with it.
class KZelCriteria
{
public:
    KZelCriteria() : mQuery(nullptr) {}
    KZelCriteria(const KZelCriteria& other);
    KZelCriteria& operator=(const KZelCriteria& other);
    ~KZelCriteria();

    KZelQuery* GetQuery() const { return mQuery; }

    /// Objects whose runtime class is the class or derives from it. One query per class,
    /// shared by every such criteria, so connection points find its views again at once.
    static KZelCriteria ObjectType(const kZelClassId& classId);
    /// Objects whose runtime class is exactly the class.
    static KZelCriteria ObjectIsA(const kZelClassId& classId);
    /// Far ends that are not a root.
    static KZelCriteria Property();
    /// Connections whose stored type shares a bit with type in each group; a group left
    /// empty accepts all of its types.
    static KZelCriteria ConnectionType(kZelConnectionType type);

    KZelCriteria operator&&(const KZelCriteria& other) const;
    KZelCriteria operator||(const KZelCriteria& other) const;
    KZelCriteria operator!() const;

    /// Drops the shared query of a class that goes away; every query on the class accepts
    /// nothing from then on. Called when a class record is destroyed.
    static void ForgetClass(const kZelClassId& classId);
    /// The number of classes whose shared query is kept.
    static int GetCachedClassCount();

private:
    class KZelCriteriaCache;
    static KZelCriteriaCache& Cache();

    /// Adopts the query's existing reference.
    explicit KZelCriteria(KZelQuery* query) : mQuery(query) {}

    KZelQuery* mQuery;
};

} // namespace zelsdk_2012_0

#endif
