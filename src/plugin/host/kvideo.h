#ifndef ZEL_PLUGIN_HOST_KVIDEO_H
#define ZEL_PLUGIN_HOST_KVIDEO_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

/// Interface ids of the host's videos.
enum EVideoInterface : int
{
    /// Clips the host makes for itself (not stored as plain clips).
    kInterfaceVideoInternal = 35154213,
    /// Live videos that can be matched again by name.
    kInterfaceVideoLive = 72322,
};

/// Any video source of the host.
class KVideo : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;
    bool GetMipMap() const { return mMipMap; }
    void SetMipMap(bool mipMap) { mMipMap = mipMap; }
    /// The sub-type name by which the host stores the video.
    const char* GetStorableSubTypeName() const { return mSubType.Buffer(); }
    void SetStorableSubTypeName(const char* subType) { mSubType = subType; }

private:
    bool mMipMap = false;
    KString mSubType;
};

/// A video read from a file; a placeholder keeps the path of a file that could not be read.
class KVideoClip : public KVideo
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    KVideoClip(const char* fileName, bool placeholder) : KVideo(""), mFileName(fileName), mPlaceholder(placeholder) {}
    const char* GetFileName() const { return mFileName.Buffer(); }
    bool IsPlaceholder() const { return mPlaceholder; }

private:
    KString mFileName;
    bool mPlaceholder;
};

/// A live video input.
class KVideoLive : public KVideo
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KVideo::KVideo;
};

/// A new clip of the file, in no scene yet; null when the file does not exist.
KVideoClip* KVideo_VideoClipOpen(const char* fileName, void* reserved, int flags);
/// A placeholder clip keeping the path; null for a null path.
KVideoClip* KVideo_VideoClipPlaceholder(const char* fileName);

/// An input device of the host (keyboard, mouse, capture hardware).
class KDevice : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    KDevice(const char* fullName, const char* subType) : KObject(fullName), mSubType(subType) {}
    const char* GetStorableSubTypeName() const { return mSubType.Buffer(); }

private:
    KString mSubType;
};

#endif
