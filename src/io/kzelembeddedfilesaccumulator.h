#ifndef ZEL_IO_KZELEMBEDDEDFILESACCUMULATOR_H
#define ZEL_IO_KZELEMBEDDEDFILESACCUMULATOR_H

#include "core/karraytemplate.h"
#include "core/kredblacktree.h"
#include "core/kstring.h"
#include "shading/kzelprocessor.h"

namespace zelsdk_2012_0 {

/// One reference to a file: the referencing property's hierarchical name and the position of
/// the URL in its "|"-separated list. Ordered by name (bytes), then position.
struct KZelPropertyUrlRef
{
    KString mPropertyName;
    int mUrlIndex = 0;
};

bool operator<(const KZelPropertyUrlRef& left, const KZelPropertyUrlRef& right);

/// What the objects of a scene reference of one file.
struct KZelEmbeddedFileRecord
{
    typedef KSet2<KZelPropertyUrlRef> KReferenceSet;
    typedef KMap<KZelObject*, KReferenceSet> KUserMap;

    /// The URL as the property gave it (cleaned), of the reference recorded last.
    KString mPropertyUrl;
    /// The referencing objects (not owned), by address, each with its references.
    KUserMap mUsers;
};

/// Gathers, before a scene is written with its media embedded, every regular file that the
/// external-reference properties (data type DTXRefUrl) of a collection's objects name, resolved
/// through the manager's KZelXRefManager, with who references each. It is made by the writer as
/// a local object, run once with ProcessCollection, and read.
class KZelEmbeddedFilesAccumulator : public KZelProcessor
{
public:
    typedef KSet2<KString> KPropertySet;
    typedef KMap<KString, KZelEmbeddedFileRecord, KZelMapKStringCompare> KFileMap;

    /// propertiesToSkip: hierarchical property names whose URLs are never collected (copied).
    KZelEmbeddedFilesAccumulator(KZelSdkManager& manager, const char* name, KPropertySet& propertiesToSkip);
    ~KZelEmbeddedFilesAccumulator() override;

    /// One entry per file, under its absolute cleaned path; files that are not regular files,
    /// and URLs that resolve to nothing, leave no trace.
    KFileMap mFilesByPath;
    KPropertySet mSkippedProperties;

private:
    /// The object's own references first, then, for a collection, its members.
    bool internal_ProcessObject(KZelObject* object) override;

    // The collections being walked, so that one that holds itself is not entered again.
    KArrayTemplate<KZelObject*> mWalking;
};

} // namespace zelsdk_2012_0

#endif
