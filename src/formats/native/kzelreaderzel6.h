#ifndef ZEL_FORMATS_NATIVE_KZELREADERZEL6_H
#define ZEL_FORMATS_NATIVE_KZELREADERZEL6_H

#include "core/kstring.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelImporter;
class KZelReaderZel6Impl;

/// The reader of version-6 native scene files (binary, ASCII or encrypted). The native reader
/// factory of the IO plug-in registry makes it for a file of that major version; the importer
/// then opens the file, asks for its options and information, reads it and closes it. Reading
/// never writes into the file read, and a broken or hostile file gives an error, never a crash.
class KZelReaderZel6 : public KZelReader
{
public:
    /// Takes the importer's IO settings.
    KZelReaderZel6(KZelSdkManager& manager, KZelImporter& importer, int readerId);
    /// Closes a file still open.
    ~KZelReaderZel6() override;
    KZelReaderZel6(const KZelReaderZel6&) = delete;
    KZelReaderZel6& operator=(const KZelReaderZel6&) = delete;

    /// The open file's version; after a file refused for its version, that version.
    void GetVersion(int& major, int& minor, int& revision) override;
    /// Bit 0 pre-reads the global settings, bit 1 the statistics; both stay for later opens.
    bool FileOpen(char* fileName, EFileOpenSpecialFlags flags) override;
    /// The caller's stream, read where it stands; closing the file leaves the stream open.
    bool FileOpen(KFile* stream) override;
    bool FileOpen(char* fileName) override;
    /// Error 3 without an open file.
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded = true) override;
    /// The whole file into the document, between the plug-ins' read hooks for a scene; error 6
    /// for a null document.
    bool Read(KZelDocument* document) override;
    /// The property block and object flags of the current record into the object.
    void PluginReadParameters(KZelObject& parameters) override;
    /// False when either output is null.
    bool GetAxisInfo(KZelAxisSystem* axisSystem, KZelSystemUnit* systemUnit) override;
    /// False, the output reset, while nothing was counted.
    bool GetStatistics(KZelStatistics* statistics) override;
    /// False while no time mode was read.
    bool GetFrameRate(KTime::ETimeMode& timeMode) override;
    KZelDocumentInfo* GetSceneInfo() override;
    KArrayTemplate<KZelTakeInfo*>* GetTakeInfo() override;
    void SetIOSettings(KZelIOSettings* settings) override;
    void SetProgressHandler(KZelProgress* progress) override;
    void SetEmbeddingExtractionFolder(const char* extractFolder) override;

    /// The header options: counts, template and password marks, the takes. A given field
    /// engine stands in for the reader's own for the call.
    virtual bool GetReadOptions(KZel* fieldEngine, bool parseFileAsNeeded);
    /// The main read, from a given field engine positioned inside another file (without the
    /// password check) or, for null, from the reader's own file.
    virtual bool Read(KZelDocument* document, KZel* fieldEngine);

    /// 2 encrypted, 1 binary, 0 ASCII; -1 without an open file.
    int GetFileKind();
    /// True when the open file is not protected or the password fits.
    bool CheckPassword(KString password);

    /// The private implementation, which the record readers of each object family use.
    KZelReaderZel6Impl* GetImpl() { return mImpl; }

private:
    friend class KZelReaderZel6Impl;
    using KZelReader::PluginsRead;

    KZelReaderZel6Impl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
