#ifndef ZEL_FORMATS_NATIVE_KZELNATIVEWRITERFRAME_H
#define ZEL_FORMATS_NATIVE_KZELNATIVEWRITERFRAME_H
// Internal: not part of the interface.

#include <functional>

// What the frames of the native writers of versions 5, 6 and 7 share: their own engine, the
// creation and closing of their file, and the frame of a whole document's write.

namespace zelsdk_2012_0 {

class KError;
class KZel;
class KZelDocument;
class KZelExporter;
class KZelIOSettings;
class KZelSdkManager;
class KZelWriter;

/// The writer's own engine, made on first use with the cache size the options give; null
/// when it cannot be made.
KZel* KZelWriterEngine(KZel*& own, KZelIOSettings* settings);

/// The engine's error as the writer's (0 stays, 4 becomes 2, any other 6), with its text;
/// without an engine, error 2.
void KZelWriterErrorFromEngine(const KZel* zel, KError& error);

/// Creates the named file (from the current folder) on the writer's own engine in the write
/// mode (0 ASCII, 1 binary, 2 encrypted), the exporter's header information set to the
/// version. A failure maps the engine's error into the writer's (0 stays, 4 becomes 2, any
/// other 6) and lets the engine go: no file is open after it.
bool KZelCreateWriterFile(KZel*& own, KZelWriter& writer, KZelExporter& exporter, KError& error,
                          const char* fileName, int fileVersion, int writeMode);

/// Completes the file, or (not complete) leaves the one that was there as it was, and lets
/// the engine go. True only when the file was completed; a failed completion is error 1 for
/// an engine error 3, else 6 with the engine's text.
bool KZelCloseWriterFile(KZel*& own, bool complete, KError& error);

/// A whole document's write between the export events: prepare runs before it and restore
/// after it, however it ends; an exception is error 0 and false.
bool KZelFramedWrite(KZelSdkManager& manager, KZelDocument& document, KError& error,
                     const std::function<void()>& prepare, const std::function<void()>& restore,
                     const std::function<bool()>& write);

} // namespace zelsdk_2012_0

#endif
