/*
 * Defines the class ids and class definitions that tie the video and device classes to their
 * parents, and two ways to make a clip: one that demands an existing file and one that just keeps
 * the path.
 */
#include "plugin/host/kvideo.h"

#include "plugin/host/kfilepath.h"

namespace {

IObject* Self(KPlug* object) { return object; }
const KInterfaceEntry kLiveInterfaces[] = {{kInterfaceVideoLive, Self}};

} // namespace

int KVideo::ClassId = kClassIdVideo;
const KClassDefinition KVideo::ClassDefinition(KVideo::ClassId, "KVideo", &KObject::ClassDefinition, nullptr,
                                               sizeof(KVideo));
int KVideoClip::ClassId = kClassIdVideoClip;
const KClassDefinition KVideoClip::ClassDefinition(KVideoClip::ClassId, "KVideoClip", &KVideo::ClassDefinition,
                                                   nullptr, sizeof(KVideoClip));
int KVideoLive::ClassId = kClassIdVideoLive;
// The trailing 1 is the number of rows in kLiveInterfaces; change it together with the table.
const KClassDefinition KVideoLive::ClassDefinition(KVideoLive::ClassId, "KVideoLive", &KVideo::ClassDefinition,
                                                   nullptr, sizeof(KVideoLive), kLiveInterfaces, 1);
int KDevice::ClassId = kClassIdDevice;
const KClassDefinition KDevice::ClassDefinition(KDevice::ClassId, "KDevice", &KObject::ClassDefinition, nullptr,
                                                sizeof(KDevice));

KVideoClip* KVideo_VideoClipOpen(const char* fileName, void*, int)
{
    // The tests run left to right, so FileExist sees neither a null nor an empty path.
    if (!fileName || !*fileName || !FileExist(fileName))
        return nullptr;
    return new KVideoClip(fileName, false);
}

KVideoClip* KVideo_VideoClipPlaceholder(const char* fileName)
{
    // The disk is not consulted, and an empty path still makes a placeholder.
    return fileName ? new KVideoClip(fileName, true) : nullptr;
}
