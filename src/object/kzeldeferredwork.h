#ifndef ZEL_OBJECT_KZELDEFERREDWORK_H
#define ZEL_OBJECT_KZELDEFERREDWORK_H

// Internal: not part of the interface.

// Work that walks ownership chains (destroying the sources an object owns, carrying a
// document down to them) calls itself once per level. Past a fixed depth the next level is
// queued instead and done when the outermost call returns, so that a chain of any length
// ends without exhausting the stack. Per thread, like the objects it works on.

namespace zelsdk_2012_0 {

class KZelDocument;
class KZelObject;
class KZelPlug;

/// One level of a chain walk. The outermost scope of a thread, when it ends, does the queued
/// work, whatever it queues in turn, until none is left.
class KZelChainScope
{
public:
    KZelChainScope();
    ~KZelChainScope();
    KZelChainScope(const KZelChainScope&) = delete;
    KZelChainScope& operator=(const KZelChainScope&) = delete;

    /// The next level should be queued rather than called.
    static bool TooDeep();
};

/// Destroy(recursive, dependents) on the object later; once only, however often it is queued.
void KZelDeferDestroy(KZelObject* object, bool recursive, bool dependents);
/// SetDocument(document) on the object later.
void KZelDeferSetDocument(KZelObject* object, KZelDocument* document);
/// The plug is being destroyed: queued work that names it is dropped.
void KZelForgetDeferred(const KZelPlug* plug);

} // namespace zelsdk_2012_0

#endif
