#ifndef ZEL_IO_KZELBUILTINFORMATS_H
#define ZEL_IO_KZELBUILTINFORMATS_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZelExporter;
class KZelImporter;
class KZelIOSettings;
class KZelReader;
class KZelSdkManager;
class KZelWriter;

/// Where the built-in entries of every IO plug-in registry reach the readers and writers of
/// the formats. Each format fills its slots when the library loads; a create callback whose
/// slot is still empty answers null, which the importer and exporter report. A factory makes
/// its object with ZelSdkAllocObject (the importer and exporter free it with
/// ZelSdkFreeObject) and answers null when it cannot.
struct KZelBuiltInFormats
{
    /// A native reader of the importer's file, no file open, with the importer's settings.
    typedef KZelReader* (*NativeReaderFactory)(KZelSdkManager& manager, KZelImporter& importer, int readerId);
    /// A native writer with the exporter's settings, in write mode 0 (ASCII), 1 (binary) or
    /// 2 (encrypted binary).
    typedef KZelWriter* (*NativeWriterFactory)(KZelSdkManager& manager, KZelExporter& exporter, int writeMode,
                                               int writerId);
    /// A reader or writer of another format; the registry hands it the importer's or the
    /// exporter's settings.
    typedef KZelReader* (*ReaderFactory)(KZelSdkManager& manager, int readerId);
    typedef KZelWriter* (*WriterFactory)(KZelSdkManager& manager, int writerId);

    // The native format: KZelReaderZel (major version 5 and older), KZelReaderZel6,
    // KZelReaderZel7, KZelWriterZel6 (made, then SetWriteMode), KZelWriterZel7.
    inline static NativeReaderFactory sReaderZel = nullptr;
    inline static NativeReaderFactory sReaderZel6 = nullptr;
    inline static NativeReaderFactory sReaderZel7 = nullptr;
    inline static NativeWriterFactory sWriterZel6 = nullptr;
    inline static NativeWriterFactory sWriterZel7 = nullptr;

    // One slot per format and direction; "aoa" and "mcd" share KZelReaderAdaptiveOptics and
    // KZelWriterAdaptiveOptics, made with false and with true.
    inline static ReaderFactory sReaderDxf = nullptr;
    inline static ReaderFactory sReaderObj = nullptr;
    inline static ReaderFactory sReader3DS = nullptr;
    inline static ReaderFactory sReaderCollada = nullptr;
    inline static ReaderFactory sReaderBiovision = nullptr;
    inline static ReaderFactory sReaderMotionAnalysisHtr = nullptr;
    inline static ReaderFactory sReaderMotionAnalysisTrc = nullptr;
    inline static ReaderFactory sReaderAcclaimAsf = nullptr;
    inline static ReaderFactory sReaderAcclaimAmc = nullptr;
    inline static ReaderFactory sReaderVicon = nullptr;
    inline static ReaderFactory sReaderAdaptiveOptics = nullptr;
    inline static ReaderFactory sReaderSuperfluo = nullptr;

    inline static WriterFactory sWriterDxf = nullptr;
    inline static WriterFactory sWriterObj = nullptr;
    inline static WriterFactory sWriterCollada = nullptr;
    inline static WriterFactory sWriterBiovision = nullptr;
    inline static WriterFactory sWriterMotionAnalysisHtr = nullptr;
    inline static WriterFactory sWriterMotionAnalysisTrc = nullptr;
    inline static WriterFactory sWriterAcclaimAsf = nullptr;
    inline static WriterFactory sWriterAcclaimAmc = nullptr;
    inline static WriterFactory sWriterVicon = nullptr;
    inline static WriterFactory sWriterAdaptiveOptics = nullptr;
    inline static WriterFactory sWriterSuperfluo = nullptr;
    inline static WriterFactory sWriter3DS = nullptr;
};

/// What a native writer group offers to write: parallel null-terminated lists, newest
/// version first.
struct KZelNativeVersions
{
    const char* const* mVersions;      ///< "ZEL201200", ...
    const char* const* mLabels;        ///< "ZEL 2012", ...
    const char* const* mCompatibility; ///< what each version can be read by
};

/// The version-7 writers' versions (2012, 2011) and the version-6 writers' (2010, 2009, 2006).
const KZelNativeVersions& GetZel7WriterVersions();
const KZelNativeVersions& GetZel6WriterVersions();

// The option groups of the built-in formats. Each adds its group and options to the tree, or
// sets them back to their initial values when they are there; a missing parent group adds
// nothing. The native ones leave a tree that has their group alone.
void FillZelImportOptions(KZelIOSettings& settings);
void FillZelExportOptions(KZelIOSettings& settings);
void FillColladaImportOptions(KZelIOSettings& settings); ///< there are none
void FillColladaExportOptions(KZelIOSettings& settings);
void Fill3dsImportOptions(KZelIOSettings& settings);
void Fill3dsExportOptions(KZelIOSettings& settings);
void FillObjImportOptions(KZelIOSettings& settings);
void FillObjExportOptions(KZelIOSettings& settings);
void FillDxfImportOptions(KZelIOSettings& settings);
void FillDxfExportOptions(KZelIOSettings& settings);

// The motion-capture options: the shared "Motion_Base" group of a direction, added once, and
// the group of each format after it.
void FillMotionBaseImportOptions(KZelIOSettings& settings);
void FillMotionBaseExportOptions(KZelIOSettings& settings);
void FillBvhImportOptions(KZelIOSettings& settings);
void FillHtrImportOptions(KZelIOSettings& settings);
void FillTrcImportOptions(KZelIOSettings& settings);
void FillAsfImportOptions(KZelIOSettings& settings);
void FillAmcImportOptions(KZelIOSettings& settings);
void FillBvhExportOptions(KZelIOSettings& settings);
void FillHtrExportOptions(KZelIOSettings& settings);
void FillTrcExportOptions(KZelIOSettings& settings);
void FillAsfExportOptions(KZelIOSettings& settings);
void FillAmcExportOptions(KZelIOSettings& settings);

} // namespace zelsdk_2012_0

#endif
