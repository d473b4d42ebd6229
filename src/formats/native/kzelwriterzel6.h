#ifndef ZEL_FORMATS_NATIVE_KZELWRITERZEL6_H
#define ZEL_FORMATS_NATIVE_KZELWRITERZEL6_H

#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

class KZelCharacterPose;
class KZelExporter;
class KZelWriterZel6Impl;

/// The writer of version-6 native scene files (file version 6100) in binary, ASCII or
/// encrypted binary form, the form the host saves. The exporter sets its export version
/// ("ZEL201000", "ZEL200900", "ZEL200611", or "ZEL200900v7" for property templates) and
/// progress object, then calls FileCreate, Write and FileClose. The caller's scene is the
/// same after a write as before it, but for the names the writer gives unnamed node
/// attributes and deformers, the textures it assigns to layer elements for the older
/// versions and the encoding of names.
class KZelWriterZel6 : public KZelWriter
{
public:
    /// Binary (write mode 1). Takes the exporter's IO settings.
    KZelWriterZel6(KZelSdkManager& manager, KZelExporter& exporter, int writerId);
    /// Closes a file still open.
    ~KZelWriterZel6() override;
    KZelWriterZel6(const KZelWriterZel6&) = delete;
    KZelWriterZel6& operator=(const KZelWriterZel6&) = delete;

    /// 0 ASCII, 1 binary, 2 encrypted binary; for the files created after it.
    void SetWriteMode(int mode);

    /// Creates the file with its header. False when it cannot be made: error 0, 2 (the file
    /// or its folder) or 6, with the engine's text.
    bool FileCreate(char* fileName) override;
    /// Error 1 without a file. A file whose write failed never replaces the file of its name.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Nothing.
    void GetWriteOptions() override;
    /// The whole document. False, with the error set, for a null document (4), without a file
    /// (2), when a section failed (3) or the progress was cancelled (7).
    bool Write(KZelDocument* document) override;
    /// The sections into an engine already open (null: the writer's own), without the
    /// events and the scene preparation of Write(document).
    virtual bool Write(KZelDocument* document, KZel* fieldEngine);
    /// Readies the scene for the export version; PostprocessScene gives it back. True.
    bool PreprocessScene(KZelScene& scene) override;
    /// True for the versions before 2009, false for the others.
    bool PostprocessScene(KZelScene& scene) override;
    /// The object's properties and flags into the open record.
    void PluginWriteParameters(KZelObject& parameters) override;
    void SetIOSettings(KZelIOSettings* settings) override;
    void SetProgressHandler(KZelProgress* progress) override;

    /// The character pose's own scene as a document embedded at the current place of the
    /// file, by the version-5 writer. False when that writer failed or is missing.
    bool WritePoseScene(KZelCharacterPose& pose);

    /// The number the writer compares an export version name with: 2005, 60, 200602, 200608,
    /// 200611, 200900 or 201000 for the names it knows, 0 for any other.
    static int Zel6ExportVersionNumber(const KString& versionName);
    const KString& GetFileExportVersion() const { return mFileVersion; }
    /// The writer's implementation, which the record writers of each object family use.
    KZelWriterZel6Impl* GetImpl() { return mImpl; }

private:
    friend class KZelWriterZel6Impl;
    /// The records of the SDK plug-ins.
    void WritePluginRecords(KZel& fieldEngine) { PluginsWrite(fieldEngine, false); }

    KZelWriterZel6Impl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
