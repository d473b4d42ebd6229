#ifndef ZEL_TESTS_OBJECT_OBJECTFIXTURE_H
#define ZEL_TESTS_OBJECT_OBJECTFIXTURE_H

#include "core/kzelmemoryallocator.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

/// One notification as an owner saw it.
struct Seen
{
    const KZelObject* mOwner;
    int mCode; ///< the connect event type, or the property notification code
    int mDirection;
    KZelProperty mSrc;
    KZelProperty mDst;
};

/// An object class that records what it is told, in one log shared by all its objects, and
/// refuses one connect event type and one property notification code when asked to.
class Watcher : public KZelObject
{
public:
    inline static kZelClassId ClassId;

    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*,
                                      const char*)
    {
        void* memory = ZelSdkMalloc(sizeof(Watcher));
        return FinishCreate(memory ? new (memory) Watcher(manager, name) : nullptr, from);
    }
    kZelClassId GetClassId() const override { return ClassId; }

    bool ConnecNotify(const KZelConnectEvent& event) override
    {
        if (mConnectLog)
            mConnectLog->push_back(Seen{this, event.GetType(), event.GetDirection(), *event.GetSrc(), *event.GetDst()});
        if (event.GetType() == mRefusedEvent)
            return false;
        return KZelObject::ConnecNotify(event);
    }
    bool PropertyNotify(eZelPropertyNotify code, KZelProperty* property) override
    {
        mPropertyLog.push_back(Seen{this, code, 0, *property, KZelProperty()});
        if (code == mRefusedNotify)
            return false;
        return KZelObject::PropertyNotify(code, property);
    }

    std::vector<Seen>* mConnectLog = nullptr;
    std::vector<Seen> mPropertyLog;
    int mRefusedEvent = -1;
    int mRefusedNotify = -1;

protected:
    Watcher(KZelSdkManager& manager, const char* name) : KZelObject(manager, name) {}
};

/// A class derived from Watcher, to tell a class from its descendants.
class SubWatcher : public Watcher
{
public:
    inline static kZelClassId ClassId;

    static KZelPlug* SdkManagerCreate(KZelSdkManager& manager, const char* name, const KZelPlug* from, const char*,
                                      const char*)
    {
        void* memory = ZelSdkMalloc(sizeof(SubWatcher));
        return FinishCreate(memory ? new (memory) SubWatcher(manager, name) : nullptr, from);
    }
    kZelClassId GetClassId() const override { return ClassId; }

protected:
    SubWatcher(KZelSdkManager& manager, const char* name) : Watcher(manager, name) {}
};

/// A manager with the two watcher classes registered. Every object made through Make is
/// destroyed before the manager goes.
class ObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = KZelSdkManager::Create();
        ASSERT_NE(mManager, nullptr);
        Watcher::ClassId = mManager->Internal_RegisterZelClass("Watcher", KZelObject::ClassId,
                                                               &Watcher::SdkManagerCreate, nullptr, nullptr);
        SubWatcher::ClassId = mManager->Internal_RegisterZelClass("SubWatcher", Watcher::ClassId,
                                                                  &SubWatcher::SdkManagerCreate, nullptr, nullptr);
        ASSERT_TRUE(Watcher::ClassId.IsValid());
        ASSERT_TRUE(SubWatcher::ClassId.IsValid());
    }
    void TearDown() override
    {
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it)
            (*it)->Destroy();
        mObjects.clear();
        if (mManager)
            mManager->Destroy();
    }

    template <typename T = Watcher>
    T* Make(const char* name, KZelObject* container = nullptr, const kZelClassId* classId = nullptr)
    {
        KZelObject* object = mManager->CreateNewObjectFromClassId(classId ? *classId : T::ClassId, name, container);
        EXPECT_NE(object, nullptr);
        if (object)
            mObjects.push_back(object);
        if (Watcher* watcher = dynamic_cast<Watcher*>(object))
            watcher->mConnectLog = &mConnectLog;
        return static_cast<T*>(object);
    }
    /// Forgets an object the test destroyed itself.
    void Forget(KZelObject* object)
    {
        for (auto it = mObjects.begin(); it != mObjects.end(); ++it) {
            if (*it == object) {
                mObjects.erase(it);
                return;
            }
        }
    }
    /// A new child of the object's root.
    static KZelProperty Add(KZelObject* object, const char* name, const KZelDataType& type)
    {
        return KZelProperty::Create(object, type, name, nullptr, false);
    }

    KZelSdkManager* mManager = nullptr;
    std::vector<KZelObject*> mObjects;
    std::vector<Seen> mConnectLog;
};

} // namespace zeltest

#endif
