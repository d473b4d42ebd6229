#ifndef ZEL_FORMATS_NATIVE_KZELZEL5TAKES_H
#define ZEL_FORMATS_NATIVE_KZELZEL5TAKES_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KError;
class KZelReaderZelImpl;
class KZelScene;
class KZelTakeInfo;
class KZelWriterZelImpl;

/// The "Takes" section into the reader's take list; the current-take option names a take of it.
bool KZel5ReadTakeInfos(KZelReaderZelImpl& reader);
/// Every selected take of the "Takes" section into an animation stack of the scene being read.
bool KZel5ReadTakes(KZelReaderZelImpl& reader);
/// Moves the stack named by the take's import name by its import offset (kind 1: by the offset;
/// else so that its animation starts at the offset) with the take's local span. A shift leaving
/// the time range moves nothing and records error 0 in error, when given; always true.
bool KZel5ShiftTakeToImportOffset(KZelScene& scene, KZelTakeInfo& info, KError* error);
/// The "GoboManager" section onto the scene's lights.
bool KZel5ReadGobos(KZelReaderZelImpl& reader);
/// The "GoboManager" section: one gobo per distinct light setting, one "LightGobo" per light.
bool KZel5WriteGobos(KZelWriterZelImpl& writer, KZelScene& scene);
/// The "Takes" section of the version-5 writer.
bool KZel5WriteTakes(KZelWriterZelImpl& writer, KZelScene& scene);

} // namespace zelsdk_2012_0

#endif
