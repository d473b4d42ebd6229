#ifndef ZEL_PLUGIN_HOST_KSCENEINFO_H
#define ZEL_PLUGIN_HOST_KSCENEINFO_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"

#include <memory>

class KEntity;
class KImage;

/// The document information of a scene: its texts and thumbnail.
class KSceneInfo : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    void SetTitle(const char* text) { mTitle = text; }
    void SetSubject(const char* text) { mSubject = text; }
    void SetAuthor(const char* text) { mAuthor = text; }
    void SetKeywords(const char* text) { mKeywords = text; }
    void SetRevision(const char* text) { mRevision = text; }
    void SetComment(const char* text) { mComment = text; }
    const char* GetTitle() const { return mTitle.Buffer(); }
    const char* GetSubject() const { return mSubject.Buffer(); }
    const char* GetAuthor() const { return mAuthor.Buffer(); }
    const char* GetKeywords() const { return mKeywords.Buffer(); }
    const char* GetRevision() const { return mRevision.Buffer(); }
    const char* GetComment() const { return mComment.Buffer(); }
    /// Keeps a copy of the image; the caller keeps (and releases) its own.
    void SetThumbnail(const KImage* image);
    const KImage* GetThumbnail() const { return mThumbnail.get(); }

private:
    KString mTitle, mSubject, mAuthor, mKeywords, mRevision, mComment;
    std::shared_ptr<KImage> mThumbnail;
};

/// The entity's scene information, made (and added to the entity) on first request; null
/// without an entity.
KSceneInfo* KSceneInfoCreate(KEntity* entity);

#endif
