#include "scene/kzelobjectwatch.h"

#include "core/kzelmemoryallocator.h"
#include "object/kzelobject.h"

#include <new>

namespace zelsdk_2012_0 {

// Bound to the watched object's emitter alone, for an event type nobody emits; when the
// emitter goes it destroys the handler, which tells the watch.
class KZelObjectWatch::Handler : public kzelevents::KZelEventHandler
{
public:
    explicit Handler(KZelObjectWatch& watch) : mWatch(&watch) {}
    ~Handler() override
    {
        if (mWatch) {
            mWatch->mObject = nullptr;
            mWatch->mHandler = nullptr;
        }
    }
    int GetEventTypeId() const override { return -1; }
    void Invoke(const kzelevents::KZelEventBase&) override {}
    kzelevents::KZelListener* GetOwnerListener() override { return nullptr; }

    /// The watch lets go first: nothing to tell it any more.
    void Release() { mWatch = nullptr; }

private:
    KZelObjectWatch* mWatch;
};

void KZelObjectWatch::Set(KZelObject* object)
{
    if (object == mObject)
        return;
    if (mHandler) {
        mHandler->Release();
        mObject->RemoveListener(*mHandler);
        mHandler = nullptr;
    }
    mObject = object;
    if (!object)
        return;
    void* block = ZelSdkMalloc(sizeof(Handler));
    if (!block)
        return;
    Handler* handler = new (block) Handler(*this);
    object->AddListener(*handler);
    if (!handler->GetListNode(kzelevents::KZelEventHandler::eListNodeEmitter).IsLinked()) {
        handler->Release();
        kzelevents::KZelEventHandler::Destroy(handler);
        return;
    }
    mHandler = handler;
}

} // namespace zelsdk_2012_0
