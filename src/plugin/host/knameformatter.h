#ifndef ZEL_PLUGIN_HOST_KNAMEFORMATTER_H
#define ZEL_PLUGIN_HOST_KNAMEFORMATTER_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <set>

class KObject;
class KZelOptions;

/// A set of names (the names one load gave out so far).
class KCharPtrSet
{
public:
    explicit KCharPtrSet(int initialSize = 20) { (void)initialSize; }
    bool Contains(const char* name) const { return mNames.count(KString(name)) != 0; }
    void Add(const char* name) { mNames.insert(KString(name)); }
    int GetCount() const { return static_cast<int>(mNames.size()); }

private:
    std::set<KString> mNames;
};

/// The host's naming rules for objects a load brings in.
class KNameFormatter
{
public:
    /// Whether the object's name may clash with the scene's: every object that is not a system
    /// object.
    static bool NeedNamespaceValidation(const KObject* object);
    /// Puts the object into the namespace (kept in front of a namespace it has).
    static void AppendNamespaceOnLoad(const char* nameSpace, KObject* object, bool reserved);
    /// Gives the object a free full name: when it is taken by an object of the main scene (not
    /// when onlyWithinLoad is set) or by an earlier object of this load (the set), the smallest
    /// number from 1 that frees it is appended to its name. The name is added to the set.
    static void ValidateNamespaceClashing(const KStringList& namespaces, KCharPtrSet& names, bool reserved,
                                          KObject* object, bool onlyWithinLoad);
};

/// The namespace a load puts its objects into: the options' load namespace (empty: none).
void GenerateOnLoadNamespace(KString& nameSpace, const KZelOptions* options, const char* fileName);

#endif
