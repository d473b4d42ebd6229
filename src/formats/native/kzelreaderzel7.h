#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL7_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL7_H

#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelImporter;
class KZelReaderZel7Impl;

/// The reader of the current native scene file (major version 7, binary, ASCII or encrypted).
/// The native reader factory of the IO plug-in registry makes it for a file of that version;
/// the importer then opens the file, asks for its options and information, reads it and
/// closes it. A broken or hostile file gives an error, never a crash or a write outside the
/// media folder.
class KZelReaderZel7 : public KZelReader
{
public:
    /// Takes the importer's IO settings.
    KZelReaderZel7(KZelSdkManager& manager, KZelImporter& importer, int readerId);
    /// Closes a file still open.
    ~KZelReaderZel7() override;
    KZelReaderZel7(const KZelReaderZel7&) = delete;
    KZelReaderZel7& operator=(const KZelReaderZel7&) = delete;

    /// The open file's version; after a file refused for its version, that version.
    void GetVersion(int& major, int& minor, int& revision) override;
    /// Bit 0 pre-reads the global settings, bit 1 the content counts; both stay for later opens.
    bool FileOpen(char* fileName, EFileOpenSpecialFlags flags) override;
    /// The caller's stream, read where it stands; closing the file leaves the stream open, at
    /// the position it had.
    bool FileOpen(KFile* stream) override;
    bool FileOpen(char* fileName) override;
    /// Error 3 without an open file.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The option scan on the reader's own file.
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    /// The whole file into the document; error 6 for a null document.
    bool Read(KZelDocument* document) override;
    /// The property records of the current record into the object.
    void PluginReadParameters(KZelObject& parameters) override;
    bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit) override;
    bool GetStatistics(KZelStatistics* statistics) override;
    bool GetFrameRate(KTime::ETimeMode& timeMode) override;
    KZelDocumentInfo* GetSceneInfo() override;
    KArrayTemplate<KZelTakeInfo*>* GetTakeInfo() override;
    void SetIOSettings(KZelIOSettings* settings) override;
    void SetProgressHandler(KZelProgress* progress) override;
    void SetEmbeddingExtractionFolder(const char* extractFolder) override;

    /// The option scan: the file's options into the IO settings and its takes into the take
    /// information. A given field engine (a file opened elsewhere) stands in for the reader's
    /// own for the call.
    virtual bool GetReadOptions(KZel* fieldEngine, bool parseFileAsNeeded);
    /// The main read, from a given field engine positioned inside another file (without the
    /// password check) or, for null, from the reader's own file.
    virtual bool Read(KZelDocument* document, KZel* fieldEngine);

    /// The private implementation, which the record readers of each object family use.
    KZelReaderZel7Impl* GetImpl() { return mImpl; }

private:
    friend class KZelReaderZel7Impl;
    using KZelReader::PluginsRead;

    KZelReaderZel7Impl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
