#ifndef ZEL_IO_KZELNAMEREGISTRY_H
#define ZEL_IO_KZELNAMEREGISTRY_H

// Internal: not part of the interface.

#include "core/karraytemplate.h"
#include "core/kset.h"
#include "core/kstring.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace zelsdk_2012_0 {

/// A name given out by a renaming strategy and how often it has been repeated since.
struct SNameEntry
{
    KString mName;
    int32_t mCount = 0;
};

// The registry of names given out: a KCharPtrSet whose values are owned SNameEntry pointers.
// A name whose entry could not be allocated is registered with the value 0, and lookups
// pass over it. The set may sort with or without regard to ASCII case: exact lookups work
// either way, lookups without regard to case need a set that ignores case.

/// Registers the name with a new entry of count 0. A key that cannot be stored leaves the
/// registry as it was.
void RegisterName(KCharPtrSet& registry, const char* name);
/// The entry of the name, byte for byte; null when there is none.
SNameEntry* FindNameExact(KCharPtrSet& registry, const char* name);
/// The entry of a name equal to this one without regard to ASCII case; null when none.
SNameEntry* FindNameNoCase(KCharPtrSet& registry, const char* name);
/// Frees every entry and empties the set.
void ClearNameRegistry(KCharPtrSet& registry);

/// The repetition of a registered name: raises the entry's count until base + "_ncl1_" +
/// count is free in the registry (looked up as keyPrefix followed by it), and answers that
/// name. Ends: each turn raises the count, and the registry holds finitely many names.
KString NextFreeDuplicate(KCharPtrSet& registry, SNameEntry& entry, const char* base, const char* keyPrefix = "");

/// Names in the order they were added, where the first entry of a name is its match. An
/// index of first positions keeps each search constant in time; the results are those of a
/// walk from the start.
class KZelNameList
{
public:
    KZelNameList() = default;
    ~KZelNameList() { Clear(); }
    KZelNameList(const KZelNameList&) = delete;
    KZelNameList& operator=(const KZelNameList&) = delete;

    /// The first entry of exactly this name, or null.
    SNameEntry* Find(const char* name) const;
    /// Appends a new entry of count 0; false, with nothing changed, when memory runs out.
    bool Append(const char* name);
    int GetCount() const { return mEntries.GetCount(); }
    SNameEntry* GetAt(int index) const { return mEntries.GetAt(index); }
    /// Frees every entry.
    void Clear();

private:
    KArrayTemplate<SNameEntry*> mEntries;
    std::unordered_map<std::string, int> mFirst;
};

} // namespace zelsdk_2012_0

#endif
