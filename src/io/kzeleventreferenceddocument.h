#ifndef ZEL_IO_KZELEVENTREFERENCEDDOCUMENT_H
#define ZEL_IO_KZELEVENTREFERENCEDDOCUMENT_H

#include "core/kstring.h"
#include "object/kzelevents.h"

namespace zelsdk_2012_0 {

/// A document that the document being read refers to.
class KZelExternalDocumentInfo
{
public:
    KString mDocumentName;
    /// Its class, as the file's "ObjectType" says.
    KString mObjectType;
    /// The names of the documents that enclose it, joined by "::"; empty at the top.
    KString mParentFullName;
    /// The file's "FilePathUrl" value.
    KString mFilePathUrl;
};

/// Sent by the native readers for each document the read document refers to.
class KZelEventReferencedDocument : public kzelevents::KZelEvent<KZelEventReferencedDocument>,
                                    public KZelExternalDocumentInfo
{
public:
    const char* GetEventName() const override { return ZelEventName(); }

private:
    friend class kzelevents::KZelEvent<KZelEventReferencedDocument>;
    static const char* ZelEventName() { return "KZelEventReferencedDocument"; }
};

} // namespace zelsdk_2012_0

#endif
