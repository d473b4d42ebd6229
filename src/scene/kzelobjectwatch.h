#ifndef ZEL_SCENE_KZELOBJECTWATCH_H
#define ZEL_SCENE_KZELOBJECTWATCH_H

#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

class KZelObject;

/// A pointer to an object that a record keeps without owning it or being connected to it,
/// which turns null when the object is destroyed: the watch rides on the object's emitter,
/// whose end takes the watch's handler along.
class KZelObjectWatch
{
public:
    KZelObjectWatch() = default;
    ~KZelObjectWatch() { Set(nullptr); }
    KZelObjectWatch(const KZelObjectWatch&) = delete;
    KZelObjectWatch& operator=(const KZelObjectWatch&) = delete;

    /// Watches object instead (null: nothing). Should the watch not be set up (memory ran
    /// out), the pointer is still kept, unwatched.
    void Set(KZelObject* object);
    KZelObject* Get() const { return mObject; }

private:
    class Handler;
    friend class Handler;

    KZelObject* mObject = nullptr;
    Handler* mHandler = nullptr;
};

/// A typed view of a watch.
template <typename T>
class KZelObjectWatchOf : public KZelObjectWatch
{
public:
    void Set(T* object) { KZelObjectWatch::Set(object); }
    T* Get() const { return static_cast<T*>(KZelObjectWatch::Get()); }
};

} // namespace zelsdk_2012_0

#endif
