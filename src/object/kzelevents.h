#ifndef ZEL_OBJECT_KZELEVENTS_H
#define ZEL_OBJECT_KZELEVENTS_H

#include "core/kintrusivelist.h"
#include "core/kzelmemoryallocator.h"
#include "core/kzelmutex.h"

#include <atomic>
#include <new>

namespace zelsdk_2012_0 {
namespace kzelevents {

/// The base of every event. Event types are told apart by small integers handed out by
/// name, once per process, on first use.
class KZelEventBase
{
public:
    KZelEventBase() = default;
    virtual ~KZelEventBase();
    virtual int GetTypeId() const = 0;
    virtual const char* GetEventName() const = 0;

protected:
    /// The id of an event type name: 2, 3, 4... in the order names are first asked for.
    /// 0 only when the registry cannot record a new name.
    static int GetStaticTypeId(const char* name);
    /// The id held by a type's slot, looked up by name while it is 0; checked and set under
    /// the registry's lock.
    static int TypeIdOf(std::atomic<int>& slot, const char* name);
    /// Sets a type's slot under the registry's lock.
    static void ForceTypeIdOf(std::atomic<int>& slot, int id);
};

/// The typed event base. T derives from KZelEvent<T> and supplies a static ZelEventName()
/// (public, or with KZelEvent<T> as a friend) and GetEventName(), both answering its name.
template <typename T>
class KZelEvent : public KZelEventBase
{
public:
    static int GetStaticTypeId()
    {
        const int id = smTypeId.load(std::memory_order_acquire);
        return id != 0 ? id : TypeIdOf(smTypeId, T::ZelEventName());
    }
    /// 0 makes the next request look the name up again.
    static void ForceTypeId(int id) { ForceTypeIdOf(smTypeId, id); }
    int GetTypeId() const override { return GetStaticTypeId(); }

private:
    inline static std::atomic<int> smTypeId{0};
};

class KZelListener;
class KZelEmitter;

/// One binding of a listener to one event type on one emitter, linked into both sides so
/// that whichever goes first takes it along. Allocated and freed through the allocation hooks.
class KZelEventHandler
{
public:
    enum
    {
        eListNodeListener = 0,
        eListNodeEmitter = 1,
        eNodeCount = 2
    };

    KZelEventHandler() : mNode{KIntrusiveListNode<KZelEventHandler>(this), KIntrusiveListNode<KZelEventHandler>(this)} {}
    /// Unlinks from the emitter and the listener.
    virtual ~KZelEventHandler();
    KZelEventHandler(const KZelEventHandler&) = delete;
    KZelEventHandler& operator=(const KZelEventHandler&) = delete;

    virtual int GetEventTypeId() const = 0;
    virtual void Invoke(const KZelEventBase& event) = 0;
    virtual KZelListener* GetOwnerListener() = 0;

    KIntrusiveListNode<KZelEventHandler>& GetListNode(int index) { return mNode[index]; }

    /// Runs the destructor and returns the block to the allocation hooks.
    static void Destroy(KZelEventHandler* handler);

private:
    KIntrusiveListNode<KZelEventHandler> mNode[eNodeCount];
};

/// Calls a member function of a listener for the events of one type.
template <typename EventType, typename ListenerType>
class KZelMemberFuncEventHandler : public KZelEventHandler
{
public:
    typedef void (ListenerType::*CBFunction)(const EventType*);

    KZelMemberFuncEventHandler(ListenerType* listener, CBFunction function)
        : mListener(listener), mFunction(function)
    {
    }

    int GetEventTypeId() const override { return KZelEvent<EventType>::GetStaticTypeId(); }
    void Invoke(const KZelEventBase& event) override
    {
        (mListener->*mFunction)(static_cast<const EventType*>(&event));
    }
    KZelListener* GetOwnerListener() override { return mListener; }

private:
    ListenerType* mListener;
    CBFunction mFunction;
};

struct KZelEmitterListenerList;

/// Delivers events synchronously, in bind order, to the handlers of their type. An emitter
/// nobody listens to costs one null pointer. Handlers may unbind themselves or others, and
/// may destroy the emitter, while an event is being delivered.
class KZelEmitter
{
public:
    KZelEmitter() = default;
    /// A copy has no handlers: they stay bound to the original.
    KZelEmitter(const KZelEmitter&) : mData(nullptr) {}
    KZelEmitter& operator=(const KZelEmitter&) { return *this; }
    /// Destroys every handler bound here, removing each from its listener.
    ~KZelEmitter();

    /// Links the handler last in delivery order. No lock: must not overlap an emission.
    void AddListener(KZelEventHandler& handler);
    /// Destroys and frees the handler when it is bound here; else nothing.
    void RemoveListener(KZelEventHandler& handler);

    template <typename EventType>
    void Emit(const EventType& event) const
    {
        if (mData)
            EmitEvent(event);
    }
    /// False only when no handler bound here can take an event of the type: whoever would
    /// skip a run of emissions asks first.
    template <typename EventType>
    bool MayDeliver() const
    {
        return mData && MayDeliverType(KZelEvent<EventType>::GetStaticTypeId());
    }

private:
    void EmitEvent(const KZelEventBase& event) const;
    bool MayDeliverType(int typeId) const;

    KZelEmitterListenerList* mData = nullptr;
};

/// The owner of the handlers it binds; destroying it unbinds them from every emitter.
class KZelListener
{
public:
    KZelListener();
    /// A copy owns no handlers.
    KZelListener(const KZelListener&) : KZelListener() {}
    KZelListener& operator=(const KZelListener&) { return *this; }
    virtual ~KZelListener();

    /// A new handler calling function for EventType on emitter; null when it cannot be made.
    template <typename EventType, typename ListenerType>
    KZelEventHandler* Bind(KZelEmitter& emitter, void (ListenerType::*function)(const EventType*))
    {
        typedef KZelMemberFuncEventHandler<EventType, ListenerType> HandlerType;
        void* memory = ZelSdkMalloc(sizeof(HandlerType));
        if (!memory)
            return nullptr;
        HandlerType* handler = new (memory) HandlerType(static_cast<ListenerType*>(this), function);
        return Adopt(emitter, handler);
    }
    /// Destroys and frees the handler when this listener owns it; else nothing.
    void Unbind(const KZelEventHandler* handler);

private:
    KZelEventHandler* Adopt(KZelEmitter& emitter, KZelEventHandler* handler);

    KIntrusiveList<KZelEventHandler, KZelEventHandler::eListNodeListener> mHandlers;
};

} // namespace kzelevents
} // namespace zelsdk_2012_0

#endif
