#ifndef ZEL_PLUGIN_HOST_KZELOBJECT_H
#define ZEL_PLUGIN_HOST_KZELOBJECT_H
// Internal: not part of the interface.

#include "plugin/host/kplug.h"
#include "plugin/host/kstring.h"

#include <cstddef>
#include <map>
#include <vector>

class KEntity;
class KObject;

/// The host's field stream of its own scene files (not the SDK's field engine of that name).
/// A partial project is a piece of such a stream kept in memory: written between
/// PartialProjectCreate and PartialProjectClose, which hands out its bytes, or read between
/// PartialProjectOpen and PartialProjectClose. Its bytes are the host's: the ASCII form holds
/// text, the binary form anything. The host's field layer reads and writes them through
/// PutBytes and GetBytes.
class KZel
{
public:
    /// The file the stream's partial project stands for.
    void PartialProjectSetFilePath(const char* path) { mFilePath = path; }
    const char* PartialProjectGetFilePath() const { return mFilePath.Buffer(); }

    /// Starts writing a project in binary or ASCII form; embed says whether media files go in
    /// with their bytes. A project still open is dropped.
    void PartialProjectCreate(bool binary, bool embed);
    /// Starts reading a project from a copy of the bytes, in binary or ASCII form. False, with
    /// nothing open, for null bytes of a non-zero size.
    bool PartialProjectOpen(const void* data, size_t size, bool binary);
    /// Ends the project. For a written one, data and size receive its bytes, which stay valid
    /// until the next project of this stream or its end, and binary whether they are in binary
    /// form; for a read one (or none) null, 0 and false. False when no project was open.
    bool PartialProjectClose(const void** data, size_t* size, bool* binary);

    bool IsPartialProjectOpen() const { return mMode != eClosed; }
    bool IsWriting() const { return mMode == eWriting; }
    bool IsBinary() const { return mBinary; }
    bool GetEmbedMedia() const { return mEmbed; }

    /// Appends bytes to the project being written; false when none is.
    bool PutBytes(const void* data, size_t size);
    /// Reads up to size bytes of the project being read; the count read (0 when none is).
    size_t GetBytes(void* data, size_t size);
    /// The bytes of the project being read that are left.
    size_t GetRemaining() const { return mMode == eReading ? mBytes.size() - mCursor : 0; }

private:
    enum EMode
    {
        eClosed,
        eWriting,
        eReading
    };
    KString mFilePath;
    EMode mMode = eClosed;
    bool mBinary = false;
    bool mEmbed = false;
    std::vector<unsigned char> mBytes;
    size_t mCursor = 0;
};

/// The host's storable bridge of one file operation: its field stream, and the host objects
/// registered with it by name.
class IZelObject
{
public:
    explicit IZelObject(KEntity* entity) : mEntity(entity) {}
    virtual ~IZelObject() = default;
    IZelObject(const IZelObject&) = delete;
    IZelObject& operator=(const IZelObject&) = delete;

    KEntity* GetEntity() const { return mEntity; }
    KZel& GetZel() { return mZel; }

    /// Registers the object under the name; a later registration of the name replaces the
    /// earlier one. False for a null object or an empty name.
    bool ObjectRegister(const char* name, KObject* object);
    /// The object registered under the name; null when there is none or it is gone.
    KObject* ObjectFind(const char* name) const;
    int GetRegisteredCount() const { return static_cast<int>(mObjects.size()); }

    /// The events generated on the bridge, in order (0 load begin, 1 retrieve end, 5 store
    /// start, 6 store end).
    const std::vector<int>& GetEvents() const { return mEvents; }
    void AddEvent(int code) { mEvents.push_back(code); }
    /// Whether objects storing into the bridge embed their media files.
    bool GetEmbedMedia() const { return mEmbedMedia; }
    void SetEmbedMedia(bool on) { mEmbedMedia = on; }

private:
    bool mEmbedMedia = false;
    KEntity* mEntity;
    KZel mZel;
    std::map<KString, HdlKPlug> mObjects;
    std::vector<int> mEvents;
};

/// The interface id under which a host object answers its storable interface.
constexpr int kInterfaceStorable = 1001;

/// How a host object stores its own data into the host's field stream of a bridge and reads
/// it back. The kind says which data (the object's own, its attribute's, its relations').
class IKStorable : public IObject
{
public:
    virtual bool ZelStore(IZelObject* bridge, int kind) = 0;
    virtual bool ZelRetrieve(IZelObject* bridge, int kind) = 0;
    /// The names by which Object_Create makes the object again ("ZelStorable/<type>", sub-type).
    virtual KString GetStorableTypeName() const { return KString(); }
    virtual KString GetStorableSubTypeName() const { return KString(); }
};

/// A new bridge for the entity (which may be null); deleted through its destructor.
IZelObject* KZelObjectCreate(KEntity* entity);
void KZelObject_GenerateEvent(IZelObject* bridge, int code, int reserved);

#endif
