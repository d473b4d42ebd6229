#ifndef ZEL_IO_KZELEMBEDDEDFORMAT_H
#define ZEL_IO_KZELEMBEDDEDFORMAT_H
// Internal: not part of the interface.

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KZel;
class KZelDocument;
class KZelExporter;
class KZelImporter;
class KZelScene;
class KZelSdkManager;

/// Where the importer and exporter reach the version-5 native reader and writer, with which
/// the native formats read and write the documents embedded in a file through the field
/// engine already open. The version-5 format fills these at load; while a slot is empty the
/// embedded read or write fails as a failed one does.
struct KZelEmbeddedFormat
{
    /// Builds the version-5 reader for the importer and reads the scene from the engine; the
    /// reader's message goes to message.
    typedef bool (*ReadScene)(KZelSdkManager& manager, KZelImporter& importer, int readerId, KZelScene& scene,
                              KZel& fieldEngine, KString& message);
    /// Builds the version-5 reader and reads the header options from the engine.
    typedef bool (*ReadOptions)(KZelSdkManager& manager, KZelImporter& importer, int readerId, KZel& fieldEngine);
    /// Builds the version-5 writer for the exporter and writes the document into the engine.
    typedef bool (*WriteDocument)(KZelSdkManager& manager, KZelExporter& exporter, int writerId,
                                  KZelDocument* document, KZel& fieldEngine, KString& message);

    inline static ReadScene sReadScene = nullptr;
    inline static ReadOptions sReadOptions = nullptr;
    inline static WriteDocument sWriteDocument = nullptr;
};

} // namespace zelsdk_2012_0

#endif
