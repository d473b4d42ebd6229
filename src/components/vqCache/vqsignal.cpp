/*
 * Linked lists of callbacks whose nodes may go away while a list is being walked. Connecting
 * appends a node that owns its function object; emitting holds the node around its call, so that
 * freeing a held node merely marks it and the matching Release deletes it. A tracked callback is a
 * pair: one connection in the signal, and one in the client's list that calls the signal's
 * ClientGone. Whichever half goes first takes the other with it.
 */
#include "components/vqCache/vqsignal.h"

namespace zelsdk_2012_0 {
namespace vqRTB {

namespace {

bool Live(const Connection* connection) { return !connection->mPendingDeletion && connection->mFunction; }

template <class Matches>
Connection* FindLive(const SignalBase* signal, Matches matches)
{
    for (Connection* c = signal ? signal->mFirst : nullptr; c; c = c->mNext)
        if (Live(c) && matches(c))
            return c;
    return nullptr;
}

void Unlink(Connection* connection)
{
    // Walking by the address of the link treats the first node like the rest: in A, B, C, removing
    // B writes C into A's mNext, and removing A writes B into the signal's mFirst.
    for (Connection** link = connection->mList; link && *link; link = &(*link)->mNext) {
        if (*link == connection) {
            *link = connection->mNext;
            break;
        }
    }
    connection->mNext = nullptr;
    connection->mList = nullptr;
    connection->mInList = false;
}

// New connections go last, so that emitting calls them in the order they were connected.
Connection* Append(SignalBase* signal, SignalFunction* function, Connection* tracking)
{
    Connection* connection = new Connection{nullptr, function, &signal->mFirst, tracking, 0, false, true};
    Connection** link = &signal->mFirst;
    while (*link)
        link = &(*link)->mNext;
    *link = connection;
    return connection;
}

} // namespace

FunctionBase::~FunctionBase() = default;
bool FunctionBase::IsSame(const FunctionBase*) const { return false; }
bool FunctionBase::IsBoundTo(const void*) const { return false; }

void Connection::Hold() { ++mUseCount; }

void Connection::Release()
{
    // A Release without a Hold stays at zero; the unsigned 16-bit count would otherwise wrap to
    // 65535.
    if (mUseCount > 0)
        --mUseCount;
    if (mUseCount == 0 && mPendingDeletion)
        Free();
}

void Connection::Free()
{
    // The tracking half goes even while this connection is held. Clearing the field first keeps
    // the later Free from Release from freeing it again.
    if (Connection* tracking = mTracking) {
        mTracking = nullptr;
        tracking->Free();
    }
    if (mUseCount > 0) {
        mPendingDeletion = true;
        return;
    }
    if (mInList)
        Unlink(this);
    delete mFunction;
    delete this;
}

SignalBase::~SignalBase() { DisconnectAll(this); }

void SignalBase::Emit(SignalClient* argument)
{
    for (Connection* c = mFirst; c;) {
        c->Hold();
        if (Live(c))
            c->mFunction->Call(argument);
        // Read after the call, which may have changed the neighbours, and before Release, which
        // may delete this node.
        Connection* next = c->mNext;
        c->Release();
        c = next;
    }
}

void SignalBase::ClientGone(SignalClient* client)
{
    // Tracking connections are recognised by the list they sit in, since mList holds the address
    // of that list's mFirst.
    Connection** clientList = client ? &client->mClientList.mFirst : nullptr;
    for (Connection* c = mFirst; c;) {
        c->Hold();
        if (c->mTracking && c->mTracking->mList == clientList) {
            // The tracking connection is the one calling us: its own list frees it.
            c->mTracking = nullptr;
            c->Free();
        }
        Connection* next = c->mNext;
        c->Release();
        c = next;
    }
}

SignalClient::~SignalClient()
{
    // Signals are told while the tracking connections still sit in this list, because ClientGone
    // matches them by it.
    mClientList.Emit(this);
    DisconnectAll(&mClientList);
}

Connection* ConnectFunction(SignalBase* signal, SignalFunction* function)
{
    if (!signal || !function)
        return nullptr;
    return Append(signal, function, nullptr);
}

Connection* ConnectTracked(SignalBase* signal, SignalFunction* function, SignalClient* client)
{
    if (!signal || !function)
        return nullptr;
    Connection* tracking = client ? Connect(&client->mClientList, signal, &SignalBase::ClientGone) : nullptr;
    return Append(signal, function, tracking);
}

void Disconnect(SignalBase* signal, Connection* connection)
{
    if (signal && connection && connection->mList == &signal->mFirst)
        connection->Free();
}

void DisconnectObject(SignalBase* signal, const void* object)
{
    // The search starts over after Free, as the node may be deleted; a held one is marked, which
    // Live rejects, so the loop ends.
    while (Connection* c = FindLive(signal, [object](const Connection* x) { return x->mFunction->IsBoundTo(object); }))
        c->Free();
}

void DisconnectAll(SignalBase* signal)
{
    if (!signal)
        return;
    Connection* c = signal->mFirst;
    signal->mFirst = nullptr;
    while (c) {
        Connection* next = c->mNext;
        // Without a successor, an Emit that is inside this node's callback stops after it.
        c->mNext = nullptr;
        c->mList = nullptr;
        c->mInList = false;
        c->Free();
        c = next;
    }
}

int CountConnections(const SignalBase* signal)
{
    int count = 0;
    for (const Connection* c = signal ? signal->mFirst : nullptr; c; c = c->mNext)
        count += Live(c) ? 1 : 0;
    return count;
}

bool HasConnections(const SignalBase* signal) { return CountConnections(signal) > 0; }

Connection* FindFunction(const SignalBase* signal, const FunctionBase* function)
{
    return FindLive(signal, [function](const Connection* c) { return c->mFunction == function || c->mFunction->IsSame(function); });
}

Connection* FindObject(const SignalBase* signal, const void* object)
{
    return FindLive(signal, [object](const Connection* c) { return c->mFunction->IsBoundTo(object); });
}

void ClientGone(SignalBase* signal, SignalClient* client)
{
    if (signal)
        signal->ClientGone(client);
}

} // namespace vqRTB
} // namespace zelsdk_2012_0
