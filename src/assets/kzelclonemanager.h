#ifndef ZEL_ASSETS_KZELCLONEMANAGER_H
#define ZEL_ASSETS_KZELCLONEMANAGER_H

#include "core/kredblacktree.h"
#include "object/kzelcriteria.h"
#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// Collects what an object depends on: the objects connected to its properties as sources,
/// and the owners of the properties connected to them as sources, recursively.
class KZelDependenciesHelper
{
public:
    /// The deepest walk accepted.
    static const int sMaximumDepth = 255;

    /// Adds to set the dependents of object that match criteria, down to depth levels (1 to
    /// sMaximumDepth; anything else adds nothing), and answers how many were added. Each object
    /// is expanded once, when it enters the set, so circles end; the object itself enters only
    /// when a chain of dependents leads back to it. A criteria without query accepts no owner
    /// of a source property.
    int AddDependents(KSet2<KZelObject*>& set, const KZelObject* object, KZelCriteria criteria, int depth) const;
};

/// Clones a set of objects, then rebuilds between the clones the connections the originals
/// had, as each object's policies say.
class KZelCloneManager
{
public:
    static const int sMaximumCloneDepth = 255;
    /// Policy bits: connect the original far end, or the clone of a far end in the set. 0
    /// connects nothing.
    static const int sConnectToOriginal = 1;
    static const int sConnectToClone = 2;

    /// Orders the keys of a clone set by object address; null comes first.
    struct KZelObjectCompare
    {
        /// -1, 0 or 1 as a's address is below, equal to or above b's.
        int operator()(KZelObject* const& a, KZelObject* const& b) const;
    };

    /// The options and the result of one object of a clone set.
    struct CloneSetElement
    {
        CloneSetElement(int srcPolicy = 0, int externalDstPolicy = 0,
                        KZelObject::ECloneType cloneType = KZelObject::eZelCloneReference);

        KZelObject::ECloneType mType;
        /// sConnectToClone and/or sConnectToOriginal, for the clone's source connections.
        int mSrcPolicy;
        /// sConnectToOriginal copies the connections to destinations outside the set.
        int mExternalDstPolicy;
        /// Written by Clone; null before, and when the clone could not be made.
        KZelObject* mObjectClone;
    };

    typedef KMap<KZelObject*, CloneSetElement, KZelObjectCompare> CloneSet;

    KZelCloneManager() = default;
    virtual ~KZelCloneManager() = default;

    /// Clones every object of the set, in address order, into container (which may be null),
    /// then rebuilds their connections; true when every clone was made and every connection
    /// could be.
    virtual bool Clone(CloneSet& set, KZelObject* container = nullptr) const;
    /// Collects the dependents of object and inserts each into the set with a copy of
    /// element; an object already in the set keeps its own element.
    virtual void AddDependents(CloneSet& set, const KZelObject* object, const CloneSetElement& element,
                               KZelCriteria criteria = KZelCriteria::ObjectType(KZelObject::ClassId),
                               int depth = sMaximumCloneDepth) const;

protected:
    /// Rebuilds the connections of one entry's clone, walking the original's properties and
    /// the clone's side by side and copying the connections of each pair of the same name.
    bool CloneConnections(CloneSet::RecordType* entry, const CloneSet& set) const;
};

} // namespace zelsdk_2012_0

#endif
