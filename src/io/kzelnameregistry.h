#ifndef ZEL_IO_KZELNAMEREGISTRY_H
#define ZEL_IO_KZELNAMEREGISTRY_H

// Internal: not part of the interface.

#include "core/kstring.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

/// A name given out by a renaming strategy and how often it has been repeated since.
struct SNameEntry
{
    KString mName;
    int32_t mCount = 0;
};

/// The names a renaming strategy has given out, each with an entry it owns. A lookup answers
/// the entry of the first registration of the name that has one, exactly or without regard
/// to ASCII letter case. Hashed, so that renaming a whole scene takes time in proportion to
/// its names.
class KZelNameRegistry
{
public:
    /// Lookups without regard to case need the index that the flag keeps.
    explicit KZelNameRegistry(bool ignoreCaseLookups = false) : mIgnoreCaseLookups(ignoreCaseLookups) {}
    ~KZelNameRegistry() { Clear(); }
    KZelNameRegistry(const KZelNameRegistry&) = delete;
    KZelNameRegistry& operator=(const KZelNameRegistry&) = delete;

    /// Registers the name with a new entry of count 0. When the entry cannot be allocated the
    /// name is registered without one, and lookups pass over it; when the registry cannot
    /// grow the name is left out.
    void Add(const char* name);
    /// The entry of the name, byte for byte; null when there is none.
    SNameEntry* FindExact(const char* name) const;
    /// The entry of a name equal to this one without regard to ASCII case; null when none
    /// (always, unless the registry keeps the index).
    SNameEntry* FindNoCase(const char* name) const;
    /// The number of registrations.
    int GetCount() const { return static_cast<int>(mEntries.size()); }
    /// Frees every entry.
    void Clear();

    /// The repetition of a registered name: raises the entry's count until base + "_ncl1_" +
    /// count is free (looked up as keyPrefix followed by it), and answers that name. Ends:
    /// each turn raises the count, and the registry holds finitely many names.
    KString NextFreeDuplicate(SNameEntry& entry, const char* base, const char* keyPrefix = "") const;

private:
    /// One place of an index: the hash of the entry's name, and the entry (null when free).
    struct SSlot
    {
        size_t mHash;
        SNameEntry* mEntry;
    };
    /// Open addressing, so that a lookup reads one run of places and registering a name
    /// allocates nothing but now and then a larger table.
    struct SIndex
    {
        std::vector<SSlot> mSlots; ///< a power of two long, at most half full; empty at first
        size_t mUsed = 0;
    };

    static size_t Hash(std::string_view name, bool ignoreCase);
    static bool Equal(std::string_view left, std::string_view right, bool ignoreCase);
    static SNameEntry* Find(const SIndex& index, std::string_view name, bool ignoreCase);
    /// Leaves the index as it was when the name is held already or no place can be had.
    static void Insert(SIndex& index, SNameEntry* entry, bool ignoreCase);
    static void Empty(SIndex& index);
    /// A new entry from the current block of entries, or null when memory runs out.
    SNameEntry* NewEntry();

    std::vector<SNameEntry*> mEntries; ///< every registration, null where no entry was had
    // Entries are made in blocks, so that they never move and are few allocations.
    std::vector<SNameEntry*> mBlocks;
    size_t mBlockUsed = 0; ///< entries made in the last block
    SIndex mExact;
    SIndex mNoCase;
    bool mIgnoreCaseLookups;
};

} // namespace zelsdk_2012_0

#endif
