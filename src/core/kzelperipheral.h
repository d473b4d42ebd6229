#ifndef ZEL_CORE_KZELPERIPHERAL_H
#define ZEL_CORE_KZELPERIPHERAL_H

#include "core/karraytemplate.h"
#include "core/kset.h"
#include "core/kzelstream.h"

#include <cstdint>
#include <mutex>

namespace zelsdk_2012_0 {

class KZelObject;

/// How a peripheral reaches an object's content. The object core installs it at start-up
/// (core knows nothing of objects); until then every store and restore answers false.
struct KZelContentAccess
{
    /// Whether the object's content is in memory.
    bool (*IsLoaded)(KZelObject* object);
    /// Writes the content at the stream's position; true on success.
    bool (*WriteTo)(KZelObject* object, KZelStream& stream);
    /// Reads back what WriteTo wrote, from the stream's position; true on success.
    bool (*ReadFrom)(KZelObject* object, KZelStream& stream);
};

/// Installs the access (null uninstalls it). The structure must outlive its use.
void KZelSetContentAccess(const KZelContentAccess* access);

/// A store to which a document gives the bulky content of its objects and from which it
/// takes it back.
class KZelPeripheral
{
public:
    virtual ~KZelPeripheral();
    virtual void Clear() = 0;
    virtual bool StoreContent(KZelObject* object) = 0;
    virtual bool RestoreContent(KZelObject* object) = 0;
    virtual bool CanStore(KZelObject* object) = 0;
    virtual bool CanRestore(KZelObject* object) = 0;
};

/// One stored object: its block in the temporary file (-1: none).
struct KZelOffloadRecord
{
    KZelObject* mObject;
    int32_t mReserved0;
    int32_t mReserved1;
    int64_t mOffset;
};

/// Keeps content in one temporary file of the process, as blocks appended at its end: a marker
/// byte (255 live, 254 replaced) and what the object wrote. The file only grows until Clear.
/// A store that fails keeps the object's previous block as its content. Safe to share between
/// threads: one lock serialises every operation.
class TempFilePeripheral : public KZelPeripheral
{
public:
    TempFilePeripheral();
    ~TempFilePeripheral() override;
    TempFilePeripheral(const TempFilePeripheral&) = delete;
    TempFilePeripheral& operator=(const TempFilePeripheral&) = delete;

    /// Removes the file and every record, then starts a new file.
    void Clear() override;
    bool StoreContent(KZelObject* object) override;
    /// The record stays: the same content can be restored again.
    bool RestoreContent(KZelObject* object) override;
    bool CanStore(KZelObject* object) override { return object != nullptr; }
    bool CanRestore(KZelObject* object) override { return object != nullptr; }

    /// The stream over the temporary file, for inspection.
    KZelTempFileStream& GetStream() { return mStream; }

private:
    KZelOffloadRecord* FindRecord(KZelObject* object);
    bool WriteBlock(KZelObject* object, const KZelContentAccess& access, int64_t& offset);
    bool SetMarker(int64_t offset, unsigned char marker);
    void FreeRecords();

    std::recursive_mutex mLock;
    KZelTempFileStream mStream;
    KArrayTemplate<KZelOffloadRecord*> mRecords;
    KSet mIndex;
};

/// Keeps nothing: a store answers true and the content is dropped; a restore answers false.
class NullPeripheral : public KZelPeripheral
{
public:
    void Clear() override {}
    bool StoreContent(KZelObject*) override { return true; }
    bool RestoreContent(KZelObject*) override { return false; }
    bool CanStore(KZelObject* object) override { return object != nullptr; }
    bool CanRestore(KZelObject*) override { return false; }
};

/// The process's two peripherals, alive from load to unload; the temporary file is removed at
/// unload.
extern KZelPeripheral* TMPFILE_PERIPHERAL;
extern KZelPeripheral* NULL_PERIPHERAL;

} // namespace zelsdk_2012_0

#endif
