#ifndef ZEL_SHADING_KZELBINDINGTABLEBASE_H
#define ZEL_SHADING_KZELBINDINGTABLEBASE_H

#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "shading/kzelbindingtableentry.h"

#include <cstddef>

namespace zelsdk_2012_0 {

/// The base of binding tables and binding operators: an ordered table of entries, which it
/// owns. Entries move when the table grows: a reference to one is good until the next
/// AddNewEntry.
class KZelBindingTableBase : public KZelObjectClass<KZelBindingTableBase, KZelObject>
{
public:
    size_t GetEntryCount() const { return mCount; }
    /// The entry at the index; outside 0 to count - 1 a blank entry that is no part of the
    /// table.
    KZelBindingTableEntry& GetEntry(size_t index);
    const KZelBindingTableEntry& GetEntry(size_t index) const;
    /// The first entry whose source (destination) text is the text, byte for byte; null when
    /// none is, or for a null text.
    const KZelBindingTableEntry* GetEntryForSource(const char* text) const;
    const KZelBindingTableEntry* GetEntryForDestination(const char* text) const;
    /// Appends a blank entry and answers it. When memory runs out the table stays as it was
    /// and the answer is a blank entry that is no part of it (the count tells).
    KZelBindingTableEntry& AddNewEntry();

    /// The object part and the entries of another table of exactly this class; when memory
    /// runs out the entries stay as they were.
    KZelObject& Copy(const KZelObject& other) override;

protected:
    friend class KZelObjectClass<KZelBindingTableBase, KZelObject>;
    KZelBindingTableBase(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelBindingTableBase, KZelObject>(manager, name)
    {
    }
    ~KZelBindingTableBase() override;

private:
    /// Storage of capacity entries of which the first count are constructed; false, with
    /// nothing changed, when it cannot be had.
    bool Reserve(size_t capacity);
    void FreeEntries();

    KZelBindingTableEntry* mEntries = nullptr;
    size_t mCapacity = 0;
    size_t mCount = 0;
    KZelBindingTableEntry mSpare;
};

} // namespace zelsdk_2012_0

#endif
