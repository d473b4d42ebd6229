#ifndef ZEL_TESTS_SUPPORT_MANAGERFIXTURE_H
#define ZEL_TESTS_SUPPORT_MANAGERFIXTURE_H

#include "core/kzelmemoryallocator.h"
#include "manager/kzelobjectclass.h"
#include "manager/kzelsdkmanager.h"
#include "object/kzeldatatype.h"
#include "object/kzelobject.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace zeltest {

using namespace zelsdk_2012_0;

/// A manager whose Clear a test may call.
class ClearableManager : public KZelSdkManager
{
public:
    static ClearableManager* Create()
    {
        void* block = ZelSdkMalloc(sizeof(ClearableManager));
        return block ? new (block) ClearableManager() : nullptr;
    }
    using KZelSdkManager::Clear;

private:
    ClearableManager() = default;
};

/// A manager made before each test and destroyed after it.
template <typename Manager>
class ManagerTestOf : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = Manager::Create();
        ASSERT_NE(mManager, nullptr);
    }
    void TearDown() override
    {
        if (mManager)
            mManager->Destroy();
    }

    Manager* mManager = nullptr;
};

using ManagerTest = ManagerTestOf<KZelSdkManager>;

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
class Watcher : public KZelObjectClass<Watcher, KZelObject>
{
public:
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
    friend class KZelObjectClass<Watcher, KZelObject>;
    Watcher(KZelSdkManager& manager, const char* name) : KZelObjectClass<Watcher, KZelObject>(manager, name) {}
};

/// A class derived from Watcher, to tell a class from its descendants.
class SubWatcher : public KZelObjectClass<SubWatcher, Watcher>
{
protected:
    friend class KZelObjectClass<SubWatcher, Watcher>;
    SubWatcher(KZelSdkManager& manager, const char* name) : KZelObjectClass<SubWatcher, Watcher>(manager, name) {}
};

/// A manager with the two watcher classes registered. Every object made through Make is
/// destroyed before the manager goes.
class ObjectTest : public ManagerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ManagerTest::SetUp());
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
        ManagerTest::TearDown();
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

    std::vector<KZelObject*> mObjects;
    std::vector<Seen> mConnectLog;
};

} // namespace zeltest

#endif
