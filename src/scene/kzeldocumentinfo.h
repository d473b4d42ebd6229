#ifndef ZEL_SCENE_KZELDOCUMENTINFO_H
#define ZEL_SCENE_KZELDOCUMENTINFO_H

#include "core/kstring.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

class KZelThumbnail;

/// What a document says about itself: where it lives, which application made it and which
/// saved it last, descriptive texts and a preview image.
class KZelDocumentInfo : public KZelObjectClass<KZelDocumentInfo, KZelObject>
{
public:
    /// Not owned; copies share it.
    KZelThumbnail* GetSceneThumbnail() const { return mSceneThumbnail; }
    void SetSceneThumbnail(KZelThumbnail* thumbnail) { mSceneThumbnail = thumbnail; }

    /// Empties the texts, the thumbnail and the application and date properties; the two
    /// document addresses stay.
    void Clear();
    /// Properties, texts and thumbnail pointer of another information object.
    KZelObject& Copy(const KZelObject& other) override;

    KZelTypedProperty<KString> Url;
    KZelTypedProperty<KString> SrcDocumentUrl;
    /// The application that made the document.
    KZelProperty Original;
    KZelTypedProperty<KString> Original_ApplicationVendor;
    KZelTypedProperty<KString> Original_ApplicationName;
    KZelTypedProperty<KString> Original_ApplicationVersion;
    KZelTypedProperty<KString> Original_FileName;
    KZelTypedProperty<zelDateTime> Original_DateTime_GMT;
    /// The application that saved it last.
    KZelProperty LastSaved;
    KZelTypedProperty<KString> LastSaved_ApplicationVendor;
    KZelTypedProperty<KString> LastSaved_ApplicationName;
    KZelTypedProperty<KString> LastSaved_ApplicationVersion;
    KZelTypedProperty<zelDateTime> LastSaved_DateTime_GMT;
    /// Kept out of written files.
    KZelTypedProperty<KString> EmbeddedUrl;

    KString mTitle;
    KString mSubject;
    KString mAuthor;
    KString mKeywords;
    KString mRevision;
    KString mComment;

protected:
    friend class KZelObjectClass<KZelDocumentInfo, KZelObject>;
    KZelDocumentInfo(KZelSdkManager& manager, const char* name)
        : KZelObjectClass<KZelDocumentInfo, KZelObject>(manager, name)
    {
    }

    bool ConstructProperties(bool forceSet) override;

private:
    KZelThumbnail* mSceneThumbnail = nullptr;
};

} // namespace zelsdk_2012_0

#endif
