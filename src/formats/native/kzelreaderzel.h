#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL_H

#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelImporter;
class KZelReaderZelImpl;

/// The reader of native scene files of major version 5 and older, in both of their object
/// layouts, and of the documents that newer files embed (character-pose scenes). The native
/// reader factory makes it to learn a file's version and keeps it for such files; the
/// importer makes one on an engine already open to read an embedded document. Reading never
/// changes the file read; a broken or hostile file gives an error, never a crash.
class KZelReaderZel : public KZelReader
{
public:
    /// Takes the importer's IO settings.
    KZelReaderZel(KZelSdkManager& manager, KZelImporter& importer, int readerId);
    /// Closes a file still open; a borrowed engine is never closed.
    ~KZelReaderZel() override;
    KZelReaderZel(const KZelReaderZel&) = delete;
    KZelReaderZel& operator=(const KZelReaderZel&) = delete;

    /// The open file's version (major, minor, revision of its main section).
    void GetVersion(int& major, int& minor, int& revision) override;
    /// The caller's stream, read where it stands; closing leaves it open.
    bool FileOpen(KFile* stream) override;
    bool FileOpen(char* fileName) override;
    using KZelReader::FileOpen;
    /// Error 3 without an open file.
    bool FileClose() override;
    /// Whether a file is open (false again after a failed open).
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    /// Error 6 for no document, 7 for one that is not a scene.
    bool Read(KZelDocument* document) override;
    KZelDocumentInfo* GetSceneInfo() override;
    KArrayTemplate<KZelTakeInfo*>* GetTakeInfo() override;
    void SetIOSettings(KZelIOSettings* settings) override;
    void SetProgressHandler(KZelProgress* progress) override;
    void SetEmbeddingExtractionFolder(const char* extractFolder) override;

    /// The header options into the IO settings: from the "Summary" section, else (with
    /// parseFileAsNeeded) counted from the main section. A given engine (a file open
    /// elsewhere) stands in for the reader's own for the call.
    virtual bool GetReadOptions(KZel* fieldEngine, bool parseFileAsNeeded);
    /// The main read into the scene. A given engine is read where the caller put it, without
    /// the password test; null reads the reader's own file.
    virtual bool Read(KZelScene* scene, KZel* fieldEngine);

    /// The private implementation, which the section readers of each object family use.
    KZelReaderZelImpl* GetImpl() { return mImpl; }

private:
    friend class KZelReaderZelImpl;

    KZelReaderZelImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
