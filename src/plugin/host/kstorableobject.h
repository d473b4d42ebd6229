#ifndef ZEL_PLUGIN_HOST_KSTORABLEOBJECT_H
#define ZEL_PLUGIN_HOST_KSTORABLEOBJECT_H
// Internal: not part of the interface.

#include "plugin/host/kzelobject.h"

#include <vector>

/// A host object of class Base that answers the storable interface with fixed storable type
/// and sub-type names, and notes every kind it is asked to store or retrieve.
template <class Base>
class KStorableObject : public Base, public IKStorable
{
public:
    template <class... Args>
    KStorableObject(const char* type, const char* subType, Args&&... args)
        : Base(static_cast<Args&&>(args)...), mType(type), mSubType(subType)
    {
    }

    IObject* IQuery(int interfaceId, int reserved) override
    {
        if (interfaceId == kInterfaceStorable)
            return static_cast<IKStorable*>(this);
        return Base::IQuery(interfaceId, reserved);
    }
    void Destroy() override { Base::Destroy(); }
    bool ZelStore(IZelObject*, int kind) override
    {
        mStored.push_back(kind);
        return true;
    }
    bool ZelRetrieve(IZelObject*, int kind) override
    {
        mRetrieved.push_back(kind);
        return true;
    }
    KString GetStorableTypeName() const override { return mType; }
    KString GetStorableSubTypeName() const override { return mSubType; }

    /// The kinds asked for, in order.
    const std::vector<int>& GetStoredKinds() const { return mStored; }
    const std::vector<int>& GetRetrievedKinds() const { return mRetrieved; }

private:
    KString mType;
    KString mSubType;
    std::vector<int> mStored;
    std::vector<int> mRetrieved;
};

#endif
