/*
 * Keeps the story's root timelines in one shared manager and defines the class records of the
 * story objects. The manager refers to the roots by handles that do not own them, so SetRoot and
 * Reset change handles and destroy no timeline. Code that reads a root must be ready for null.
 */
#include "plugin/host/kstory.h"

int KTimelineX::ClassId = kClassIdTimelineX;
const KClassDefinition KTimelineX::ClassDefinition(KTimelineX::ClassId, "KTimelineX", &KObject::ClassDefinition,
                                                   nullptr, sizeof(KTimelineX));
int KTimelineXTrack::ClassId = kClassIdTimelineXTrack;
const KClassDefinition KTimelineXTrack::ClassDefinition(KTimelineXTrack::ClassId, "KTimelineXTrack",
                                                        &KObject::ClassDefinition, nullptr, sizeof(KTimelineXTrack));
int KClip::ClassId = kClassIdClip;
const KClassDefinition KClip::ClassDefinition(KClip::ClassId, "KClip", &KObject::ClassDefinition, nullptr,
                                              sizeof(KClip));
int KShot::ClassId = kClassIdShot;
// KShot derives from KClip, so its record names KClip's as parent.
const KClassDefinition KShot::ClassDefinition(KShot::ClassId, "KShot", &KClip::ClassDefinition, nullptr,
                                              sizeof(KShot));

KTimelineX* KTimelineXManager::GetRoot(int index) const
{
    if (index < 0 || index >= kRootCount)
        return nullptr;
    return static_cast<KTimelineX*>(mRoots[index].HKPlug());
}

void KTimelineXManager::SetRoot(int index, KTimelineX* root)
{
    // A null root clears its slot, while an index of -1 or 2 changes nothing.
    if (index >= 0 && index < kRootCount)
        mRoots[index] = root ? root->GetPlugHdl() : HdlKPlug();
}

void KTimelineXManager::Reset()
{
    for (HdlKPlug& root : mRoots)
        root = HdlKPlug();
}

KTimelineXManager* GetTimelineXManager()
{
    // Built on the first call; all callers see the same roots.
    static KTimelineXManager manager;
    return &manager;
}
