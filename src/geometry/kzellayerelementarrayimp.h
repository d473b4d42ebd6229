#ifndef ZEL_GEOMETRY_KZELLAYERELEMENTARRAYIMP_H
#define ZEL_GEOMETRY_KZELLAYERELEMENTARRAYIMP_H
// Internal: not part of the interface.

#include "core/karraytemplate.h"

#include <cstddef>

namespace zelsdk_2012_0 {

class KZelLayerContainer;
class KZelNode;

/// The storage behind a layer-element array: values of one size in groups of four, and
/// the two hooks the array calls whenever it takes a lock (Refresh) and whenever it gives a
/// write lock up (Commit). Both do nothing here.
class LayerElementArrayImp : private KBaseArrayStorage
{
public:
    explicit LayerElementArrayImp(size_t elementSize) : mElementSize(elementSize) {}
    virtual ~LayerElementArrayImp() = default;

    virtual void Commit() {}
    virtual void Refresh() {}

    size_t GetElementSize() const { return mElementSize; }
    int GetCount() const { return KBaseArrayStorage::GetCount(); }
    bool HasBlock() const { return Elements() != nullptr; }
    /// The first value; null without storage.
    char* GetData() const { return Elements(); }
    /// Unchecked.
    char* GetAt(int index) const { return ElementAt(index, mElementSize); }

    /// The index used; -1 when the storage cannot grow.
    int Insert(int index, const void* value);
    void Remove(int index);
    /// Exactly count values (the storage shrinks too); values past the count are zero.
    void Resize(int count);
    /// Appends zeros, or lowers the count without touching the storage.
    void SetCount(int count);
    /// Appends count zeros.
    void Append(int count);
    /// Appends count values the caller writes, every one, before any other use: not cleared.
    bool AppendForOverwrite(int count);
    void Free() { KBaseArrayStorage::Clear(); }
    /// Every value becomes zero; the count stays.
    void ZeroValues();

private:
    // A type without storage (0) never holds a value.
    bool Sized() const { return mElementSize > 0; }

    size_t mElementSize;
};

/// The storage of a material element's direct array: it mirrors the materials connected to
/// one node that instances the owner container, filling itself from them while empty and
/// pushing its list back to the node's connections whenever a write ends.
class LayerElementArrayProxyImp : public LayerElementArrayImp
{
public:
    explicit LayerElementArrayProxyImp(size_t elementSize) : LayerElementArrayImp(elementSize) {}

    void SetOwner(KZelLayerContainer* owner, int instance)
    {
        mOwner = owner;
        mInstance = instance;
    }
    KZelLayerContainer* GetOwner() const { return mOwner; }
    int GetInstance() const { return mInstance; }

    void Commit() override;
    void Refresh() override;

private:
    /// The node mirrored; null while the hooks must keep still.
    KZelNode* MirroredNode() const;

    KZelLayerContainer* mOwner = nullptr;
    int mInstance = 0;
};

} // namespace zelsdk_2012_0

#endif
