#ifndef ZEL_ANIMATION_KFCURVE_H
#define ZEL_ANIMATION_KFCURVE_H

#include "core/karraytemplate.h"
#include "core/kmemorypool.h"
#include "core/kmpslink.h"
#include "core/ktime.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace zelsdk_2012_0 {

class KZel;

/// The base of the curve engine's change events: a type word and a flag that asks the
/// receivers to stop handing the event on.
class KEventBase
{
public:
    /// Type 0x200, not a break event.
    KEventBase() = default;

    int GetType() const { return mType; }
    void SetBreakEvent(bool value = true) { mBreakEvent = value; }
    bool GetBreakEvent() const { return mBreakEvent; }

protected:
    int mType = 0x200;
    bool mBreakEvent = false;
};

/// The changes a curve accumulated since it last told its callbacks: the union of their type
/// bits and the range of keys they touched. A key index of -1 stands for the whole curve.
class KFCurveEvent : public KEventBase
{
public:
    KFCurveEvent() = default;

    /// Adds one change of the given type bits at a key.
    void Add(int type, int keyIndex);
    /// Adds that many changes of the type bits at keys first to last.
    void Add(int type, int firstKeyIndex, int lastKeyIndex, int events);
    /// Type 0, no key, no event.
    void Clear();

    int GetFirstKeyIndex() const { return mFirstKeyIndex; }
    int GetLastKeyIndex() const { return mLastKeyIndex; }
    int GetEventCount() const { return mEventCount; }

private:
    int mFirstKeyIndex = -1;
    int mLastKeyIndex = -1;
    int mEventCount = 0;
};

/// One side of a key's tangent.
struct KFCurveTangeantInfo
{
    float mDerivative = 0.0f;
    float mWeight = 1.0f / 3.0f;
    float mVelocity = 0.0f;
    float mAuto = 0.0f;
    bool mWeighted = false;
    bool mHasVelocity = false;
};

namespace kfcurve_detail {
struct AttrWords;
struct SegmentCache;
struct SegmentCacheSlot;
struct CubicSegment;
}

/// Flag bits of a key's attributes.
constexpr unsigned KFCURVE_INTERPOLATION_CONSTANT = 0x00000002;
constexpr unsigned KFCURVE_INTERPOLATION_LINEAR = 0x00000004;
constexpr unsigned KFCURVE_INTERPOLATION_CUBIC = 0x00000008;
constexpr unsigned KFCURVE_INTERPOLATION_ALL = 0x0000000E;
constexpr unsigned KFCURVE_CONSTANT_STANDARD = 0x00000000;
constexpr unsigned KFCURVE_CONSTANT_NEXT = 0x00000100;
constexpr unsigned KFCURVE_TANGEANT_AUTO = 0x00000100;
constexpr unsigned KFCURVE_TANGEANT_TCB = 0x00000200;
constexpr unsigned KFCURVE_TANGEANT_USER = 0x00000400;
constexpr unsigned KFCURVE_GENERIC_BREAK = 0x00000800;
constexpr unsigned KFCURVE_GENERIC_CLAMP = 0x00001000;
constexpr unsigned KFCURVE_GENERIC_TIME_INDEPENDENT = 0x00002000;
constexpr unsigned KFCURVE_GENERIC_CLAMP_PROGRESSIVE = 0x00004000 | KFCURVE_GENERIC_TIME_INDEPENDENT;
constexpr unsigned KFCURVE_TANGEANT_AUTO_BREAK = KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_BREAK;
constexpr unsigned KFCURVE_TANGEANT_USER_BREAK = KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK;
constexpr unsigned KFCURVE_TANGEANT_ALL = 0x00007F00;
constexpr unsigned KFCURVE_TANGEANT_TYPE_MASK = 0x00000F00;
constexpr unsigned KFCURVE_SELECT_POINT = 0x00010000;
constexpr unsigned KFCURVE_SELECT_ALL = 0x00070000;
constexpr unsigned KFCURVE_MARKED_FOR_MANIP = 0x00080000;
constexpr unsigned KFCURVE_TANGEANT_SHOW_LEFT = 0x00100000;
constexpr unsigned KFCURVE_TANGEANT_SHOW_RIGHT = 0x00200000;
constexpr unsigned KFCURVE_TANGEANT_SHOW_BOTH = 0x00300000;
constexpr unsigned KFCURVE_WEIGHTED_RIGHT = 0x01000000;
constexpr unsigned KFCURVE_WEIGHTED_NEXT_LEFT = 0x02000000;
constexpr unsigned KFCURVE_WEIGHTED_ALL = 0x03000000;
constexpr unsigned KFCURVE_VELOCITY_RIGHT = 0x10000000;
constexpr unsigned KFCURVE_VELOCITY_NEXT_LEFT = 0x20000000;
constexpr unsigned KFCURVE_VELOCITY_ALL = 0x30000000;

/// Pre- and post-extrapolation behaviours.
constexpr unsigned KFCURVE_EXTRAPOLATION_CONST = 1;
constexpr unsigned KFCURVE_EXTRAPOLATION_REPETITION = 2;
constexpr unsigned KFCURVE_EXTRAPOLATION_MIRROR_REPETITION = 3;
constexpr unsigned KFCURVE_EXTRAPOLATION_KEEP_SLOPE = 4;
/// An extrapolation count that never ends.
constexpr uint32_t KFCURVE_EXTRAPOLATION_UNLIMITED = 0xFFFFFFFF;

/// Change events a curve sends.
constexpr int KFCURVEEVENT_EDITVALUE = 0x0001;
constexpr int KFCURVEEVENT_SELECTION = 0x0100;
constexpr int KFCURVEEVENT_DESTROY = 0x0200;
constexpr int KFCURVEEVENT_KEY = 0x0010;
constexpr int KFCURVEEVENT_KEYADD = 0x0800 | KFCURVEEVENT_KEY;
constexpr int KFCURVEEVENT_KEYREMOVE = 0x1000 | KFCURVEEVENT_KEY;
constexpr int KFCURVEEVENT_EDITKEYVALUE = 0x2000 | KFCURVEEVENT_KEY;
constexpr int KFCURVEEVENT_EDITKEYTIME = 0x4000 | KFCURVEEVENT_KEY;
constexpr int KFCURVEEVENT_EDITKEYATTR = 0x8000 | KFCURVEEVENT_KEY;
constexpr int KFCURVEEVENT_EDITKEY = 0xE000 | KFCURVEEVENT_KEY;

/// Continuities of CandidateKey: flat and broken tangents, or only a new key that keeps the shape.
constexpr int KFCURVE_CONTINUITY = 0x000000;
constexpr int KFCURVE_CONTINUITY_FLAT = 0x100000;
constexpr int KFCURVE_CONTINUITY_BREAK = 0x200000;
constexpr int KFCURVE_CONTINUITY_INSERT = 0x400000;

/// Tangent weights and velocities are kept as 16-bit integers: the value times this, truncated.
constexpr int KFCURVE_WEIGHT_DIVIDER = 9999;
constexpr float KFCURVE_DEFAULT_WEIGHT = 1.0f / 3.0f;
constexpr float KFCURVE_MIN_WEIGHT = 0.00010001f;
constexpr float KFCURVE_MAX_WEIGHT = 0.99f;
/// 1/3 as stored.
constexpr int16_t KFCURVE_DEFAULT_WEIGHT_STORED = 3333;

/// Addresses the data of a key's attributes. A TCB key reads the first three as tension,
/// continuity and bias.
enum EKFCurveDataIndex
{
    KFCURVEKEY_RIGHT_SLOPE = 0,
    KFCURVEKEY_NEXT_LEFT_SLOPE = 1,
    KFCURVEKEY_RIGHT_WEIGHT = 2,
    KFCURVEKEY_NEXT_LEFT_WEIGHT = 3,
    KFCURVEKEY_RIGHT_VELOCITY = 4,
    KFCURVEKEY_NEXT_LEFT_VELOCITY = 5,
    KFCURVEKEY_TCB_TENSION = 0,
    KFCURVEKEY_TCB_CONTINUITY = 1,
    KFCURVEKEY_TCB_BIAS = 2
};

/// The attribute record that keys share by pointer; copy-on-write. This is also the external
/// record layout that CopyExternalPriKeyAndAttr reads (its first 20 bytes).
struct KPriFCurveKeyAttr
{
    uint32_t mFlags;
    float mData[2];
    /// On a TCB key these four bytes hold the bias as a float.
    int16_t mWeight[2];
    int16_t mVelocity[2];
    /// Keys pointing here, over every curve of the process.
    std::atomic<int32_t> mRefCount;
};

/// One key in its block.
struct KPriFCurveKey
{
    KTime mTime;
    KPriFCurveKeyAttr* mAttr;
    float mValue;
};

/// Key storage: 42 keys to a 1,024-byte block, 32 block slots to each 256 bytes of block list.
constexpr int KEY_BLOCK_COUNT = 42;
constexpr int KEY_BLOCK_SIZE = 1024;
constexpr int KEY_LIST_BLOCK_SLOTS = 32;
constexpr int KEY_LIST_STEP = KEY_BLOCK_COUNT * KEY_LIST_BLOCK_SLOTS;

static_assert(sizeof(KTime) == 8, "a key time is 8 bytes");
static_assert(offsetof(KPriFCurveKey, mTime) == 0 && offsetof(KPriFCurveKey, mAttr) == 8 &&
                  offsetof(KPriFCurveKey, mValue) == 16 && sizeof(KPriFCurveKey) == 24,
              "key records are 24 bytes: time, attributes, value");
static_assert(KEY_BLOCK_COUNT * sizeof(KPriFCurveKey) + 16 == KEY_BLOCK_SIZE, "42 keys and 16 spare bytes");
static_assert(offsetof(KPriFCurveKeyAttr, mFlags) == 0 && offsetof(KPriFCurveKeyAttr, mData) == 4 &&
                  offsetof(KPriFCurveKeyAttr, mWeight) == 12 && offsetof(KPriFCurveKeyAttr, mVelocity) == 16 &&
                  offsetof(KPriFCurveKeyAttr, mRefCount) == 20 && sizeof(KPriFCurveKeyAttr) == 24,
              "attribute records: flags, two data floats, four 16-bit fields, the count");
static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "the reference count is a plain 32-bit word");

/// The process-wide owner of attribute records: their pool and the default record (cubic,
/// auto, time-independent, weights 1/3), whose first reference it holds.
class KFCurveKeyAttrManager
{
public:
    /// Null when the default record cannot be made.
    static KFCurveKeyAttrManager* Create();
    static void Destroy(KFCurveKeyAttrManager* manager);

    /// A zeroed record, its count 0; null when the heap refuses.
    KPriFCurveKeyAttr* AllocateKeyAttr();
    void FreeKeyAttr(KPriFCurveKeyAttr* record);
    KPriFCurveKeyAttr* GetDefaultKeyAttr() const { return mDefaultKeyAttr; }
    /// Records handed out besides the default record.
    int64_t GetAllocatedCount() const { return mAllocatedCount.load(std::memory_order_relaxed); }

private:
    KFCurveKeyAttrManager();
    ~KFCurveKeyAttrManager() = default;

    KMemoryPool mPool;
    KPriFCurveKeyAttr* mDefaultKeyAttr = nullptr;
    std::atomic<int64_t> mAllocatedCount{0};
};

/// A holder of one free block in a KMemoryBlockQueue.
struct KMyBuffer
{
    KMpSLink mLink;
    void* mBuffer = nullptr;
};

/// Recycles the fixed-size blocks of key storage, keeping up to a threshold of them free; every
/// block made or freed here moves the recording memory. Safe on several threads.
class KMemoryBlockQueue
{
public:
    KMemoryBlockQueue(int blockSize, int listThreshold);
    ~KMemoryBlockQueue();
    KMemoryBlockQueue(const KMemoryBlockQueue&) = delete;
    KMemoryBlockQueue& operator=(const KMemoryBlockQueue&) = delete;

    int GetMemoryBlockSize() const { return mBlockSize; }
    /// Keeps at most that many free blocks: makes them up to it, frees those beyond.
    void SetListThreshold(int threshold);
    /// Makes free blocks until the threshold is kept; stops at the first the heap refuses.
    void ValidateListThreshold();
    /// A zero-filled block, kept or new; null when the heap refuses.
    void* GetRecycleMemoryBlock();
    /// Takes a block back: kept below the threshold, freed otherwise.
    void RecycleMemoryBlock(void* block);
    /// Frees every kept block; blocks handed out are left alone.
    void FreeAllMemoryList();
    int GetKeptCount() const;

private:
    struct Queue
    {
        KMpSLink* mFront = nullptr;
        KMpSLink* mBack = nullptr;
    };
    static void Put(Queue& queue, KMyBuffer* holder);
    /// The front holder, removed; null when empty.
    static KMyBuffer* Get(Queue* queue);
    void ValidateLocked();
    void DropKeptLocked();

    mutable std::mutex mLock;
    Queue mFreeQueue;
    Queue mSpareQueue;
    int mListThreshold = 0;
    int mBlockSize;
    int mKeptCount = 0;
};

/// The value view of one key: time, value and a copy of its attributes.
class KFCurveKey
{
public:
    /// Time, value and flags 0; the data are left as they are.
    KFCurveKey() { Init(); }
    void Init();

    void Set(const KFCurveKey& other) { *this = other; }
    /// Applies the interpolation, tangent and weight rules of a whole-key write.
    void Set(KTime time, float value, unsigned interpolation = KFCURVE_INTERPOLATION_CUBIC,
             unsigned tangentMode = KFCURVE_TANGEANT_AUTO, float data0 = 0.0f, float data1 = 0.0f,
             unsigned weightedMode = 0, float rightWeight = KFCURVE_DEFAULT_WEIGHT,
             float nextLeftWeight = KFCURVE_DEFAULT_WEIGHT, float rightVelocity = 0.0f,
             float nextLeftVelocity = 0.0f);
    void SetTCB(KTime time, float value, float tension = 0.0f, float continuity = 0.0f, float bias = 0.0f);

    unsigned GetInterpolation() const { return mFlags & KFCURVE_INTERPOLATION_ALL; }
    void SetInterpolation(unsigned interpolation);
    unsigned GetConstantMode() const { return mFlags & KFCURVE_CONSTANT_NEXT; }
    void SetConstantMode(unsigned mode);
    unsigned GetTangeantMode(bool includeOverrides = false) const;
    void SetTangeantMode(unsigned mode);
    unsigned GetTangeantWeightMode() const { return mFlags & KFCURVE_WEIGHTED_ALL; }
    void SetTangeantWeightMode(unsigned mode, unsigned mask = KFCURVE_WEIGHTED_ALL);
    unsigned GetTangeantVelocityMode() const { return mFlags & KFCURVE_VELOCITY_ALL; }
    void SetTangeantVelocityMode(unsigned mode, unsigned mask = KFCURVE_VELOCITY_ALL);
    unsigned GetTangeantVisibility() const { return mFlags & KFCURVE_TANGEANT_SHOW_BOTH; }
    void SetTangeantVisibility(unsigned visibility);
    bool GetBreak() const { return (mFlags & KFCURVE_GENERIC_BREAK) != 0; }
    void SetBreak(bool value);
    bool GetSelected() const { return (mFlags & KFCURVE_SELECT_POINT) != 0; }
    void SetSelected(bool value);
    bool GetMarkedForManipulation() const { return (mFlags & KFCURVE_MARKED_FOR_MANIP) != 0; }
    void SetMarkedForManipulation(bool value);

    /// Indexes 0 and 1 as floats, 2 to 5 as the 16-bit field over 9999; 0 for other indexes.
    double GetDataDouble(EKFCurveDataIndex index) const;
    /// Weights are clamped to [0.00010001, 0.99], velocities to the 16-bit field; NaN is
    /// refused for the 16-bit fields.
    void SetDataDouble(EKFCurveDataIndex index, double value);
    /// A raw float: 0 data 0, 1 data 1, 2 the float over the two weights; 0 for other indexes.
    float GetDataFloat(EKFCurveDataIndex index) const;
    void SetDataFloat(EKFCurveDataIndex index, float value);
    float* GetDataPtr() { return mData; }
    const float* GetDataPtr() const { return mData; }
    /// Index 2 or 3: writes the weight and keeps the tangent's handle for tiny weights.
    void SetTangentWeightAndAdjustTangent(EKFCurveDataIndex index, double weight);

    float GetValue() const { return mValue; }
    void SetValue(float value) { mValue = value; }
    void IncValue(float value) { mValue += value; }
    void MultValue(float value) { mValue *= value; }
    KTime GetTime() const { return mTime; }
    void SetTime(KTime time) { mTime = time; }
    void IncTime(KTime time) { mTime += time; }

    /// The attribute words, as a record holds them.
    uint32_t mFlags;
    float mData[2];
    int16_t mWeight[2];
    int16_t mVelocity[2];

private:
    KTime mTime;
    float mValue;
};

/// The function curve of the curve engine: keys in blocks of 42 with shared attribute records,
/// a default value, extrapolation, change callbacks and lock flags.
class KFCurve
{
public:
    typedef void (*Callback)(KFCurve* curve, KFCurveEvent* event, void* object);

    KFCurve();
    virtual ~KFCurve();
    KFCurve(const KFCurve&) = delete;
    KFCurve& operator=(const KFCurve&) = delete;
    /// Destroys and frees a curve made by KFCurveCreate.
    void Destroy(int local = 0);

    /// Makes the attribute manager and the block queue when missing; false when the heap
    /// refuses. The first manager calls it.
    static bool AllocateGlobals();
    /// Lets go of them; the last manager calls it. Records and blocks that curves still hold
    /// stay valid until those curves let go of them.
    static void FreeGlobals();

    static KFCurveKeyAttrManager* smGlobalKeyAttrMemoryPool;
    static KMemoryBlockQueue* smGlobalKeyBufferQueue;
    static std::atomic<unsigned long> smGlobalRecordingMemory;
    /// An auto tangent given to a cubic key becomes time-independent unless kept as given.
    static const bool sConvertAutoTimeIndepedent;
    /// The smallest gap KeyMove leaves between keys: 1e-5 s.
    static const KTime sMinKeySpacing;

    // Curve settings.
    float* GetColor() { return mColor; }
    void SetColor(const float* color);
    float GetValue() const { return mValue; }
    void SetValue(float value);
    unsigned GetPreExtrapolation() const { return mPreExtrapolation; }
    void SetPreExtrapolation(unsigned type);
    uint32_t GetPreExtrapolationCount() const { return mPreExtrapolationCount; }
    void SetPreExtrapolationCount(uint32_t count);
    unsigned GetPostExtrapolation() const { return mPostExtrapolation; }
    void SetPostExtrapolation(unsigned type);
    uint32_t GetPostExtrapolationCount() const { return mPostExtrapolationCount; }
    void SetPostExtrapolationCount(uint32_t count);
    int GetWasData() const { return mWasData; }
    void SetWasData(int value) { mWasData = value; }
    bool IsLockedByLayer() const { return (mFlags & kLockedByLayer) != 0; }
    bool IsLockedByProperty() const { return (mFlags & kLockedByProperty) != 0; }
    void SetLockedByLayer(bool value);
    void SetLockedByProperty(bool value);
    bool IsLocked() const { return (mFlags & (kLockedByLayer | kLockedByProperty)) != 0; }
    int GetUpdateId() const { return mUpdateId; }
    int GetValuesUpdateId() const { return mUpdateId & 0xFFFF; }
    /// Bytes of key storage made and not yet freed, in every curve and the block queue.
    static unsigned long GetRecordingMemory();

    // Reading keys. Indexes out of range answer 0, 1/3 for weights, the infinite time for
    // times and a default key.
    int KeyGetCount() const { return mFCurveKeyCount; }
    /// The keys with their repetitions on both sides.
    int KeyGetCountAll() const;
    int KeyGetSelectionCount() const;
    KFCurveKey KeyGet(int index) const;
    float KeyGetValue(int index) const;
    KTime KeyGetTime(int index) const;
    unsigned KeyGetInterpolation(int index) const;
    unsigned KeyGetConstantMode(int index) const;
    unsigned KeyGetTangeantMode(int index, bool includeOverrides = false) const;
    unsigned KeyGetTangeantWeightMode(int index) const;
    unsigned KeyGetTangeantVelocityMode(int index) const;
    unsigned KeyGetTangeantVisibility(int index) const;
    bool KeyGetBreak(int index) const;
    bool KeyGetSelected(int index) const;
    bool KeyGetMarkedForManipulation(int index) const;
    double KeyGetDataDouble(int index, EKFCurveDataIndex dataIndex) const;
    float KeyGetDataFloat(int index, EKFCurveDataIndex dataIndex) const;
    /// Data 0 of the key's record; null out of range.
    const float* KeyGetDataPtr(int index) const;
    bool KeyIsRightTangeantWeighted(int index) const;
    bool KeyIsLeftTangeantWeighted(int index) const;
    float KeyGetRightTangeantWeight(int index) const;
    float KeyGetLeftTangeantWeight(int index) const;
    bool KeyIsRightTangeantVelocity(int index) const;
    bool KeyIsLeftTangeantVelocity(int index) const;
    float KeyGetRightTangeantVelocity(int index) const;
    float KeyGetLeftTangeantVelocity(int index) const;
    /// The key storage itself: writes through it are seen by evaluation (see InternalPriKeyGetPtr).
    KPriFCurveKey** GetPriFCurveKeysList() const
    {
        Expose();
        return mFCurveKeysList;
    }

    // Changing one key. Out-of-range indexes change nothing.
    void KeySetValue(int index, float value);
    void KeyIncValue(int index, float value);
    void KeyMultValue(int index, float value);
    void KeySetTime(int index, KTime time);
    void KeyIncTime(int index, KTime time);
    void KeySetInterpolation(int index, unsigned interpolation);
    void KeySetConstantMode(int index, unsigned mode);
    void KeySetTangeantMode(int index, unsigned mode, bool keepAsGiven = false);
    void KeySetTangeantWeightMode(int index, unsigned mode, unsigned mask = KFCURVE_WEIGHTED_ALL);
    void KeySetTangeantVelocityMode(int index, unsigned mode, unsigned mask = KFCURVE_VELOCITY_ALL);
    void KeySetTangeantVisibility(int index, unsigned visibility);
    void KeySetBreak(int index, bool value);
    void KeySetSelected(int index, bool value);
    void KeySetMarkedForManipulation(int index, bool value);
    void KeySetDataDouble(int index, EKFCurveDataIndex dataIndex, float value);
    void KeySetDataFloat(int index, EKFCurveDataIndex dataIndex, float value);
    /// Scales the key's own derivatives (user data) by factor.
    void KeyMultTangeant(int index, float factor);
    void KeySelectAll();
    void KeyUnselectAll();

    // Tangent weights and velocities. A TCB key keeps its bias in the weight fields: the
    // weight setters leave it alone.
    void KeySetRightTangeantWeightedMode(int index, bool weighted);
    void KeySetLeftTangeantWeightedMode(int index, bool weighted);
    void KeySetRightTangeantWeight(int index, float weight, bool adjustTan = false);
    void KeySetLeftTangeantWeight(int index, float weight, bool adjustTan = false);
    void KeySetRightTangeantVelocityMode(int index, bool velocity);
    void KeySetLeftTangeantVelocityMode(int index, bool velocity);
    void KeySetRightTangeantVelocity(int index, float velocity);
    void KeySetLeftTangeantVelocity(int index, float velocity);

    // Whole keys and storage.
    /// False, the curve unchanged, when the time would break the key order.
    bool KeySet(int index, KFCurveKey& key);
    bool KeySet(int index, KFCurve* source, int sourceIndex);
    /// The bulk fill of readers: no order test. False when the index is out of reach.
    bool KeySet(int index, KTime time, float value, unsigned interpolation = KFCURVE_INTERPOLATION_CUBIC,
                unsigned tangentMode = KFCURVE_TANGEANT_AUTO, float data0 = 0.0f, float data1 = 0.0f,
                unsigned weightedMode = 0, float rightWeight = KFCURVE_DEFAULT_WEIGHT,
                float nextLeftWeight = KFCURVE_DEFAULT_WEIGHT, float rightVelocity = 0.0f,
                float nextLeftVelocity = 0.0f);
    bool KeySetTCB(int index, KTime time, float value, float tension = 0.0f, float continuity = 0.0f,
                   float bias = 0.0f);
    /// The index of the added or replaced key; -1 when the heap refuses.
    int KeyAdd(KTime time, KFCurveKey& key, int* last = nullptr);
    int KeyAdd(KTime time, KFCurve* source, int sourceIndex, int* last = nullptr);
    /// Adds a cubic auto key with the curve's value at that time.
    int KeyAdd(KTime time, int* last = nullptr);
    /// -1 when the time is before the last key.
    int KeyAppend(KTime time, KFCurve* source, int sourceIndex);
    /// A key with the default attributes, without event; -1 when the time is before the last key.
    int KeyAppendFast(KTime time, float value);
    /// Appends count keys at the times with the values and the attributes of one key (its time
    /// and value unused), as KeySet at the key count would append them one by one inside one
    /// modification (no order test), but with one record and one event for them all. False,
    /// with the curve unchanged, when the storage cannot be had.
    bool KeyAppendRun(const KTime* times, const float* values, int count, const KFCurveKey& attributes);
    bool KeyRemove(int index);
    /// The key's new index; -1 out of range.
    int KeyMove(int index, KTime time);
    void KeyClear();
    /// Frees the storage beyond the keys and merges equal records.
    void KeyShrink();
    /// False on a locked curve or when the heap refuses.
    bool ResizeKeyBuffer(int count, bool resetKeyCount = false);
    void KeyModifyBegin();
    void KeyModifyEnd();
    /// False on a locked curve or when the heap refuses; a copy onto itself changes nothing.
    bool CopyFrom(KFCurve& source, bool withKeys = true);
    /// Replaces the keys by count keys read from a block list of the record layout; false on a
    /// locked curve, for a null list or when the heap refuses.
    bool CopyExternalPriKeyAndAttr(void** blocks, int count);

    // Callbacks.
    void CallbackRegister(Callback callback, void* object);
    void CallbackUnregister(Callback callback, void* object);
    void CallbackEnable(bool enable);
    void CallbackClear();

    // Search and evaluation. A hint is the caller's last index, read and updated; null uses
    // the curve's own.
    double KeyFind(KTime time, int* last = nullptr);
    double KeyFindAll(KTime time, int* last = nullptr);
    float Evaluate(KTime time, int* last = nullptr);
    /// The value at a fractional key index, clamped to the keys.
    float EvaluateIndex(double index);
    float EvaluateLeftDerivative(KTime time, int* last = nullptr);
    float EvaluateRightDerivative(KTime time, int* last = nullptr);

    // Tangents.
    float KeyGetRightDerivative(int index);
    float KeyGetLeftDerivative(int index);
    float KeyGetRightAuto(int index, bool applyClamp = false);
    float KeyGetLeftAuto(int index, bool applyClamp = false);
    float KeyGetRightBezierTangeant(int index);
    float KeyGetLeftBezierTangeant(int index);
    KFCurveTangeantInfo KeyGetRightDerivativeInfo(int index);
    KFCurveTangeantInfo KeyGetLeftDerivativeInfo(int index);
    void KeySetRightDerivative(int index, float value);
    void KeySetLeftDerivative(int index, float value);
    void KeySetRightAuto(int index, float value);
    void KeySetLeftAuto(int index, float value);
    void KeySetRightBezierTangeant(int index, float value);
    void KeySetLeftBezierTangeant(int index, float value);
    void KeySetRightDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative = false);
    void KeySetLeftDerivativeInfo(int index, const KFCurveTangeantInfo& value, bool forceDerivative = false);
    void KeyIncRightDerivative(int index, float value);
    void KeyIncLeftDerivative(int index, float value);
    void KeyMultDerivative(int index, float factor);
    bool IsKeyInterpolationPureCubicAuto(int index);

    // Range editing. The bounds -(2^63 - 1) and 2^63 - 1 (and the smallest 64-bit value) stand
    // for minus infinity and infinity: no bound.
    /// Removes keys first to last; indexes are clipped to the keys. False on a curve without keys.
    bool Delete(int first, int last);
    /// Removes the keys inside (start, stop), or [start, stop] when inclusive.
    bool Delete(KTime start, KTime stop, bool inclusive = false);
    /// Replaces the keys in [start, stop] + offset by the source's keys in [start, stop].
    void Replace(KFCurve* source, KTime start, KTime stop, bool exactSpan, bool keyBordersWhenEmpty,
                 KTime timeOffset = KTime(0));
    void ReplaceForEulerXYZ(KFCurve* source, KTime start, KTime stop, float pastedOffset, float afterOffset,
                            bool mirrorPasted, bool mirrorAfter, bool exactSpan, bool keyBordersWhenEmpty,
                            KTime timeOffset = KTime(0));
    /// The pasted values are scaled from startScale at start to stopScale at stop.
    void ReplaceForQuaternion(KFCurve* source, KTime start, KTime stop, float startScale, float stopScale,
                              bool exactSpan, bool keyBordersWhenEmpty, KTime timeOffset = KTime(0));
    /// Merges the source so that its first key lands at time.
    void Insert(KFCurve* source, KTime time, const KFCurveTangeantInfo& firstKeyLeft);
    void Insert(KFCurve* source, KTime time, float firstKeyLeftDerivative, bool weighted = false,
                float weight = KFCURVE_DEFAULT_WEIGHT);
    /// A new curve the caller owns (Destroy): the whole curve for infinite bounds, else the
    /// settings without keys. Null when the heap refuses.
    KFCurve* Copy(KTime start, KTime stop);
    bool KeyMoveOf(bool selectedOnly, KTime timeDelta, float valueDelta);
    bool KeyMoveValueTo(bool selectedOnly, float value);
    bool KeyScaleValue(bool selectedOnly, float factor);
    bool KeyScaleValueAndTangeant(bool selectedOnly, float factor);
    bool KeyScaleTangeant(bool selectedOnly, float factor);
    /// Changes the interpolation of keys, keeping the slopes at their neighbours.
    void KeyTangeantSetInterpolation(bool selectedOnly, unsigned interpolation);
    /// Changes the tangent mode of keys, keeping the slopes at their neighbours.
    void KeyTangeantSetMode(bool selectedOnly, unsigned mode);
    void KeyTangeantHide();

    // The candidate: a time and value that may become a key. No candidate is the infinite time.
    bool CandidateClear();
    bool CandidateSet(KTime time, double value);
    bool IsCandidate() const { return mCandidateTime != kTimeInfinite; }
    double CandidateGet() const { return mCandidateValue; }
    KTime CandidateGetTime() const { return mCandidateTime; }
    /// The candidate's value at its time; elsewhere the curve's, which becomes the candidate.
    double CandidateEvaluate(KTime time, int* last = nullptr);
    /// Makes the candidate a key, a new one or the one within tolerance (in key indexes) of
    /// the candidate's time. continuity: 0, KFCURVE_CONTINUITY_FLAT, _BREAK or _INSERT. last
    /// receives the key's index. False without a candidate, and with insert continuity where a
    /// key exists.
    bool CandidateKey(int* last = nullptr, int interpolation = KFCURVE_INTERPOLATION_CUBIC,
                      int tangentMode = KFCURVE_TANGEANT_AUTO, int continuity = 0, bool tangentOverride = true,
                      KTime candidateTime = kTimeInfinite, double tolerance = 0.0);
    /// Adds a key at time that keeps the curve's shape; the index of the key at or after time.
    int KeyInsert(KTime time, int* last = nullptr);

    // Analysis. Peaks are the extrema of the cubic segment from key index to index + 1.
    int FindPeaks(int index, KTime& first, KTime& second);
    int FindPeaks(int index, float& first, float& second);
    int FindPeaks(int index, KTime& firstTime, float& firstValue, KTime& secondTime, float& secondValue);
    /// Appends the indexes of the keys first to last whose value lies in [minimum, maximum].
    void ExtractKeysIndex(KArrayTemplate<int>& result, int first, int last, double minimum, double maximum);
    void KeyGetPeriods(KTime& average, KTime& minimum, KTime& maximum);
    /// 2: keys at a regular period with one interpolation and auto tangents; 1: irregular or a
    /// single key; 0: the keys cannot come from sampled data.
    int GuessWasData(KTime* firstKeyTime = nullptr, KTime* period = nullptr);
    /// A key past the first is cubic auto with flat auto values.
    bool NormalsSeemsToComeFromAPlot();

    // The curve's record in the native scene file, written and read inside the block its
    // caller has open.
    /// The key-format versions the writer makes: key lists (4004, 4005) for curve-node records,
    /// key arrays (4007, 4008) for animation curves.
    enum ZelStoreVersionID
    {
        eZelStoreVersion4004 = 4004,
        eZelStoreVersion4005 = 4005,
        eZelStoreVersion4007 = 4007,
        eZelStoreVersion4008 = 4008
    };
    /// False, with nothing written, for a null file or another version; false when the file
    /// holds an error afterwards.
    bool ZelStore(KZel* file, bool onlyDefaults, bool withColor, ZelStoreVersionID version);
    /// False when the arrays cannot be made.
    bool ZelStorePriKeyAndAttrArrays(KZel* file, ZelStoreVersionID version);
    /// False when the next field is not "Default"; else ZelInternalRetrieve.
    bool ZelRetrieve(KZel* file, bool onlyDefaults = false, bool withColor = false);
    /// Reads the record, its "Default" field already begun. False, with the curve as it was,
    /// on a locked curve and when the key arrays do not agree with each other.
    bool ZelInternalRetrieve(KZel* file, bool onlyDefaults, bool withColor);
    /// The key arrays and the extrapolation; false, with the curve as it was, when they do not
    /// agree with each other.
    bool ZelRetrievePriKeyAndAttrArrays(KZel* file, int version);
    void ZelRetrievePrePostExtrapolation(KZel* file);

    // Engine internals: the curve engine's readers, filters and curve nodes use these.
    void KeySetOptimizeEnable(bool enable);
    void KeySetOptimizeThreshold(int threshold);
    void IncrementUpdateId(int amount);
    /// Adds to the pending event and delivers it at once when callbacks are enabled.
    void CallbackAddEvent(int type, int index);
    /// Moves the keys from index from to the last, records and all, onto the end of tail, the
    /// last key first: the curve ends before from. False, with nothing moved, for from outside
    /// [1, count) or when tail cannot grow.
    bool KeyTakeTail(int from, std::vector<KPriFCurveKey>& tail);
    /// Moves the keys of tail back after the last key, the last of tail first, as they were
    /// taken. Keys that the storage cannot hold any more lose their records; false then.
    bool KeyPutBackTail(std::vector<KPriFCurveKey>& tail);
    /// Writable records. Evaluation checks every kept segment against the keys while a pointer
    /// handed out here may still be written: one taken inside a KeyModifyBegin / KeyModifyEnd
    /// bracket until the outermost KeyModifyEnd, one taken outside a bracket for the curve's
    /// life. A record may be shared with other curves; a pointer is not written after its
    /// curve is destroyed.
    KPriFCurveKey* InternalPriKeyGetPtr(int index) const
    {
        Expose();
        return KeyPtr(index);
    }
    KPriFCurveKeyAttr* InternalPriKeyAttrGetPtr(int index)
    {
        Expose();
        return ReadKey(index)->mAttr;
    }
    /// Read only: hands out nothing writable.
    const KPriFCurveKeyAttr* InternalPriKeyAttrGetPtr(int index) const { return KeyPtr(index)->mAttr; }
    /// Maps an index counted over the keys and their repetitions to a key index; zone 0 before
    /// everything, 1 the pre repetitions, 2 the keys, 3 the post repetitions, 4 after.
    int MapIndexAll(int indexAll, int& zone) const;
    /// The storage invariant.
    bool CheckCurve() const;
    /// Writes a record's content into a key; at the key count it appends a key. False beyond
    /// the key count or when the heap refuses.
    bool KeyAttrSet(int index, const KPriFCurveKeyAttr& record);
    /// Lets neighbouring keys with equal records share one.
    void KeyAttrShrink(int from, int to);
    /// Gives the key a private copy of its record; false when the heap refuses.
    bool KeyAttrSeparate(int index);
    /// The same, only when the record is shared or missing.
    bool KeyAttrSeparateCheck(int index);
    /// Makes room for count keys; with reset the keys are dropped. False when the heap refuses.
    bool InitBuffers(int count, bool resetKeyCount = false);
    bool IsClamped(int index, bool& left, bool& right) const;
    /// Drops one reference to a record, returning it to the pool at the last.
    static void KeyAttrRelease(KPriFCurveKeyAttr* record);
    /// A record with that content and a count of 1; the default record when equal to it
    /// when shareDefault is true. Null when the heap refuses or there is no attribute manager.
    static KPriFCurveKeyAttr* KeyAttrNew(const KPriFCurveKeyAttr& content, bool shareDefault = false);
    /// The default record with one more reference; null without an attribute manager.
    static KPriFCurveKeyAttr* KeyAttrDefault();
    /// Flags equal and the data words equal.
    static bool KeyAttrEqual(const KPriFCurveKeyAttr& a, const KPriFCurveKeyAttr& b);
    KTime GetCandidateTime() const { return mCandidateTime; }
    float GetCandidateValue() const { return mCandidateValue; }
    void ClearCandidate() { mCandidateTime = kTimeInfinite; }

private:
    /// Reads the letter list of key versions below 4007 into the curve.
    class ListReader;
    /// The key arrays of a record, as the file holds them.
    struct KeyArrays;

    static constexpr int kCallbacksEnabled = 0x1;
    static constexpr int kOptimizeEnabled = 0x2;
    static constexpr int kLockedByLayer = 0x4;
    static constexpr int kLockedByProperty = 0x8;
    static constexpr int kMaxKeyCount = (0x7FFFFFFF / KEY_LIST_STEP) * KEY_LIST_STEP;

    KPriFCurveKey* KeyPtr(int index) const
    {
        return mFCurveKeysList[index / KEY_BLOCK_COUNT] + index % KEY_BLOCK_COUNT;
    }
    /// The writable access of changing members: every use counts as a change of the keys.
    KPriFCurveKey* KeyPtr(int index)
    {
        ++mKeyStamp;
        return ReadKey(index);
    }
    const KPriFCurveKey* ReadKey(int index) const { return KeyPtr(index); }
    KPriFCurveKey* ReadKey(int index) { return static_cast<const KFCurve*>(this)->KeyPtr(index); }
    /// Marks the keys as writable from outside (see InternalPriKeyGetPtr).
    void Expose() const;
    /// Ends a bracket's or the curve's own exposure.
    void EndExposure();
    void ReleaseSegmentCache();
    const KPriFCurveKeyAttr& Attr(int index) const { return *KeyPtr(index)->mAttr; }
    unsigned Flags(int index) const { return KeyPtr(index)->mAttr->mFlags; }
    float Value(int index) const { return KeyPtr(index)->mValue; }
    KTime Time(int index) const { return KeyPtr(index)->mTime; }
    bool ValidIndex(int index) const { return index >= 0 && index < mFCurveKeyCount; }
    bool HasRecord(int index) const { return ValidIndex(index) && KeyPtr(index)->mAttr; }

    void Deliver();
    /// One key of the letter list of key versions 4004 and 4005.
    void WriteListKey(KZel& file, int index, ZelStoreVersionID version);
    /// The key arrays, checked against each other; false when they disagree.
    static bool ReadKeyArrays(KZel& file, int version, KeyArrays& arrays);
    /// Replaces the keys by the arrays' keys; false when the storage cannot be made.
    bool TakeKeyArrays(const KeyArrays& arrays);
    /// The list reader of key versions below 4007: count keys at most, as many as the field
    /// holds; false when the storage cannot be made.
    bool ReadKeyList(KZel& file, int version, int count);
    /// Brings a curve of key version below 4000 to the present tangent model.
    void ConvertOldestTangents();
    /// Rewrites a key's attributes, its record made private first; event 0x8010 when changed.
    template <typename Change>
    void ChangeKey(int index, Change change);
    void ReleaseKeyStorage(void* block, int size);
    /// Drops that many references to a record at once, as many KeyAttrRelease calls would.
    static void ReleaseRecord(KPriFCurveKeyAttr* record, int references);
    /// Drops every key's record; clear also empties the keys' record pointers, which a
    /// storage about to be freed does not need.
    void ReleaseAllRecords(bool clear = true);
    /// Calls visit(key, index) for the keys first to last, a storage block at a time.
    template <typename Visit>
    void VisitKeys(int first, int last, Visit visit);
    /// The key's record made to hold content, without event; changed tells whether it did.
    bool SetRecord(int index, const kfcurve_detail::AttrWords& content, bool& changed);
    /// Writes a whole key; at or beyond the key count the curve grows, the gap keys sharing the
    /// default record.
    bool WriteKey(int index, KTime time, float value, const kfcurve_detail::AttrWords& content);
    static KPriFCurveKeyAttr* NewRecord(const kfcurve_detail::AttrWords& content, bool shareDefault);
    /// Moves keys [from, count) one place up; the slot at from is left as it was.
    void ShiftKeysUp(int from);
    /// Moves keys (from, count) one place down onto from.
    void ShiftKeysDown(int from);
    /// Writes content into the key's record, making it private first; false when unchanged
    /// or refused.
    bool UpdateAttr(int index, const kfcurve_detail::AttrWords& content);
    /// UpdateAttr, then the event when something changed.
    void ChangeAttr(int index, const kfcurve_detail::AttrWords& content, int event);
    kfcurve_detail::AttrWords Words(int index) const;
    /// The flag bits of mask take those of bits; the event (0 for none) when they changed.
    void SetFlagBits(int index, unsigned mask, unsigned bits, int event);
    /// Rewrites the flags of every key, keeping runs of a shared record shared; changed(i) is
    /// told of each key whose flags changed.
    template <typename Rewrite, typename Changed>
    void RewriteFlags(Rewrite rewrite, Changed changed);
    /// Points a key at a shared record (one reference more), releasing its own.
    void ShareRecord(int index, KPriFCurveKeyAttr* record);
    void ShareRecord(KPriFCurveKey& key, KPriFCurveKeyAttr* record);
    /// Extends the key count to index + 1, the gap keys sharing the default record; false when
    /// the storage cannot be made.
    bool GrowTo(int index);
    bool OrderAllows(int index, KTime time) const;
    bool RightSideSettable(int index) const;
    bool LeftSideSettable(int index) const;

    // Evaluation internals, on valid indexes.
    double Find(KTime time, int* last);
    float EvaluateAt(double index);
    /// The control points of the cubic segment from key i to key i + 1, from the segment cache
    /// when its inputs are unchanged, else computed (and kept when the cache can be had).
    const kfcurve_detail::CubicSegment& Segment(int i, kfcurve_detail::CubicSegment& scratch);
    void ComputeSegment(int i, kfcurve_detail::CubicSegment& segment);
    void ComputeTangents(int i, kfcurve_detail::CubicSegment& segment);
    bool EvaluateKept(KTime time, int* last, float& value);
    /// EvaluateKept's segment i through the checked slots.
    bool EvaluateSlot(int i, int next, int64_t start, KTime time, int* hint, float& value);
    /// Whether a kept segment's inputs are still those of the keys.
    bool Holds(const kfcurve_detail::SegmentCacheSlot& slot) const;
    /// Whether the keys can be trusted unchanged while the change stamp is.
    bool Trusted() const;
    /// Keeps the segment's control points in the segment table.
    void KeepSegment(int i, const kfcurve_detail::CubicSegment& segment);
    float RightDerivative(int index);
    float LeftDerivative(int index);
    float RightAuto(int index, bool applyClamp);
    float LeftAuto(int index, bool applyClamp);
    float Slope(int a, int b) const;
    float TCBRight(int index, int tcbKey) const;
    float TCBLeft(int index, int tcbKey) const;
    float AutoRightDerivative(int index, unsigned flags, float autoValue);
    float AutoLeftDerivative(int index, unsigned flags, float autoValue);
    float WeightedTime(float u, float rightWeight, float leftWeight) const;
    void SetRightDerivative(int index, float value);
    void SetLeftDerivative(int index, float value);
    void SetRightAuto(int index, float value);
    void SetLeftAuto(int index, float value);
    void SetData(int index, EKFCurveDataIndex dataIndex, double value);
    void SetWeight(int index, EKFCurveDataIndex dataIndex, float weight, bool adjust, unsigned modeBit);

    float mColor[3];
    float mValue;
    int mUpdateId;
    int mFlags;
    int mKeyAttrOptimizeThreshold;
    int mKeyModifyDepth;
    KPriFCurveKey** mFCurveKeysList;
    int mFCurveKeyCount;
    int mFCurveKeySize;
    int mFCurveLastBlockIndex;
    unsigned mPreExtrapolation;
    uint32_t mPreExtrapolationCount;
    unsigned mPostExtrapolation;
    uint32_t mPostExtrapolationCount;
    int mWasData;
    int mLastSearchIndex;
    KTime mCandidateTime;
    float mCandidateValue;
    KFCurveEvent mEvent;
    KArrayTemplate<Callback> mCallbackFunctions;
    KArrayTemplate<void*> mCallbackObjects;
    // Made on the first cubic evaluation. Its table is valid while the change stamp is, and
    // used only while no key of any curve is exposed; its slots are checked on every use.
    kfcurve_detail::SegmentCache* mSegmentCache;
    // Moved by every writable access to the keys.
    uint64_t mKeyStamp;
    // 0 keys not handed out, 1 handed out inside a bracket, 2 for the curve's life.
    mutable int mExposure;
    // Curves whose keys are exposed, and exposures that ended, in the process.
    static std::atomic<int64_t> smExposedCurves;
    static std::atomic<uint64_t> smExposureEnds;
};

/// Allocates and constructs a curve; null when the heap refuses.
KFCurve* KFCurveCreate();
/// Reads a curve record into existing (its keys replaced) or, for null, into a new curve.
/// Null when the next field is not "Default" or the record cannot be read; existing is then
/// as it was.
KFCurve* KFCurveCreate(KZel* file, KFCurve* existing, bool onlyDefaults = false, bool withColor = false);
KFCurve* KFCurveCreate(KZel* file, bool onlyDefaults = false, bool withColor = false);

/// Key-block memory of the process.
int KFCURVE_GetFCurveMemoryBlockSize();
void KFCURVE_SetFCurveRecordMemoryBlockCount(int count);
void KFCURVE_ClearMemoryBlockQueue();
/// A block of the queue when len is its block size, else a zero-filled block of len bytes;
/// null when the heap refuses.
void* WatchMalloc(unsigned long len);
void WatchFree(void* block, unsigned long len);

/// Global curve settings, read by the file readers.
KTime KFCURVE_GetPlotPeriod();
void KFCURVE_SetPlotPeriod(KTime period);
int KFCURVE_GetRotationFilterToApply();
void KFCURVE_SetRotationFilterToApply(int filter);
double KFCURVE_GetRotationFilterUnrollQuality();
void KFCURVE_SetRotationFilterUnrollQuality(double quality);
bool KFCURVE_GetRotationFilterUnrollTestForPath();
void KFCURVE_SetRotationFilterUnrollTestForPath(bool test);
bool KFCURVE_GetUseConstantKeyReducer();
void KFCURVE_SetUseConstantKeyReducer(bool use);
double KFCURVE_GetUseConstantKeyReducerTranslationThreshold();
void KFCURVE_SetUseConstantKeyReducerTranslationThreshold(double threshold);
double KFCURVE_GetUseConstantKeyReducerRotationThreshold();
void KFCURVE_SetUseConstantKeyReducerRotationThreshold(double threshold);
double KFCURVE_GetUseConstantKeyReducerScalingThreshold();
void KFCURVE_SetUseConstantKeyReducerScalingThreshold(double threshold);
double KFCURVE_GetUseConstantKeyReducerDefaultThreshold();
void KFCURVE_SetUseConstantKeyReducerDefaultThreshold(double threshold);
bool KFCURVE_GetUseConstantKeyReducerOnDevices();
void KFCURVE_SetUseConstantKeyReducerOnDevices(bool use);
bool KFCURVE_GetConstantKeyReducerKeepOneKey();
void KFCURVE_SetConstantKeyReducerKeepOneKey(bool keep);
bool KFCURVE_GetPlotOnFrame();
void KFCURVE_SetPlotOnFrame(bool onFrame);
bool KFCURVE_GetPlotTranslationOnRootOnly();
void KFCURVE_SetPlotTranslationOnRootOnly(bool rootOnly);
bool KFCURVE_GetPreciseTimeDiscontinuities();
void KFCURVE_SetPreciseTimeDiscontinuities(bool precise);
bool KFCURVE_GetTCB4051EvalMode();
void KFCURVE_SetTCB4051EvalMode(bool mode);

/// Tangent conversions between Bezier derivatives, auto values and TCB. q is the slope of the
/// segment ending at the key, r of the one starting there. The ForKey forms take them from a
/// key of a curve; an empty curve or an index out of range gives 0, a single key zero slopes.
void KFCURVE_ComputeToLeftAndToRight(double& toLeft, double& toRight, KFCurve* curve, int index);
void KFCURVE_ComputeLeftBezierFromAuto(double& leftDerivative, double& autoValue, double& q, double& r);
void KFCURVE_ComputeRightBezierFromAuto(double& rightDerivative, double& autoValue, double& q, double& r);
void KFCURVE_ComputeBezierFromAuto(double& leftDerivative, double& rightDerivative, double& leftAuto,
                                   double& rightAuto, double& q, double& r);
void KFCURVE_ComputeLeftBezierFromAutoForKey(double& leftDerivative, double& autoValue, KFCurve* curve, int index);
void KFCURVE_ComputeRightBezierFromAutoForKey(double& rightDerivative, double& autoValue, KFCurve* curve, int index);
void KFCURVE_ComputeBezierFromAutoForKey(double& leftDerivative, double& rightDerivative, double& leftAuto,
                                         double& rightAuto, KFCurve* curve, int index);
/// A derivative below 1e-5 in magnitude is set to 0 in the caller's variable.
void KFCURVE_ComputeLeftAutoFromBezier(double& autoValue, double& leftDerivative, double& q, double& r);
void KFCURVE_ComputeRightAutoFromBezier(double& autoValue, double& rightDerivative, double& q, double& r);
void KFCURVE_ComputeAutoFromBezier(double& leftAuto, double& rightAuto, double& leftDerivative,
                                   double& rightDerivative, double& q, double& r);
void KFCURVE_ComputeLeftAutoFromBezierForKey(double& autoValue, double& leftDerivative, KFCurve* curve, int index);
void KFCURVE_ComputeRightAutoFromBezierForKey(double& autoValue, double& rightDerivative, KFCurve* curve, int index);
void KFCURVE_ComputeAutoFromBezierForKey(double& leftAuto, double& rightAuto, double& leftDerivative,
                                         double& rightDerivative, KFCurve* curve, int index);
/// Both derivatives of a progressive clamp key: 0 at the ends and at extrema.
void KFCURVE_ComputeProgressiveClampedTangents(double& leftDerivative, double& rightDerivative, KFCurve* curve,
                                               int index);
void KFCURVE_ComputeTCBFromBezierForKey(double& tension, double& continuity, double& bias, double leftDerivative,
                                        double rightDerivative, KFCurve* curve, int index);

} // namespace zelsdk_2012_0

#endif
