#ifndef ZEL_PLUGIN_HOST_KMOTIONFILE_H
#define ZEL_PLUGIN_HOST_KMOTIONFILE_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"
#include "plugin/host/ktime.h"

#include <cstdint>

class IZelObject;

/// The host's interface ids of the two extra tables a motion file answers.
constexpr int kInterfaceCXObjectHolder = 1002;
constexpr int kInterfaceZelStorable = 1003;

/// The host's holder table of an object seen through its public SDK: IQuery and Destroy
/// forward to the object.
class ICXObjectHolder : public IObject
{
public:
    /// The object's component in the host's public SDK, made on first request.
    virtual void* GetCXHolder() = 0;
};

/// The host's storable table of a motion file, by which its scene file stores and reads it:
/// IQuery and Destroy forward to the object.
class IZelStorable : public IObject
{
public:
    virtual int64_t ZelGetObjectId() = 0;
    virtual const char* ZelGetObjectType() = 0;
    virtual const char* ZelGetObjectSubType() = 0;
    virtual bool ZelStore(IZelObject* stream) = 0;
    virtual bool ZelRetrieve(IZelObject* stream) = 0;
};

/// Bits of a motion file's flag byte.
enum EMotionFileFlag : uint8_t
{
    /// Made with new: Destroy deletes it.
    kMotionFileHeap = 0x20,
    /// The destructor skips the host's tear-down (the owner ran it).
    kMotionFileDetached = 0x40,
};

/// A motion file the host's story tool plays; plug-ins derive their own. The host keeps its
/// start and stop, its file names (a file name makes it read-only: it plays the file), a change
/// counter, content flags and whether it is loaded.
class KMotionFile : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    explicit KMotionFile(const char* name = "") : KObject(name) {}

    /// Deletes a heap-made file (flag byte 0x20), else only runs Destruct.
    virtual void Destroy(int) { delete this; }
    void Destroy() override { Destroy(0); }
    /// The tear-down the host runs before the memory goes.
    virtual void Destruct() {}

    /// Plays the file of its file name: LoadFile of it; the loaded byte tells the result.
    bool LoadScene()
    {
        mLoaded = LoadFile(mFileName.Buffer());
        return mLoaded;
    }
    virtual bool LoadFile(const char*) { return false; }
    bool IsReadOnly() const { return !mFileName.IsEmpty(); }

    // What the host's scene file keeps of a motion file: its description record.
    /// The record of the file in the stream; true, writing nothing, in the base.
    virtual bool WriteDescription(IZelObject*, const char*) { return true; }
    /// The file back from its record; true, reading nothing, in the base.
    virtual bool ReadDescription(IZelObject*) { return true; }
    /// The object's id in the host's scene file.
    int64_t ZelGetObjectId() { return GetPlugHdl().mId; }
    const char* ZelGetObjectType() const { return "MotionFile"; }
    /// The class's name.
    const char* ZelGetObjectSubType() const { return GetClassIdName(); }
    /// The description record, under the object's name.
    bool ZelStore(IZelObject* stream) { return stream && WriteDescription(stream, GetObjectName()); }
    bool ZelRetrieve(IZelObject* stream) { return stream && ReadDescription(stream); }
    /// The object's component in the host's public SDK.
    void* GetCXHolder();

    // The start and stop properties' stored values.
    KTime GetStartValue() const { return mStart; }
    KTime GetStopValue() const { return mStop; }
    void SetStartValue(KTime time) { mStart = time; }
    void SetStopValue(KTime time) { mStop = time; }

    KString mFileName;
    KString mRelativeFileName;
    int mChangeCounter = 0;
    /// 1: a stored curve has several layers; 2: a stored curve has a time warp.
    unsigned mContentFlags = 0;
    bool mLoaded = false;
    uint8_t mFlagByte = 0;

private:
    KTime mStart;
    KTime mStop;
};

#endif
