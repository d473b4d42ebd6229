#ifndef ZEL_CORE_KPOINTERMAP_H
#define ZEL_CORE_KPOINTERMAP_H
// Internal: not part of the interface.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A probe chain's length follows the keys' addresses, which differ from run to run: a
// coverage-guided fuzzer would take each new length for new behaviour. Where coverage is
// counted, the probes stay out of line and outside the counters.
#if defined(__has_feature)
#if __has_feature(coverage_sanitizer)
#define ZEL_UNCOUNTED_PROBES [[gnu::noinline]] __attribute__((no_sanitize("coverage")))
#endif
#endif
#ifndef ZEL_UNCOUNTED_PROBES
#define ZEL_UNCOUNTED_PROBES
#endif

namespace zelsdk_2012_0 {

/// A map from pointers to small values for tables that hold every object of a large scene:
/// open addressing in one array, at most half full, so that a look-up costs a probe or two
/// and an insertion no allocation of its own. A value stays where it is until the next
/// insertion. Null is no key.
template <typename Key, typename Value>
class KPointerMap
{
public:
    size_t Size() const { return mUsed; }

    /// Empties the map and gives its memory back.
    void Clear()
    {
        std::vector<Slot>().swap(mSlots);
        mUsed = 0;
    }

    /// Room for count keys without growing.
    void Reserve(size_t count)
    {
        size_t capacity = kMinCapacity;
        while (capacity < 2 * count)
            capacity *= 2;
        if (capacity > mSlots.size())
            Rehash(capacity);
    }

    /// The key's value, made from value when missing; whether it was made.
    std::pair<Value*, bool> Emplace(const Key* key, const Value& value)
    {
        if (2 * (mUsed + 1) > mSlots.size())
            Rehash(mSlots.empty() ? kMinCapacity : 2 * mSlots.size());
        Slot& slot = mSlots[SlotOf(key)];
        if (slot.mKey)
            return {&slot.mValue, false};
        slot = Slot{key, value};
        ++mUsed;
        return {&slot.mValue, true};
    }

    Value& operator[](const Key* key) { return *Emplace(key, Value()).first; }

    Value* Find(const Key* key)
    {
        return const_cast<Value*>(static_cast<const KPointerMap*>(this)->Find(key));
    }
    const Value* Find(const Key* key) const
    {
        if (mSlots.empty())
            return nullptr;
        const Slot& slot = mSlots[SlotOf(key)];
        return slot.mKey ? &slot.mValue : nullptr;
    }

    /// Removes the key; false when it is not there.
    bool Erase(const Key* key)
    {
        if (mSlots.empty())
            return false;
        const size_t hole = SlotOf(key);
        if (!mSlots[hole].mKey)
            return false;
        CloseHole(hole);
        --mUsed;
        return true;
    }

    /// Calls visit(key, value) for every key, in no particular order.
    template <typename Visit>
    void ForEach(const Visit& visit)
    {
        for (Slot& slot : mSlots) {
            if (slot.mKey)
                visit(slot.mKey, slot.mValue);
        }
    }
    template <typename Visit>
    void ForEach(const Visit& visit) const
    {
        for (const Slot& slot : mSlots) {
            if (slot.mKey)
                visit(slot.mKey, slot.mValue);
        }
    }

private:
    struct Slot
    {
        const Key* mKey = nullptr;
        Value mValue = Value();
    };
    static constexpr size_t kMinCapacity = 16;

    /// The key's first slot in a table of mask + 1 slots.
    ZEL_UNCOUNTED_PROBES static size_t Home(const Key* key, size_t mask)
    {
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key) >> 3);
        return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    }

    /// The key's slot, or the free slot where it would go.
    ZEL_UNCOUNTED_PROBES size_t SlotOf(const Key* key) const
    {
        const Slot* slots = mSlots.data();
        const size_t mask = mSlots.size() - 1;
        size_t slot = Home(key, mask);
        while (slots[slot].mKey && slots[slot].mKey != key)
            slot = (slot + 1) & mask;
        return slot;
    }

    /// Empties the slot; the keys after it in its run move back, so that no search ever stops
    /// short at the hole.
    ZEL_UNCOUNTED_PROBES void CloseHole(size_t hole)
    {
        Slot* slots = mSlots.data();
        const size_t mask = mSlots.size() - 1;
        for (size_t next = (hole + 1) & mask; slots[next].mKey; next = (next + 1) & mask) {
            const size_t home = Home(slots[next].mKey, mask);
            // The entry may fill the hole when its home is not between the hole and itself.
            if (((next - home) & mask) >= ((next - hole) & mask)) {
                slots[hole] = slots[next];
                hole = next;
            }
        }
        slots[hole] = Slot{};
    }

    void Rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(mSlots);
        for (const Slot& slot : old) {
            if (slot.mKey)
                mSlots[SlotOf(slot.mKey)] = slot;
        }
    }

    std::vector<Slot> mSlots;
    size_t mUsed = 0;
};

} // namespace zelsdk_2012_0

#endif
