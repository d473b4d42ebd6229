#ifndef ZEL_FORMATS_NATIVE_KZELWRITERZEL7_H
#define ZEL_FORMATS_NATIVE_KZELWRITERZEL7_H

#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

class KZelExporter;
class KZelWriterZel7Impl;

/// The writer of the current native scene file (file versions 7200 and 7100) in its binary,
/// ASCII or encrypted binary form. The exporter sets its export version ("ZEL201100" writes
/// 7100, any other name 7200) and progress object, then calls FileCreate, Write and
/// FileClose. A failed or cancelled write answers false and never replaces an existing file;
/// the caller's scene is the same after a write as before it.
class KZelWriterZel7 : public KZelWriter
{
public:
    /// writeMode: 0 ASCII, 1 binary, 2 encrypted binary. Takes the exporter's IO settings.
    KZelWriterZel7(KZelSdkManager& manager, KZelExporter& exporter, int writeMode, int writerId);
    /// Closes a file still open.
    ~KZelWriterZel7() override;
    KZelWriterZel7(const KZelWriterZel7&) = delete;
    KZelWriterZel7& operator=(const KZelWriterZel7&) = delete;

    /// Opens the engine on the file; true even when the file cannot be made (the write then
    /// fails at the header with error 2).
    bool FileCreate(char* fileName) override;
    /// Error 1 without a file. A write that failed leaves the old file and drops the new one.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Puts the writer's own defaults into the IO settings.
    void GetWriteOptions() override;
    /// The whole file. False, with the error set, for a null document, when the header or a
    /// later section failed, or when the progress was cancelled.
    bool Write(KZelDocument* document) override;
    /// The main write into an engine already open (null: the writer's own), without the
    /// events, the scene preparation or the locale of Write(document).
    virtual bool Write(KZelDocument* document, KZel* fieldEngine);
    /// For file version 7100: converts blend-shape channels to shape-channel properties and
    /// leaves the classes that version cannot hold out of the file. False.
    bool PreprocessScene(KZelScene& scene) override;
    /// Undoes PreprocessScene. False.
    bool PostprocessScene(KZelScene& scene) override;
    /// The object's properties and flags into the open record.
    void PluginWriteParameters(KZelObject& parameters) override;
    void SetIOSettings(KZelIOSettings* settings) override;
    void SetProgressHandler(KZelProgress* progress) override;

    /// The version name the exporter set ("ZEL201200", "ZEL201100").
    const KString& GetFileExportVersion() const { return mFileVersion; }
    /// The writer's implementation, which the record writers of each object family use.
    KZelWriterZel7Impl* GetImpl() { return mImpl; }

private:
    friend class KZelWriterZel7Impl;
    /// The records of the SDK plug-ins, with their parameter objects' ids.
    void WritePluginRecords(KZel& fieldEngine) { PluginsWrite(fieldEngine, true); }
    /// The number of the write, as every other object of the file has.
    int64_t GetWriteObjectId(const KZelObject& object) override;

    KZelWriterZel7Impl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
