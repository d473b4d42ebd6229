/*
 * Turns the typed record of a chunk into file bytes and back, and allocates, copies, skips and
 * frees it. A Fields function names the members of a record type in file order, and the visitor
 * passed to it decides what happens to each member. Kind binds a record type and its visitors into
 * a row of function pointers, and KindOf picks the row by the chunk's id. The Ftk functions at the
 * end look up a node's row and call through it. Failures go to the toolkit's pending error, which
 * Reader and Writer check as they work.
 */
#include "formats/mesh/3ds/toolkit/chunkdata3ds.h"

#include "core/kzelmemoryallocator.h"
#include "formats/mesh/3ds/toolkit/chunkcatalog3ds.h"
#include "formats/mesh/3ds/toolkit/chunkid3ds.h"
#include "formats/mesh/3ds/toolkit/chunknode3ds.h"
#include "formats/mesh/3ds/toolkit/ftkfile3ds.h"

#include <cstring>
#include <vector>

namespace zelsdk_2012_0 {

namespace {

// A string limit that stands for the chunk's own length (XDATA strings).
constexpr uint32_t kChunkLengthLimit = UINT32_MAX;
// A key's frame takes 4 bytes and its flags 2. The spline values follow just when their flags are
// set, so a key can be no shorter.
constexpr uint32_t kKeyHeaderMinSize = 6;
constexpr uint64_t kMaxCount16 = 65535;

// Null or a count of 0 gives null without an error; a failed allocation gives null with
// ERR_NO_MEM. The block comes from ZelSdkMalloc because Releaser gives it back to ZelSdkFree. The
// bytes are copied as they stand, so T must hold no pointers of its own.
template <typename T>
T* Duplicate(const T* items, uint64_t count)
{
    if (!items || count == 0)
        return nullptr;
    T* copy = static_cast<T*>(ZelSdkMalloc(count * sizeof(T)));
    if (!copy) {
        FtkRaiseError(ERR_NO_MEM);
        return nullptr;
    }
    std::memcpy(copy, items, count * sizeof(T));
    return copy;
}

// The field lists, in file order. Each visitor below gives them one meaning: read, write,
// skip, duplicate the owned blocks, free them, or count the bytes of an element.

template <class V> void Fields(V& v, uint16_t& value) { v.Value(value); }
// With these overloads an array of plain numbers goes through the same Fields call as an array of
// structures.
template <class V> void Fields(V& v, uint32_t& value) { v.Value(value); }
template <class V> void Fields(V& v, float& value) { v.Value(value); }

// The order of the calls is the layout in the file. Moving one changes reading and writing alike,
// so files would still round-trip here but no longer match what other 3DS programs expect.
template <class V>
void Fields(V& v, point3ds& r)
{
    v.Value(r.x);
    v.Value(r.y);
    v.Value(r.z);
}

template <class V>
void Fields(V& v, fcolor3ds& r)
{
    v.Value(r.red);
    v.Value(r.green);
    v.Value(r.blue);
}

template <class V>
void Fields(V& v, kfrotkey3ds& r)
{
    v.Value(r.angle);
    v.Value(r.x);
    v.Value(r.y);
    v.Value(r.z);
}

template <class V>
void Fields(V& v, uvcoord3ds& r)
{
    v.Value(r.u);
    v.Value(r.v);
}

template <class V>
void Fields(V& v, meshface3ds& r)
{
    v.Value(r.v1);
    v.Value(r.v2);
    v.Value(r.v3);
    v.Value(r.flag);
}

template <class V> void Fields(V& v, intdata3ds& r) { v.Value(r.value); }
template <class V> void Fields(V& v, shortdata3ds& r) { v.Value(r.value); }
template <class V> void Fields(V& v, bytedata3ds& r) { v.Value(r.value); }
template <class V> void Fields(V& v, floatdata3ds& r) { v.Value(r.value); }

template <class V>
void Fields(V& v, color24data3ds& r)
{
    v.Value(r.red);
    v.Value(r.green);
    v.Value(r.blue);
}

template <class V>
void Fields(V& v, stringdata3ds& r)
{
    // The tag is asked because stringdata3ds serves many ids: strings of the two XDATA ids may be
    // as long as their chunk, the others are held to kFtkNameLimit.
    const bool xdata = v.Tag() == XDATA_APPNAME || v.Tag() == XDATA_STRING;
    v.String(r.text, xdata ? kChunkLengthLimit : kFtkNameLimit);
}

template <class V> void Fields(V& v, rawdata3ds& r) { v.Raw(r.size, r.bytes); }

template <class V>
void Fields(V& v, fogdata3ds& r)
{
    v.Value(r.nearplane);
    v.Value(r.neardensity);
    v.Value(r.farplane);
    v.Value(r.fardensity);
}

template <class V>
void Fields(V& v, distancecuedata3ds& r)
{
    v.Value(r.nearplane);
    v.Value(r.neardim);
    v.Value(r.farplane);
    v.Value(r.fardim);
}

template <class V>
void Fields(V& v, layerfogdata3ds& r)
{
    v.Value(r.zmin);
    v.Value(r.zmax);
    v.Value(r.density);
    v.Value(r.flags);
}

template <class V>
void Fields(V& v, viewdata3ds& r)
{
    v.Value(r.width);
    // A nested structure is visited by its own Fields, so its members sit inline, with no header
    // between.
    Fields(v, r.target);
}

template <class V>
void Fields(V& v, userviewdata3ds& r)
{
    v.Value(r.width);
    v.Value(r.horizontalangle);
    v.Value(r.verticalangle);
    v.Value(r.bankangle);
    Fields(v, r.target);
}

template <class V>
void Fields(V& v, viewportlayoutdata3ds& r)
{
    for (uint16_t& value : r.values)
        v.Value(value);
}

template <class V>
void Fields(V& v, viewportdata3ds& r)
{
    for (uint16_t& value : r.values)
        v.Value(value);
    v.Value(r.zoom);
    Fields(v, r.center);
    v.Value(r.horizontalangle);
    v.Value(r.verticalangle);
    v.Fixed(r.cameraname, kFtkViewportCameraSize);
}

template <class V>
void Fields(V& v, viewportsizedata3ds& r)
{
    v.Value(r.x);
    v.Value(r.y);
    v.Value(r.width);
    v.Value(r.height);
}

template <class V> void Fields(V& v, pointarraydata3ds& r) { v.Array(r.count, r.points); }
template <class V> void Fields(V& v, pointflagarraydata3ds& r) { v.Array(r.count, r.flags); }
template <class V> void Fields(V& v, facearraydata3ds& r) { v.Array(r.count, r.faces); }
template <class V> void Fields(V& v, texvertsdata3ds& r) { v.Array(r.count, r.texverts); }
// No count is stored for smoothing groups: the reader works it out from the bytes left in the
// chunk, so nothing else may follow the groups there.
template <class V> void Fields(V& v, smoothgroupdata3ds& r) { v.RestArray(r.count, r.groups); }

template <class V>
void Fields(V& v, meshmatgroupdata3ds& r)
{
    v.String(r.materialname, kFtkNameLimit);
    v.Array(r.count, r.faces);
}

template <class V>
void Fields(V& v, meshmatrixdata3ds& r)
{
    for (float& value : r.xmatrix)
        v.Value(value);
}

template <class V>
void Fields(V& v, meshtextureinfodata3ds& r)
{
    v.Value(r.maptype);
    v.Value(r.tilex);
    v.Value(r.tiley);
    Fields(v, r.iconpos);
    v.Value(r.iconscaling);
    for (float& value : r.xmatrix)
        v.Value(value);
    v.Value(r.iconwidth);
    v.Value(r.iconheight);
    v.Value(r.cylinderheight);
}

template <class V>
void Fields(V& v, boxmapdata3ds& r)
{
    for (char*& name : r.names)
        v.String(name, kFtkNameLimit);
}

template <class V> void Fields(V& v, directlightdata3ds& r) { Fields(v, r.position); }

template <class V>
void Fields(V& v, dlspotlightdata3ds& r)
{
    Fields(v, r.target);
    v.Value(r.hotspot);
    v.Value(r.falloff);
}

template <class V>
void Fields(V& v, localshadowdata3ds& r)
{
    v.Value(r.bias);
    v.Value(r.filter);
    v.Value(r.mapsize);
}

template <class V>
void Fields(V& v, cameradata3ds& r)
{
    Fields(v, r.position);
    Fields(v, r.target);
    v.Value(r.bank);
    v.Value(r.focal);
}

template <class V>
void Fields(V& v, camrangesdata3ds& r)
{
    v.Value(r.nearplane);
    v.Value(r.farplane);
}

template <class V>
void Fields(V& v, acubicdata3ds& r)
{
    v.Value(r.shadelevel);
    v.Value(r.antialias);
    v.Value(r.flags);
    v.Value(r.mapsize);
    v.Value(r.framestep);
}

template <class V>
void Fields(V& v, kfsegdata3ds& r)
{
    v.Value(r.first);
    v.Value(r.last);
}

template <class V>
void Fields(V& v, kfhdrdata3ds& r)
{
    v.Value(r.revision);
    v.String(r.filename, kFtkKfFileNameLimit);
    v.Value(r.animlength);
}

template <class V>
void Fields(V& v, nodehdrdata3ds& r)
{
    v.String(r.name, kFtkNameLimit);
    v.Value(r.flags1);
    v.Value(r.flags2);
    v.Value(r.parentindex);
}

template <class V>
void Fields(V& v, boundboxdata3ds& r)
{
    Fields(v, r.min);
    Fields(v, r.max);
}

template <class V>
void Fields(V& v, trackhdr3ds& r)
{
    v.Value(r.flags);
    v.Value(r.reserved1);
    v.Value(r.reserved2);
    v.Value(r.keycount);
    // The keys must come last: Keys needs the count that the line above has just read, and it
    // takes the type of the values from the chunk's tag.
    v.Keys(r);
}

// Bytes an element takes in the file.
class Counter
{
public:
    // Counter has no String or Array, so FileSize compiles for elements made of plain numbers; an
    // element with a string of its own has no fixed size to count.
    template <typename T>
    void Value(T&) { mBytes += sizeof(T); }
    uint32_t Bytes() const { return mBytes; }

private:
    uint32_t mBytes = 0;
};

template <typename T>
uint32_t FileSize()
{
    // The result can differ from sizeof(T), which includes padding, so bounds checks and block
    // reads must use this figure. A point of three floats gives 12.
    Counter counter;
    T element{};
    Fields(counter, element);
    return counter.Bytes();
}

// Bytes a track value takes in the file, at the least.
uint32_t TrackValueFileSize(int32_t tag)
{
    // Morph names are strings of unknown length, so their least size is the closing zero.
    // HIDE_TRACK_TAG keys have no value and give 0.
    switch (tag) {
    case POS_TRACK_TAG:
    case SCL_TRACK_TAG:
    case COL_TRACK_TAG:
        return 12;
    case ROT_TRACK_TAG:
        return 16;
    case FOV_TRACK_TAG:
    case ROLL_TRACK_TAG:
    case HOT_TRACK_TAG:
    case FALL_TRACK_TAG:
        return 4;
    case MORPH_TRACK_TAG:
        return 1;
    default:
        return 0;
    }
}

// Calls f with a typed pointer to the value array of a track (none for HIDE_TRACK_TAG).
template <class F>
void WithTrackValues(int32_t tag, void* values, F&& f)
{
    // Turns the tag into a type in one place: f is a generic lambda, instantiated for each element
    // type and called at most once. The types here must agree with the sizes in
    // TrackValueFileSize, or Reader::Keys would check the key count against the wrong size.
    switch (tag) {
    case POS_TRACK_TAG:
    case SCL_TRACK_TAG:
        f(static_cast<point3ds*>(values));
        break;
    case ROT_TRACK_TAG:
        f(static_cast<kfrotkey3ds*>(values));
        break;
    case COL_TRACK_TAG:
        f(static_cast<fcolor3ds*>(values));
        break;
    case FOV_TRACK_TAG:
    case ROLL_TRACK_TAG:
    case HOT_TRACK_TAG:
    case FALL_TRACK_TAG:
        f(static_cast<float*>(values));
        break;
    case MORPH_TRACK_TAG:
        f(static_cast<morphname3ds*>(values));
        break;
    default:
        break;
    }
}

/// Values of an array read in one piece, decoded as the file holds them (little-endian).
class BlockDecoder
{
public:
    // The decoder knows no end, so the caller must hand over at least as many bytes as the Fields
    // calls will take. ReadItems sizes its block with FileSize for this.
    explicit BlockDecoder(const uint8_t* bytes) : mNext(bytes) {}

    template <typename T>
    void Value(T& value)
    {
        static_assert(sizeof(T) <= sizeof(uint32_t), "a value of the file");
        uint32_t bits = 0;
        // The first byte is the lowest: the bytes 2C 01 give 0x012C, which is 300. The memcpy
        // after the loop lets floats use the same path, as their bits must be kept and not
        // converted like a number.
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<uint32_t>(mNext[i]) << (8 * i);
        std::memcpy(&value, &bits, sizeof(T));
        mNext += sizeof(T);
    }

private:
    const uint8_t* mNext;
};

// Fills a zeroed record from the current file position. Counts are compared with the bytes left in
// the chunk before memory is asked for, so a false count ends in an error and not in a huge
// allocation.
class Reader
{
public:
    explicit Reader(chunknode3ds* node) : mNode(node) {}
    int32_t Tag() const { return mNode->tag; }

    // Once a read has failed the rest of the record stays zero, with one error for it.
    template <typename T>
    void Value(T& value)
    {
        value = FtkErrorPending() ? T{} : Read(static_cast<T*>(nullptr));
    }

    void String(char*& text, uint32_t limit)
    {
        if (!FtkErrorPending())
            text = FtkReadString(limit == kChunkLengthLimit ? mNode->length : limit);
    }
    void Fixed(char* buffer, uint32_t size) { FtkReadFixedString(buffer, size); }

    template <typename T>
    void Array(uint16_t& count, T*& items)
    {
        count = FtkReadShort();
        ReadItems(count, items);
    }
    // An array whose count is what the rest of the chunk holds.
    template <typename T>
    void RestArray(uint16_t& count, T*& items)
    {
        // The division drops an incomplete last item: with 4-byte items, 10 bytes left give 2.
        // More than 65535 items cannot be held in the 16-bit count.
        const uint64_t available = FtkBytesLeft() / FileSize<T>();
        if (available > kMaxCount16) {
            FtkRaiseError(ERR_INVALID_CHUNK);
            count = 0;
            return;
        }
        count = static_cast<uint16_t>(available);
        ReadItems(count, items);
    }
    void Raw(uint32_t& size, uint8_t*& bytes)
    {
        const uint64_t available = FtkBytesLeft();
        // The size stays 0 until the block exists, so a failure leaves an empty record and not a
        // size without bytes.
        size = 0;
        if (available == 0)
            return;
        bytes = static_cast<uint8_t*>(ZelSdkMalloc(available));
        if (!bytes) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
        size = static_cast<uint32_t>(available);
        FtkReadBytes(bytes, size);
    }
    void Keys(trackhdr3ds& track)
    {
        const uint32_t valueSize = FtkTrackValueSize(Tag());
        // The least a key can take in the file: for POS_TRACK_TAG 6 + 12 = 18 bytes. With 40 bytes
        // left, 40 / 18 allows 2 keys, so a count of 3 is refused before any memory is taken.
        const uint64_t perKey = kKeyHeaderMinSize + TrackValueFileSize(Tag());
        if (FtkErrorPending() || track.keycount > FtkBytesLeft() / perKey) {
            if (!FtkErrorPending())
                FtkRaiseError(ERR_READING_FILE);
            // The count must match the missing arrays, or later visitors would look for keys that
            // are not there.
            track.keycount = 0;
            return;
        }
        if (track.keycount == 0)
            return;
        // Zeroed memory matters here: ReadKeyHeader fills a spline value just when its flag is
        // set, and after a read error the keys not reached stay 0 while keycount keeps its value.
        track.keyhdrs = static_cast<keyheader3ds*>(ZelSdkCalloc(track.keycount, sizeof(keyheader3ds)));
        if (valueSize > 0)
            track.values = ZelSdkCalloc(track.keycount, valueSize);
        if (!track.keyhdrs || (valueSize > 0 && !track.values)) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
        for (uint32_t i = 0; i < track.keycount && !FtkErrorPending(); ++i) {
            ReadKeyHeader(track.keyhdrs[i]);
            WithTrackValues(Tag(), track.values, [&](auto* values) { ReadValue(values[i]); });
        }
    }

private:
    static uint8_t Read(uint8_t*) { return FtkReadByte(); }
    static uint16_t Read(uint16_t*) { return FtkReadShort(); }
    static int16_t Read(int16_t*) { return static_cast<int16_t>(FtkReadShort()); }
    static uint32_t Read(uint32_t*) { return FtkReadLong(); }
    static int32_t Read(int32_t*) { return static_cast<int32_t>(FtkReadLong()); }
    static float Read(float*) { return FtkReadFloat(); }

    template <typename T>
    void ReadItems(uint16_t count, T*& items)
    {
        // On failure items stays null while count keeps the number read. Writer refuses such a
        // pair, and Duplicator sets the count of its copy to 0.
        items = nullptr;
        if (count == 0 || FtkErrorPending())
            return;
        if (static_cast<uint64_t>(count) * FileSize<T>() > FtkBytesLeft()) {
            FtkRaiseError(ERR_READING_FILE);
            return;
        }
        items = static_cast<T*>(ZelSdkCalloc(count, sizeof(T)));
        if (!items) {
            FtkRaiseError(ERR_NO_MEM);
            return;
        }
        // One read for the whole array: a mesh holds tens of thousands of values.
        std::vector<uint8_t> bytes(static_cast<size_t>(count) * FileSize<T>());
        FtkReadBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        BlockDecoder decoder(bytes.data());
        for (uint16_t i = 0; i < count; ++i)
            Fields(decoder, items[i]);
    }
    void ReadKeyHeader(keyheader3ds& key)
    {
        key.frame = FtkReadLong();
        key.flags = FtkReadShort();
        // The five optional values follow in the order of these tests, which Writer::KeyHeader
        // must repeat exactly.
        if (key.flags & kKeyUsesTension)
            key.tension = FtkReadFloat();
        if (key.flags & kKeyUsesContinuity)
            key.continuity = FtkReadFloat();
        if (key.flags & kKeyUsesBias)
            key.bias = FtkReadFloat();
        if (key.flags & kKeyUsesEaseTo)
            key.easeto = FtkReadFloat();
        if (key.flags & kKeyUsesEaseFrom)
            key.easefrom = FtkReadFloat();
    }
    template <typename T>
    void ReadValue(T& value) { Fields(*this, value); }
    void ReadValue(morphname3ds& name) { FtkReadStringInto(name, kFtkMorphNameSize); }

    chunknode3ds* mNode;
};

/// Writes a record at the current file's position. The bytes gather in a block of the
/// writer's own and go to the file a block at a time: a record is mostly arrays of 2- and
/// 4-byte values. After the first error nothing more is written; a file with an error pending
/// never replaces its target.
class Writer
{
public:
    // Starting stopped when an error is already pending keeps a later record from being written
    // after a failed one.
    explicit Writer(chunknode3ds* node) : mNode(node), mStopped(FtkErrorPending()) {}
    // The last partial block goes out here, so an error in that write shows up only once the
    // writer is gone. Visit ends the writer's scope right after Fields.
    ~Writer() { Flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    int32_t Tag() const { return mNode->tag; }

    template <typename T>
    void Value(T value)
    {
        static_assert(sizeof(T) <= sizeof(uint32_t), "a value of the file");
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        // A value is never split over two blocks. The flush comes before the test of mStopped
        // because a failed write sets it.
        if (mUsed + sizeof(T) > sizeof(mBlock))
            Flush();
        if (mStopped)
            return;
        for (size_t i = 0; i < sizeof(T); ++i)
            mBlock[mUsed + i] = static_cast<uint8_t>(bits >> (8 * i));
        mUsed += sizeof(T);
    }

    // A string the reader would refuse is refused here too, so that every file written reads.
    void String(char*& text, uint32_t limit)
    {
        // The limit counts characters without the closing zero, and a text of exactly limit
        // characters passes. With kChunkLengthLimit no length is refused here.
        if (text && limit != kChunkLengthLimit && std::strlen(text) > limit) {
            Raise(ERR_STRING_TOO_LONG);
            return;
        }
        const char* written = text ? text : "";
        Bytes(written, std::strlen(written) + 1);
    }
    /// The text's characters, then zeros up to size.
    void Fixed(const char* buffer, uint32_t size)
    {
        // With size 8, "Cam" gives 3 characters and 5 zeros. A text that fills the size gets no
        // closing zero.
        const uint32_t used = buffer ? static_cast<uint32_t>(strnlen(buffer, size)) : 0;
        Bytes(buffer, used);
        for (uint32_t i = used; i < size; ++i)
            Value(uint8_t{0});
    }

    template <typename T>
    void Array(uint16_t& count, T*& items)
    {
        Value(count);
        RestArray(count, items);
    }
    template <typename T>
    void RestArray(uint16_t& count, T*& items)
    {
        if (count > 0 && !items) {
            Raise(ERR_INVALID_DATA);
            return;
        }
        for (uint16_t i = 0; i < count && !mStopped; ++i)
            Fields(*this, items[i]);
    }
    void Raw(uint32_t& size, uint8_t*& bytes)
    {
        if (size > 0 && !bytes) {
            Raise(ERR_INVALID_DATA);
            return;
        }
        Bytes(bytes, size);
    }
    void Keys(trackhdr3ds& track)
    {
        if (track.keycount == 0)
            return;
        // Both arrays must be there when there are keys. FtkAllocChunkData hands out tracks with a
        // count of 1 and no arrays, and such a track is refused until it is filled.
        if (!track.keyhdrs || (FtkTrackValueSize(Tag()) > 0 && !track.values)) {
            Raise(ERR_INVALID_DATA);
            return;
        }
        for (uint32_t i = 0; i < track.keycount && !mStopped; ++i) {
            KeyHeader(track.keyhdrs[i]);
            WithTrackValues(Tag(), track.values, [&](auto* values) { KeyValue(values[i]); });
        }
    }

private:
    void Raise(int32_t code)
    {
        FtkRaiseError(code);
        mStopped = true;
    }
    void Flush()
    {
        if (!mStopped && mUsed > 0) {
            FtkWriteBytes(mBlock, static_cast<uint32_t>(mUsed));
            mStopped = FtkErrorPending();
        }
        mUsed = 0;
    }
    void Bytes(const void* bytes, size_t count)
    {
        if (mUsed + count > sizeof(mBlock))
            Flush();
        if (mStopped || count == 0)
            return;
        // Too big for the block even when that is empty, so it goes straight to the file. The
        // flush above has already sent what was gathered, which keeps the bytes in order.
        if (count > sizeof(mBlock)) {
            FtkWriteBytes(bytes, static_cast<uint32_t>(count));
            mStopped = FtkErrorPending();
            return;
        }
        std::memcpy(mBlock + mUsed, bytes, count);
        mUsed += count;
    }
    void KeyHeader(const keyheader3ds& key)
    {
        Value(key.frame);
        Value(key.flags);
        if (key.flags & kKeyUsesTension)
            Value(key.tension);
        if (key.flags & kKeyUsesContinuity)
            Value(key.continuity);
        if (key.flags & kKeyUsesBias)
            Value(key.bias);
        if (key.flags & kKeyUsesEaseTo)
            Value(key.easeto);
        if (key.flags & kKeyUsesEaseFrom)
            Value(key.easefrom);
    }
    template <typename T>
    void KeyValue(T& value) { Fields(*this, value); }
    // A morph name is written with one closing zero and no padding: "Arm" takes 4 bytes. Counting
    // stops one short of the buffer's size so that the zero has room.
    void KeyValue(morphname3ds& name) { Fixed(name, static_cast<uint32_t>(strnlen(name, kFtkMorphNameSize - 1)) + 1); }

    chunknode3ds* mNode;
    bool mStopped;
    size_t mUsed = 0;
    uint8_t mBlock[16 * 1024];
};

// Moves past the fields without keeping them.
class Skipper
{
public:
    explicit Skipper(chunknode3ds* node) : mNode(node) {}
    int32_t Tag() const { return mNode->tag; }

    template <typename T>
    void Value(T&) { FtkSkipBytes(sizeof(T)); }
    void String(char*&, uint32_t limit)
    {
        // The length of a string is known only by reading it to its end, so it is read and freed
        // at once. The limit must be the one Reader uses, so that both stop at the same byte.
        if (!FtkErrorPending())
            ZelSdkFree(FtkReadString(limit == kChunkLengthLimit ? mNode->length : limit));
    }
    void Fixed(char*, uint32_t size) { FtkSkipBytes(size); }
    template <typename T>
    void Array(uint16_t&, T*&)
    {
        // The stored count has to be read, because the number of bytes to pass follows from it.
        // The record's own count stays untouched.
        const uint16_t count = FtkReadShort();
        if (!FtkErrorPending())
            FtkSkipBytes(static_cast<uint64_t>(count) * FileSize<T>());
    }
    template <typename T>
    void RestArray(uint16_t&, T*&) { FtkSkipBytes(FtkBytesLeft()); }
    void Raw(uint32_t&, uint8_t*&) { FtkSkipBytes(FtkBytesLeft()); }
    void Keys(trackhdr3ds&) { FtkSkipBytes(FtkBytesLeft()); }

private:
    chunknode3ds* mNode;
};

// Replaces every block a shallow copy shares with its source by a copy of its own (null, and
// a count of 0, when the copy cannot be made).
class Duplicator
{
public:
    explicit Duplicator(chunknode3ds* node) : mNode(node) {}
    int32_t Tag() const { return mNode->tag; }

    template <typename T>
    void Value(T&) {}
    void String(char*& text, uint32_t)
    {
        if (text)
            text = FtkStrDup(text);
    }
    void Fixed(char*, uint32_t) {}
    template <typename T>
    void Array(uint16_t& count, T*& items)
    {
        // items still points at the source's block when Duplicate reads it, and the assignment
        // then ends the sharing. If the block stayed shared, freeing both records would free it
        // twice.
        items = Duplicate(items, count);
        if (!items)
            count = 0;
    }
    template <typename T>
    void RestArray(uint16_t& count, T*& items) { Array(count, items); }
    void Raw(uint32_t& size, uint8_t*& bytes)
    {
        bytes = Duplicate(bytes, size);
        if (!bytes)
            size = 0;
    }
    void Keys(trackhdr3ds& track)
    {
        const uint32_t valueSize = FtkTrackValueSize(Tag());
        const bool complete = track.keyhdrs && (valueSize == 0 || track.values);
        track.keyhdrs = Duplicate(track.keyhdrs, complete ? track.keycount : 0);
        track.values = valueSize == 0 ? nullptr
                                      : Duplicate(static_cast<uint8_t*>(track.values),
                                                  complete ? static_cast<uint64_t>(track.keycount) * valueSize : 0);
        // By now both pointers are copies or null and no longer the source's blocks, so freeing
        // them leaves the source whole. A track that needs values is copied with both arrays or
        // with none.
        if (!track.keyhdrs || (valueSize > 0 && !track.values)) {
            ZelSdkFree(track.keyhdrs);
            ZelSdkFree(track.values);
            track.keyhdrs = nullptr;
            track.values = nullptr;
            track.keycount = 0;
        }
    }

private:
    chunknode3ds* mNode;
};

// Frees the blocks a record points to. The record itself is left to FtkFreeChunkData, which must
// come here first, while the pointers can still be read.
class Releaser
{
public:
    explicit Releaser(chunknode3ds* node) : mNode(node) {}
    int32_t Tag() const { return mNode->tag; }

    template <typename T>
    void Value(T&) {}
    void String(char*& text, uint32_t)
    {
        ZelSdkFree(text);
        text = nullptr;
    }
    void Fixed(char*, uint32_t) {}
    template <typename T>
    void Array(uint16_t& count, T*& items)
    {
        ZelSdkFree(items);
        items = nullptr;
        count = 0;
    }
    template <typename T>
    void RestArray(uint16_t& count, T*& items) { Array(count, items); }
    void Raw(uint32_t& size, uint8_t*& bytes)
    {
        ZelSdkFree(bytes);
        bytes = nullptr;
        size = 0;
    }
    void Keys(trackhdr3ds& track)
    {
        ZelSdkFree(track.keyhdrs);
        ZelSdkFree(track.values);
        track.keyhdrs = nullptr;
        track.values = nullptr;
    }

private:
    chunknode3ds* mNode;
};

// What the engine does with the data of one kind of chunk.
struct RecordKind
{
    chunkshape3ds shape;
    size_t size; // of the record; 0 for none
    // The void pointer must lead to a record of the row's own type. The row for containers has
    // null in all five functions, so a pointer is tested before the call unless the shape already
    // rules that out.
    void (*read)(chunknode3ds*, void*);
    void (*write)(chunknode3ds*, void*);
    void (*skip)(chunknode3ds*);
    void (*duplicate)(chunknode3ds*, void*);
    void (*release)(chunknode3ds*, void*);
};

template <class Visitor, typename T>
void Visit(chunknode3ds* node, void* record)
{
    // The cast relies on the tag: it must be the one the record was made for. The visitor's
    // destructor runs on return, which is when Writer sends its last block.
    Visitor visitor(node);
    Fields(visitor, *static_cast<T*>(record));
}

template <typename T>
void Skip(chunknode3ds* node)
{
    Skipper skipper(node);
    T ignored{};
    Fields(skipper, ignored);
}

// A new record type needs a Fields function, a row in KindOf and a case there for its id.
template <typename T>
constexpr RecordKind Kind(chunkshape3ds shape)
{
    return {shape, sizeof(T), &Visit<Reader, T>, &Visit<Writer, T>, &Skip<T>, &Visit<Duplicator, T>,
            &Visit<Releaser, T>};
}

// Containers have no data of their own. The size of 0 makes FtkAllocChunkData leave data null
// without an error.
constexpr RecordKind kContainerKind{kChunkContainer, 0, nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr RecordKind kRawKind = Kind<rawdata3ds>(kChunkRaw);
// The same record as in kRawKind, but FtkSkipChunkData leaves the file at the sub-chunks instead
// of jumping past the chunk.
constexpr RecordKind kRawWithChildrenKind = Kind<rawdata3ds>(kChunkRawWithChildren);
// The parent name neither comes from the file nor goes to it: decoding and writing both turn this
// shape away, while copying and freeing work as usual.
constexpr RecordKind kParentNameKind = Kind<stringdata3ds>(kChunkMemoryOnly);

const RecordKind& KindOf(int32_t tag)
{
    // The rows are static, so the returned reference stays good for the whole run. One record type
    // may appear with two shapes, as stringdata3ds does: NAMED_OBJECT has sub-chunks after its
    // string, the kString ids do not.
    static constexpr RecordKind kInt = Kind<intdata3ds>(kChunkRecord);
    static constexpr RecordKind kShort = Kind<shortdata3ds>(kChunkRecord);
    static constexpr RecordKind kByte = Kind<bytedata3ds>(kChunkRecord);
    static constexpr RecordKind kFloat = Kind<floatdata3ds>(kChunkRecord);
    static constexpr RecordKind kColor24 = Kind<color24data3ds>(kChunkRecord);
    static constexpr RecordKind kColorF = Kind<fcolor3ds>(kChunkRecord);
    static constexpr RecordKind kPoint = Kind<point3ds>(kChunkRecord);
    static constexpr RecordKind kString = Kind<stringdata3ds>(kChunkRecord);
    static constexpr RecordKind kLayerFog = Kind<layerfogdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kGradient = Kind<floatdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kFog = Kind<fogdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kDistanceCue = Kind<distancecuedata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kView = Kind<viewdata3ds>(kChunkRecord);
    static constexpr RecordKind kUserView = Kind<userviewdata3ds>(kChunkRecord);
    static constexpr RecordKind kNamedObject = Kind<stringdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kPointArray = Kind<pointarraydata3ds>(kChunkRecord);
    static constexpr RecordKind kPointFlags = Kind<pointflagarraydata3ds>(kChunkRecord);
    static constexpr RecordKind kFaceArray = Kind<facearraydata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kMatGroup = Kind<meshmatgroupdata3ds>(kChunkRecord);
    static constexpr RecordKind kTexVerts = Kind<texvertsdata3ds>(kChunkRecord);
    static constexpr RecordKind kSmoothGroup = Kind<smoothgroupdata3ds>(kChunkRecord);
    static constexpr RecordKind kMeshMatrix = Kind<meshmatrixdata3ds>(kChunkRecord);
    static constexpr RecordKind kTextureInfo = Kind<meshtextureinfodata3ds>(kChunkRecord);
    static constexpr RecordKind kBoxMap = Kind<boxmapdata3ds>(kChunkRecord);
    static constexpr RecordKind kDirectLight = Kind<directlightdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kSpotlight = Kind<dlspotlightdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kLocalShadow = Kind<localshadowdata3ds>(kChunkRecord);
    static constexpr RecordKind kCamera = Kind<cameradata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kCamRanges = Kind<camrangesdata3ds>(kChunkRecord);
    static constexpr RecordKind kViewportLayout = Kind<viewportlayoutdata3ds>(kChunkRecordThenChildren);
    static constexpr RecordKind kViewportData = Kind<viewportdata3ds>(kChunkRecord);
    static constexpr RecordKind kViewportSize = Kind<viewportsizedata3ds>(kChunkRecord);
    static constexpr RecordKind kAcubic = Kind<acubicdata3ds>(kChunkRecord);
    static constexpr RecordKind kKfSeg = Kind<kfsegdata3ds>(kChunkRecord);
    static constexpr RecordKind kKfHdr = Kind<kfhdrdata3ds>(kChunkRecord);
    static constexpr RecordKind kNodeHdr = Kind<nodehdrdata3ds>(kChunkRecord);
    static constexpr RecordKind kBoundBox = Kind<boundboxdata3ds>(kChunkRecord);
    static constexpr RecordKind kTrack = Kind<trackhdr3ds>(kChunkRecord);

    switch (tag) {
    case NULL_CHUNK:
    case SOLID_BGND:
    case AMBIENT_LIGHT:
    case DEFAULT_VIEW:
    case MDATA:
    case MLIBMAGIC:
    case N_TRI_OBJECT:
    case M3DMAGIC:
    case XDATA_SECTION:
    case MAT_ENTRY:
    case MAT_AMBIENT:
    case MAT_DIFFUSE:
    case MAT_SPECULAR:
    case MAT_SHININESS:
    case MAT_SHIN2PCT:
    case MAT_SHIN3PCT:
    case MAT_TRANSPARENCY:
    case MAT_XPFALL:
    case MAT_REFBLUR:
    case MAT_SELF_ILPCT:
    case MAT_TEXMAP:
    case MAT_TEX2MAP:
    case MAT_SPECMAP:
    case MAT_OPACMAP:
    case MAT_REFLMAP:
    case MAT_BUMPMAP:
    case MAT_SHINMAP:
    case MAT_SELFIMAP:
    case MAT_TEXMASK:
    case MAT_TEX2MASK:
    case MAT_OPACMASK:
    case MAT_BUMPMASK:
    case MAT_SHINMASK:
    case MAT_SPECMASK:
    case MAT_SELFIMASK:
    case MAT_REFLMASK:
    case KFDATA:
    case AMBIENT_NODE_TAG:
    case OBJECT_NODE_TAG:
    case CAMERA_NODE_TAG:
    case TARGET_NODE_TAG:
    case LIGHT_NODE_TAG:
    case L_TARGET_NODE_TAG:
    case SPOTLIGHT_NODE_TAG:
    case CMAGIC:
        return kContainerKind;
    case SMAGIC:
    case LMAGIC:
    case MATMAGIC:
    case XDATA_ENTRY:
    case VPDATA:
        return kRawWithChildrenKind;
    case PARENT_NAME:
        return kParentNameKind;
    case M3D_VERSION:
    case MESH_VERSION:
    case SHADOW_RANGE:
    case KFCURTIME:
        return kInt;
    case INT_PERCENTAGE:
    case SHADOW_MAP_SIZE:
    case SHADOW_SAMPLES:
    case MAT_SHADING:
    case MAT_BUMP_PERCENT:
    case MAT_MAP_TILING:
    case NODE_ID:
        return kShort;
    case MESH_COLOR:
        return kByte;
    case FLOAT_PERCENTAGE:
    case MASTER_SCALE:
    case LO_SHADOW_BIAS:
    case HI_SHADOW_BIAS:
    case SHADOW_FILTER:
    case RAY_BIAS:
    case DL_SPOT_ROLL:
    case DL_SPOT_ASPECT:
    case DL_RAY_BIAS:
    case DL_INNER_RANGE:
    case DL_OUTER_RANGE:
    case DL_MULTIPLIER:
    case MAT_WIRESIZE:
    case MAT_MAP_TEXBLUR:
    case MAT_MAP_USCALE:
    case MAT_MAP_VSCALE:
    case MAT_MAP_UOFFSET:
    case MAT_MAP_VOFFSET:
    case MAT_MAP_ANG:
    case MORPH_SMOOTH:
        return kFloat;
    case COLOR_24:
    case LIN_COLOR_24:
    case MAT_MAP_COL1:
    case MAT_MAP_COL2:
    case MAT_MAP_RCOL:
    case MAT_MAP_GCOL:
    case MAT_MAP_BCOL:
        return kColor24;
    case COLOR_F:
    case LIN_COLOR_F:
        return kColorF;
    case O_CONSTS:
    case PIVOT:
        return kPoint;
    case BIT_MAP:
    case VIEW_CAMERA:
    case PROC_NAME:
    case DL_SPOT_PROJECTOR:
    case DL_EXCLUDE:
    case XDATA_APPNAME:
    case XDATA_STRING:
    case MAT_NAME:
    case MAT_MAPNAME:
    case INSTANCE_NAME:
        return kString;
    case V_GRADIENT:
        return kGradient;
    case FOG:
        return kFog;
    case DISTANCE_CUE:
        return kDistanceCue;
    case LAYER_FOG:
        return kLayerFog;
    case VIEW_TOP:
    case VIEW_BOTTOM:
    case VIEW_LEFT:
    case VIEW_RIGHT:
    case VIEW_FRONT:
    case VIEW_BACK:
        return kView;
    case VIEW_USER:
        return kUserView;
    case NAMED_OBJECT:
        return kNamedObject;
    case POINT_ARRAY:
        return kPointArray;
    case POINT_FLAG_ARRAY:
        return kPointFlags;
    case FACE_ARRAY:
        return kFaceArray;
    case MSH_MAT_GROUP:
        return kMatGroup;
    case TEX_VERTS:
        return kTexVerts;
    case SMOOTH_GROUP:
        return kSmoothGroup;
    case MESH_MATRIX:
        return kMeshMatrix;
    case MESH_TEXTURE_INFO:
        return kTextureInfo;
    case MSH_BOXMAP:
        return kBoxMap;
    case N_DIRECT_LIGHT:
        return kDirectLight;
    case DL_SPOTLIGHT:
        return kSpotlight;
    case DL_LOCAL_SHADOW2:
        return kLocalShadow;
    case N_CAMERA:
        return kCamera;
    case CAM_RANGES:
        return kCamRanges;
    case VIEWPORT_LAYOUT:
        return kViewportLayout;
    case VIEWPORT_DATA:
    case VIEWPORT_DATA_3:
        return kViewportData;
    case VIEWPORT_SIZE:
        return kViewportSize;
    case MAT_ACUBIC:
        return kAcubic;
    case KFSEG:
        return kKfSeg;
    case KFHDR:
        return kKfHdr;
    case NODE_HDR:
        return kNodeHdr;
    case BOUNDBOX:
        return kBoundBox;
    case POS_TRACK_TAG:
    case ROT_TRACK_TAG:
    case SCL_TRACK_TAG:
    case FOV_TRACK_TAG:
    case ROLL_TRACK_TAG:
    case COL_TRACK_TAG:
    case MORPH_TRACK_TAG:
    case HOT_TRACK_TAG:
    case FALL_TRACK_TAG:
    case HIDE_TRACK_TAG:
        return kTrack;
    default:
        // An id not listed has its body kept as raw bytes, so a chunk unknown here can be read,
        // copied and written back unchanged.
        return kRawKind;
    }
}

bool IsRaw(const RecordKind& kind)
{
    return kind.shape == kChunkRaw || kind.shape == kChunkRawWithChildren;
}

bool IsTrack(int32_t tag)
{
    // Works because the track ids are consecutive from POS_TRACK_TAG to HIDE_TRACK_TAG. KindOf
    // must give each of them kTrack, as FtkAllocChunkData casts the record to trackhdr3ds on the
    // strength of this test.
    return tag >= POS_TRACK_TAG && tag <= HIDE_TRACK_TAG;
}

// A zeroed record; null with ERR_NO_MEM.
void* NewRecord(size_t size)
{
    void* record = ZelSdkCalloc(1, size);
    if (!record)
        FtkRaiseError(ERR_NO_MEM);
    return record;
}

} // namespace

chunkshape3ds FtkChunkShape(int32_t tag)
{
    return KindOf(tag).shape;
}

uint32_t FtkTrackValueSize(int32_t tag)
{
    uint32_t size = 0;
    // Null will do here: sizeof does not evaluate its operand, so nothing is read through the
    // pointer. This is the size in memory, where a morph name fills its whole buffer, and not the
    // size in the file. HIDE_TRACK_TAG gives 0.
    WithTrackValues(tag, nullptr, [&](auto* values) { size = sizeof(*values); });
    return size;
}

void FtkAllocChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkTraceEnter(FtkChunkName(node->tag));
    const RecordKind& kind = KindOf(node->tag);
    // Data already there is kept and reported as an error, because overwriting the pointer would
    // leak the old record.
    if (node->data) {
        FtkRaiseError(ERR_INVALID_DATA);
    } else if (IsRaw(kind)) {
        // The chunk's length decides the size: a length of 20 gives 14 bytes after the 6 of the
        // header. A length of 6 or less gives no data and no error.
        if (node->length > kFtkChunkHeaderSize) {
            auto* raw = static_cast<rawdata3ds*>(NewRecord(kind.size));
            const uint32_t size = node->length - kFtkChunkHeaderSize;
            uint8_t* bytes = raw ? static_cast<uint8_t*>(ZelSdkCalloc(size, 1)) : nullptr;
            if (raw && !bytes) {
                FtkRaiseError(ERR_NO_MEM);
                ZelSdkFree(raw);
            } else if (raw) {
                *raw = {size, bytes};
                node->data = raw;
            }
        }
    } else if (kind.size > 0) {
        node->data = NewRecord(kind.size);
        // A new track announces one key, but the caller must still attach the arrays, or set the
        // count to 0, before the track can be written.
        if (node->data && IsTrack(node->tag))
            static_cast<trackhdr3ds*>(node->data)->keycount = 1;
    }
    FtkTraceLeave();
}

void FtkDecodeChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const RecordKind& kind = KindOf(node->tag);
    // Data already there is left alone, so decoding twice reads once. Containers have no read
    // function, and the memory-only shape has nothing in the file.
    if (node->length <= kFtkChunkHeaderSize || !kind.read || kind.shape == kChunkMemoryOnly || node->data)
        return;
    // The record hangs on the node before it is read, so FtkFreeChunkData also frees what a failed
    // read had already allocated. The file must stand at the start of the chunk's body.
    node->data = NewRecord(kind.size);
    if (node->data)
        kind.read(node, node->data);
}

void FtkWriteChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const RecordKind& kind = KindOf(node->tag);
    if (!node->data || !kind.write || kind.shape == kChunkMemoryOnly)
        return;
    if (!FtkFileIsLive(node->writefile)) {
        FtkRaiseError(ERR_WRITING_FILE);
        return;
    }
    // Writer sends its bytes to the current file, so the node's own file has to be made current
    // first, and that after the test that it is still live.
    FtkSetCurrentIndex(node->writefile);
    kind.write(node, node->data);
}

void FtkCopyChunkData(chunknode3ds* source, chunknode3ds* target)
{
    if (!source || !target) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    FtkTraceEnter(FtkChunkName(source->tag));
    const RecordKind& kind = KindOf(source->tag);
    if (target->data) {
        FtkRaiseError(ERR_INVALID_DATA);
    } else if (source->data && kind.duplicate) {
        void* copy = NewRecord(kind.size);
        if (copy) {
            // The plain copy brings over the numbers and, for a moment, the source's pointers too.
            // The duplicate call must follow at once to replace them; it gets the source node for
            // its tag.
            std::memcpy(copy, source->data, kind.size);
            kind.duplicate(source, copy);
            // If memory runs out in duplicate, the target still gets its record, with null in
            // place of the block that failed.
            target->data = copy;
        }
    }
    FtkTraceLeave();
}

void FtkFreeChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    if (!node->data)
        return;
    // The tag must still be the one the data was made for, as it decides which pointers are freed.
    const RecordKind& kind = KindOf(node->tag);
    if (kind.release)
        kind.release(node, node->data);
    ZelSdkFree(node->data);
    node->data = nullptr;
}

void FtkSkipChunkData(chunknode3ds* node)
{
    if (!node) {
        FtkRaiseError(ERR_INVALID_ARG);
        return;
    }
    const RecordKind& kind = KindOf(node->tag);
    // A chunk of length 6 has neither data nor sub-chunks, whatever its id.
    if (node->length <= kFtkChunkHeaderSize)
        return;
    switch (kind.shape) {
    case kChunkContainer:
        break;
    case kChunkRawWithChildren:
        // The viewport data's sub-chunks start four bytes into its body.
        if (node->tag == VPDATA)
            FtkSkipBytes(4);
        break;
    case kChunkRecordThenChildren:
        // Steps over the record alone, which leaves the file at the first sub-chunk.
        kind.skip(node);
        break;
    default:
        // Jumps to the chunk's end by its position, however much of it has been read so far.
        // Widening the position to 64 bits first keeps the sum from wrapping in 32.
        FtkSeekCurrent(static_cast<uint64_t>(node->position) + node->length);
        break;
    }
}

} // namespace zelsdk_2012_0
