#ifndef ZEL_PLUGIN_HOST_KSTORY_H
#define ZEL_PLUGIN_HOST_KSTORY_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

// The host's story: timelines of tracks that play clips and shots.

/// A story timeline: the root of its tracks.
class KTimelineX : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A track of a story timeline.
class KTimelineXTrack : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A clip played by a story track.
class KClip : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
};

/// A clip of a shot track: what a camera shows for a time.
class KShot : public KClip
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KClip::KClip;
};

/// The host's story: its two root timelines, 0 the action timeline and 1 the edit timeline.
class KTimelineXManager
{
public:
    static constexpr int kRootCount = 2;
    /// Null outside 0 and 1, until set, and once the timeline is gone.
    KTimelineX* GetRoot(int index) const;
    /// Nothing outside 0 and 1; the timeline is weakly held.
    void SetRoot(int index, KTimelineX* root);
    void Reset();

private:
    HdlKPlug mRoots[kRootCount];
};

KTimelineXManager* GetTimelineXManager();

#endif
