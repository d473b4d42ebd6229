#ifndef ZEL_IO_KZELSTATISTICS_H
#define ZEL_IO_KZELSTATISTICS_H

#include "core/karraytemplate.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

/// What a file holds before it is read: (item name, count) pairs, such as ("Model", 12).
/// The base only carries and copies the pairs; readers fill them through a subclass.
class KZelStatistics
{
public:
    KZelStatistics();
    /// Copies the pairs without AddItem.
    KZelStatistics(const KZelStatistics& other);
    /// Empties, then copies the pairs without AddItem; nothing for itself.
    KZelStatistics& operator=(const KZelStatistics& other);
    virtual ~KZelStatistics();

    int GetNbItems() const;
    /// False, outputs untouched, outside [0, GetNbItems()).
    bool GetItemPair(int index, KString& name, int& count) const;
    void Reset();

protected:
    /// The base keeps nothing and answers false.
    virtual bool AddItem(KString& name, int count);
    /// Appends the pair; false, with nothing added, when memory runs out.
    bool AppendItem(const KString& name, int count);

private:
    void CopyItems(const KZelStatistics& other);

    KArrayTemplate<KString*> mItemName; // owned, parallel to mItemCount
    KArrayTemplate<int> mItemCount;
};

/// The statistics of the native readers: AddItem keeps the pair.
class KZelStatisticsZel : public KZelStatistics
{
public:
    bool AddItem(KString& name, int count) override;
};

} // namespace zelsdk_2012_0

#endif
