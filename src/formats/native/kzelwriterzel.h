#ifndef ZEL_FORMATS_NATIVE_KZELWRITERZEL_H
#define ZEL_FORMATS_NATIVE_KZELWRITERZEL_H

#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelExporter;
class KZelWriterZelImpl;

/// The writer of the version-5 layout of the native scene file. It is no file writer of the
/// registry: the exporter makes one to write a document embedded in a file another writer
/// has open (the character-pose scenes), and it can create a file of its own, finished with
/// its "Summary" section. A write that fails never replaces the file that was there.
class KZelWriterZel : public KZelWriter
{
public:
    /// Takes the exporter's IO settings; binary.
    KZelWriterZel(KZelSdkManager& manager, KZelExporter& exporter, int writerId);
    /// Closes a file still open; a borrowed engine is never closed.
    ~KZelWriterZel() override;
    KZelWriterZel(const KZelWriterZel&) = delete;
    KZelWriterZel& operator=(const KZelWriterZel&) = delete;

    /// 0 ASCII, 1 binary (the default), 2 encrypted binary: the form of a created file.
    void SetWriteMode(int mode);

    /// Version 5800, before-version-6 layout.
    bool FileCreate(char* fileName) override;
    /// False (error 1) without a file; false, the old file kept, after a failed write.
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Nothing to ask.
    void GetWriteOptions() override;
    /// Prepares the scene, writes it into the created file, puts the scene back. Error 4
    /// for no document, 5 for one that is not a scene.
    bool Write(KZelDocument* document) override;
    /// For "ZEL53_AM55" only: curve nodes, pivots, NURBS surfaces and names made fit for the
    /// version (they stay); false always.
    bool PreprocessScene(KZelScene& scene) override;
    /// True for "ZEL53_AM55"; changes nothing.
    bool PostprocessScene(KZelScene& scene) override;
    void SetIOSettings(KZelIOSettings* settings) override;
    void SetProgressHandler(KZelProgress* progress) override;

    /// The main write: into a given engine at its current place (an embedded document, no
    /// summary), or, for null, into the created file.
    virtual bool Write(KZelDocument* document, KZel* fieldEngine);

    /// The private implementation, which the section writers of each object family use.
    KZelWriterZelImpl* GetImpl() { return mImpl; }

private:
    friend class KZelWriterZelImpl;

    KZelWriterZelImpl* mImpl;
};

} // namespace zelsdk_2012_0

#endif
