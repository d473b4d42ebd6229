#ifndef ZEL_IO_KZELIOWORKER_H
#define ZEL_IO_KZELIOWORKER_H
// Internal: not part of the interface.

#include <atomic>

namespace zelsdk_2012_0 {

class KMpThread;
class KZelDocument;
class KZelIO;
class KZelSdkManager;

/// The two pointers a worker of a non-blocking import or export is started with.
struct KZelIOThreadArgs
{
    KZelIO* mIO;
    KZelDocument* mDocument;
};

/// The worker thread of a non-blocking import or export: it runs the whole read or write
/// while the caller polls. The busy flag is the one value both threads touch while the
/// worker runs; the result is read only after the worker has been joined. The manager of
/// the importer or exporter counts the worker among its running work until the process
/// has returned, so that its destruction can wait for it.
class KZelIOWorker
{
public:
    typedef bool (*Process)(KZelIO& io, KZelDocument* document);

    KZelIOWorker() = default;
    /// Waits for a worker still running.
    ~KZelIOWorker();
    KZelIOWorker(const KZelIOWorker&) = delete;
    KZelIOWorker& operator=(const KZelIOWorker&) = delete;

    /// Runs process(io, document) on a new thread, after waiting for an earlier worker. False,
    /// with the busy flag clear, when the thread cannot be started.
    bool Start(KZelIO& io, KZelDocument* document, Process process);
    /// True while the worker runs. Afterwards the first call joins it, puts its result in
    /// result and answers false; otherwise result is untouched.
    bool Poll(bool& result);
    /// Joins and releases the worker. Called on the worker itself it does nothing: a thread
    /// cannot wait for its own end.
    void Wait();
    bool IsBusy() const { return mBusy.load(std::memory_order_acquire); }
    /// Whether the calling thread is this worker.
    bool OnWorker() const;

private:
    static void Run(void* worker);
    void Release();

    KMpThread* mThread = nullptr;
    KZelIOThreadArgs* mArgs = nullptr;
    KZelSdkManager* mManager = nullptr;
    Process mProcess = nullptr;
    bool mResult = false;
    std::atomic<bool> mBusy{false};
};

} // namespace zelsdk_2012_0

#endif
