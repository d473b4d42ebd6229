#ifndef ZEL_PLUGIN_HOST_KUNIQUENAMEOBJECTLIST_H
#define ZEL_PLUGIN_HOST_KUNIQUENAMEOBJECTLIST_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <memory>

namespace zelsdk_2012_0 {
class KZelUniqueNameObjectList;
}

/// The host's list of objects under unique names. The rules of uniqueness (letter case ignored,
/// a clashing name gets the next free number) are the SDK's list's, which this one wraps.
class KUniqueNameObjectList
{
public:
    KUniqueNameObjectList();
    ~KUniqueNameObjectList();
    KUniqueNameObjectList(const KUniqueNameObjectList&) = delete;
    KUniqueNameObjectList& operator=(const KUniqueNameObjectList&) = delete;

    /// Registers the object under the name, made unique; the name it got, empty when refused
    /// (an empty name, no memory).
    KString AddObject(const char* name, const void* object);
    /// The object under exactly that name; null when none.
    const void* GetObjectByName(const char* name) const;
    /// The name the object was last registered under; empty when none.
    KString GetNameByObject(const void* object) const;
    void RemoveObject(const char* name);
    void Clear();

private:
    std::unique_ptr<zelsdk_2012_0::KZelUniqueNameObjectList> mList;
};

#endif
