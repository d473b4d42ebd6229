#ifndef ZEL_COMPONENTS_VQCACHE_VQSIGNAL_H
#define ZEL_COMPONENTS_VQCACHE_VQSIGNAL_H

#include <cstdint>

namespace zelsdk_2012_0 {

/// Callbacks kept in lists ("signals") and called in connection order when a signal is
/// emitted; a thread made without entry function runs its signal's callbacks. A signal and
/// its connections belong to one thread at a time; a callback may disconnect its own
/// connection (or any other) while the signal is emitted.
namespace vqRTB {

class SignalBase;
class SignalClient;

/// A function object kept by a connection.
class FunctionBase
{
public:
    virtual ~FunctionBase();
    /// Whether the two call the same function; false unless a function object knows better.
    virtual bool IsSame(const FunctionBase* function) const;
    /// Whether the function object is bound to the object.
    virtual bool IsBoundTo(const void* object) const;
};

template <class Argument>
class FunctionArg : public FunctionBase
{
public:
    virtual void Call(Argument argument) = 0;
};

/// A member function bound to its object.
template <class Argument, class Object>
class FunctionArgMember : public FunctionArg<Argument>
{
public:
    typedef void (Object::*Method)(Argument);

    FunctionArgMember(Object* object, Method method) : mObject(object), mMethod(method) {}
    bool IsBoundTo(const void* object) const override { return object == mObject; }
    void Call(Argument argument) override { (mObject->*mMethod)(argument); }

private:
    Object* mObject;
    Method mMethod;
};

/// What a signal's connections hold.
typedef FunctionArg<SignalClient*> SignalFunction;

/// One callback in a signal's list.
struct Connection
{
    Connection* mNext;
    SignalFunction* mFunction; ///< owned
    Connection** mList;        ///< the owning list's first-connection pointer
    Connection* mTracking;     ///< owned; the connection in a client's list that removes this one
    uint16_t mUseCount;
    bool mPendingDeletion;
    bool mInList;

    /// Keeps the connection alive while it is used.
    void Hold();
    /// Frees a connection disconnected while held once the last hold goes.
    void Release();
    /// Frees the tracking connection, then this one (only marked while held): it leaves its
    /// list and its function object is deleted.
    void Free();
};

/// A signal: its connections, reached through the first one.
class SignalBase
{
public:
    SignalBase() = default;
    /// Disconnects everything.
    ~SignalBase();
    SignalBase(const SignalBase&) = delete;
    SignalBase& operator=(const SignalBase&) = delete;

    /// Calls each connection's function with the argument, in order; each is held while called.
    void Emit(SignalClient* argument);
    /// Frees every connection whose tracking connection sits in the client's list.
    void ClientGone(SignalClient* client);

    Connection* mFirst = nullptr;
};

/// An object that other signals' connections depend on: when it goes, they go.
class SignalClient
{
public:
    SignalClient() = default;
    virtual ~SignalClient();
    SignalClient(const SignalClient&) = delete;
    SignalClient& operator=(const SignalClient&) = delete;

    /// The tracking connections of the connections made with ConnectTracked.
    SignalBase mClientList;
};

/// Appends a connection holding the function object, which the connection then owns.
Connection* ConnectFunction(SignalBase* signal, SignalFunction* function);

/// Appends a connection calling object->method.
template <class Object>
Connection* Connect(SignalBase* signal, Object* object, void (Object::*method)(SignalClient*))
{
    return ConnectFunction(signal, new FunctionArgMember<SignalClient*, Object>(object, method));
}

/// Appends a connection that goes when the client goes.
Connection* ConnectTracked(SignalBase* signal, SignalFunction* function, SignalClient* client);
/// Frees the connection when it belongs to the signal.
void Disconnect(SignalBase* signal, Connection* connection);
void DisconnectObject(SignalBase* signal, const void* object);
void DisconnectAll(SignalBase* signal);
/// The connections not waiting to be freed.
int CountConnections(const SignalBase* signal);
bool HasConnections(const SignalBase* signal);
Connection* FindFunction(const SignalBase* signal, const FunctionBase* function);
Connection* FindObject(const SignalBase* signal, const void* object);
/// signal->ClientGone(client).
void ClientGone(SignalBase* signal, SignalClient* client);

} // namespace vqRTB
} // namespace zelsdk_2012_0

#endif
