#ifndef ZEL_IO_KZELEXTERNALDOCREFLISTENER_H
#define ZEL_IO_KZELEXTERNALDOCREFLISTENER_H

#include "core/kstring.h"
#include "io/kzeleventreferenceddocument.h"
#include "object/kzelevents.h"

#include <cstdint>
#include <map>
#include <set>

namespace zelsdk_2012_0 {

class KZelDocument;
class KZelObject;
class KZelSdkManager;

/// Orders texts byte by byte.
struct KZelExternalDocRefTextLess
{
    bool operator()(const KString& a, const KString& b) const;
};

/// Orders references by document name, parent path and file, byte by byte; the object type
/// takes no part.
struct KZelExternalDocumentInfoLess
{
    bool operator()(const KZelExternalDocumentInfo& a, const KZelExternalDocumentInfo& b) const;
};

/// What a reference listener knows between events.
class KZelExternalDocRefListenerData
{
public:
    KZelExternalDocRefListenerData(KZelSdkManager& manager, const KString& documentFilePath);
    KZelExternalDocRefListenerData(const KZelExternalDocRefListenerData& other) = default;
    KZelExternalDocRefListenerData& operator=(const KZelExternalDocRefListenerData& other) = default;
    ~KZelExternalDocRefListenerData();

    /// Not owned.
    KZelSdkManager* mSdkManager;
    /// Relative references are taken from its folder.
    KString mDocumentFilePath;
    /// References whose parent document is not loaded yet.
    std::set<KZelExternalDocumentInfo, KZelExternalDocumentInfoLess> mDanglingLibraries;
    /// Every file loaded here, absolute, with its modification time when it was loaded.
    std::map<KString, int32_t, KZelExternalDocRefTextLess> mFileDates;
    /// False once a document was met whose file changed after it was loaded here.
    bool mAllDocumentsValid;
    /// The files being read right now: a reference back to one of them ends the cycle.
    std::set<KString, KZelExternalDocRefTextLess> mLoading;
    /// The documents read here: only they are unloaded, never a document of the same file
    /// that the caller read (a file that refers to itself is loaded beside the caller's).
    std::set<const KZelDocument*> mLoaded;
};

/// Loads the documents that a document being read refers to, for applications: bind its
/// HandleEvent to the document being read for KZelEventReferencedDocument. A reference finds
/// a document already loaded under its path, or is read into a new document (a library, a
/// scene, else a plain document), inside its parent document; one whose parent is not loaded
/// yet waits until a later reference loads the parent. Loaded libraries become XRef projects
/// of the manager under their names. Each file is loaded once; paths that are not regular
/// files are not loaded. Loaded documents stay when the listener goes.
class KZelExternalDocRefListener : public kzelevents::KZelListener
{
public:
    KZelExternalDocRefListener(KZelSdkManager& manager, const KString& documentFilePath);
    ~KZelExternalDocRefListener() override;

    KZelExternalDocRefListener(const KZelExternalDocRefListener&) = delete;
    KZelExternalDocRefListener& operator=(const KZelExternalDocRefListener&) = delete;

    virtual void SetDocumentFilePath(const KString& path);
    /// Whether every file loaded here still has the modification time it had when loaded.
    virtual bool AreAllExternalDocumentsStillValid() const;
    /// False once a lookup met a loaded document whose file changed; true again after
    /// UnloadExternalDocuments.
    virtual bool WereAllExternalDocumentsValid() const;
    /// Destroys the documents loaded here, with what they hold, and their XRef projects.
    /// References still waiting keep waiting.
    virtual void UnloadExternalDocuments();
    /// Handles one reference; null is ignored.
    virtual void HandleEvent(const KZelEventReferencedDocument* event);

protected:
    /// From the folder of the document file; an absolute path is only cleaned. Uses "/".
    virtual KString MakeFilenameAbsolute(const KString& path) const;
    /// The first of the manager's documents with exactly this path to its root document.
    virtual KZelDocument* FindDocument(const KString& pathToRoot);
    /// Reads the file into a new document of the kind objectType names, inside parent when
    /// it is given; null when it cannot be read.
    virtual KZelDocument* LoadDocument(KZelObject* parent, const KString& objectType, const KString& filePath);
    /// False while the parent is not loaded; true once the reference was loaded into it, or
    /// its load failed and was logged.
    virtual bool ConnectToParentLibrary(const KZelExternalDocumentInfo& info);
    /// Retries the waiting references until a pass connects none.
    virtual void TryConnectingDanglingLibraries();

private:
    KZelExternalDocRefListenerData* mData;
};

} // namespace zelsdk_2012_0

#endif
