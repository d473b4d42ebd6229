#ifndef ZEL_OBJECT_KZELLIBRARYEVENTS_H
#define ZEL_OBJECT_KZELLIBRARYEVENTS_H

#include "core/kstring.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

class KZelLibrary;
class KZelObject;

/// A system library is to be filled by the plug-ins.
class KZelEventPopulateSystemLibrary : public kzelevents::KZelEvent<KZelEventPopulateSystemLibrary>
{
public:
    explicit KZelEventPopulateSystemLibrary(KZelLibrary* library) : mLibrary(library) {}
    const char* GetEventName() const override { return ZelEventName(); }
    KZelLibrary* GetLibrary() const { return mLibrary; }

private:
    friend class kzelevents::KZelEvent<KZelEventPopulateSystemLibrary>;
    static const char* ZelEventName() { return "KZelEventPopulateSystemLibrary"; }
    KZelLibrary* mLibrary;
};

/// A system library is to be brought up to date by the plug-ins.
class KZelEventUpdateSystemLibrary : public kzelevents::KZelEvent<KZelEventUpdateSystemLibrary>
{
public:
    explicit KZelEventUpdateSystemLibrary(KZelLibrary* library) : mLibrary(library) {}
    const char* GetEventName() const override { return ZelEventName(); }
    KZelLibrary* GetLibrary() const { return mLibrary; }

private:
    friend class kzelevents::KZelEvent<KZelEventUpdateSystemLibrary>;
    static const char* ZelEventName() { return "KZelEventUpdateSystemLibrary"; }
    KZelLibrary* mLibrary;
};

/// A library was written; the plug-ins may write their localization beside it.
class KZelEventWriteLocalization : public kzelevents::KZelEvent<KZelEventWriteLocalization>
{
public:
    explicit KZelEventWriteLocalization(KZelLibrary* library) : mLibrary(library) {}
    const char* GetEventName() const override { return ZelEventName(); }
    KZelLibrary* GetLibrary() const { return mLibrary; }

private:
    friend class kzelevents::KZelEvent<KZelEventWriteLocalization>;
    static const char* ZelEventName() { return "KZelEventWriteLocalization"; }
    KZelLibrary* mLibrary;
};

/// Asks the plug-ins which asset object an asset file stands for; a handler sets the object.
class KZelEventMapAssetFileToAssetObject : public kzelevents::KZelEvent<KZelEventMapAssetFileToAssetObject>
{
public:
    explicit KZelEventMapAssetFileToAssetObject(const char* filePath) : mFilePath(filePath) {}
    const char* GetEventName() const override { return ZelEventName(); }
    const char* GetFilePath() const { return mFilePath; }

    /// Null until a handler maps the file.
    mutable KZelObject* mAssetObject = nullptr;

private:
    friend class kzelevents::KZelEvent<KZelEventMapAssetFileToAssetObject>;
    static const char* ZelEventName() { return "KZelEventMapAssetFileToAssetObject"; }
    KString mFilePath;
};

} // namespace zelsdk_2012_0

#endif
