#ifndef ZEL_IO_KZELNAMEREGISTRY_H
#define ZEL_IO_KZELNAMEREGISTRY_H

// Internal: not part of the interface.

#include "core/kstring.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zelsdk_2012_0 {

/// A name given out by a renaming strategy and how often it has been repeated since. The
/// registry keeps the name's text right after the entry.
struct SNameEntry
{
    int32_t mCount = 0;
    uint32_t mLength = 0;

    const char* Name() const { return reinterpret_cast<const char*>(this + 1); }
    std::string_view View() const { return std::string_view(Name(), mLength); }
};

/// The names a renaming strategy has given out, each with an entry it owns. A lookup answers
/// the entry of the first registration of the name that has one, exactly or without regard
/// to ASCII letter case. Hashed, so that renaming a whole scene takes time in proportion to
/// its names. An entry stays where it is until the next Add or Clear.
class KZelNameRegistry
{
public:
    /// Lookups without regard to case need the index that the flag keeps.
    explicit KZelNameRegistry(bool ignoreCaseLookups = false) : mIgnoreCaseLookups(ignoreCaseLookups) {}
    ~KZelNameRegistry();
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
    SNameEntry* FindNoCase(const char* name);
    /// The number of registrations.
    int GetCount() const { return mCount; }
    /// Frees every entry.
    void Clear();
    /// Makes room for this many more names at once, so that the indexes are not grown and
    /// filled again on the way. Only a hint: nothing is lost when memory runs out.
    void Expect(size_t names);

    /// Starts reading the places where the name would be looked up, so that a walk over
    /// many names can start the lookups of the next ones while it handles this one.
    void Prefetch(const char* name) const;

    /// The repetition of a registered name: raises the entry's count until base + "_ncl1_" +
    /// count is free (looked up as keyPrefix followed by it), and answers that name. Ends:
    /// each turn raises the count, and the registry holds finitely many names.
    KString NextFreeDuplicate(SNameEntry& entry, const char* base, const char* keyPrefix = "") const;

private:
    /// One place of an index: a 32-bit hash of the name, and where its entry starts in
    /// the text store, in units of four bytes and plus one (0 when the place is free). Eight
    /// bytes, so that a large index misses the cache half as often as one of pointers.
    struct SSlot
    {
        uint32_t mHash;
        uint32_t mAt;
    };
    /// Open addressing, so that a lookup reads one run of places and registering a name
    /// allocates nothing but now and then a larger table.
    struct SIndex
    {
        std::vector<SSlot> mSlots; ///< a power of two long, at most half full; empty at first
        size_t mUsed = 0;
    };

    static uint32_t Hash(std::string_view name, bool ignoreCase);
    static bool Equal(std::string_view left, std::string_view right, bool ignoreCase);
    SNameEntry* EntryAt(uint32_t at) const { return reinterpret_cast<SNameEntry*>(mStore + 4 * size_t(at - 1)); }
    SNameEntry* Find(const SIndex& index, std::string_view name, bool ignoreCase) const;
    /// Leaves the index as it was when the name is held already or no place can be had.
    void Insert(SIndex& index, uint32_t at, bool ignoreCase);
    static bool Grow(SIndex& index, size_t used);
    static void Empty(SIndex& index);
    /// Brings the case-blind index up to every entry; it is built only once asked, so that
    /// passes that never look names up that way never fill it.
    void IndexNoCase();
    /// Room in the text store for this many more bytes.
    bool Reserve(size_t bytes);

    // Entries and their texts, one after the other in the order of registration, in one block:
    // no allocation per name, and nothing to free name by name.
    char* mStore = nullptr;
    size_t mStoreUsed = 0;
    size_t mStoreSize = 0;
    size_t mNoCaseUpTo = 0; ///< bytes of the store whose entries the case-blind index holds
    size_t mNoCaseExpected = 0; ///< names that the case-blind index is to be sized for once built
    int mCount = 0;
    SIndex mExact;
    SIndex mNoCase;
    bool mIgnoreCaseLookups;
};

} // namespace zelsdk_2012_0

#endif
