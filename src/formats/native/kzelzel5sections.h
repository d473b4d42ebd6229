#ifndef ZEL_FORMATS_NATIVE_KZELZEL5SECTIONS_H
#define ZEL_FORMATS_NATIVE_KZELZEL5SECTIONS_H
// Internal: not part of the interface.

namespace zelsdk_2012_0 {

class KZel;
class KZelDocumentInfo;
class KZelGlobalLightSettings;
class KZelScene;
class KZelThumbnail;

// The settings, scene-information and thumbnail sections of the version-5 layout, which the
// version-5 writer writes into its own files and the version-6 writer into its "Version5"
// block, its objects and its summary (and the one part of them whose reading every native
// reader shares). Each writes at the engine's current place; none checks
// the engine (the frames judge a whole step by its error).

/// "AmbientRenderSettings": the ambient colour of the scene's global settings.
void KZel5WriteAmbientRenderSettings(KZel& zel, KZelScene& scene);
/// "FogOptions" of the light settings; the fog colour's alpha is written as 1.
void KZel5WriteFogOptions(KZel& zel, KZelScene& scene);
/// "FogStart" and "FogEnd" of the current "FogOptions" block into the light settings: the
/// stored pair comes back whatever span the settings held before.
void KZel5ReadFogSpan(KZel& zel, KZelGlobalLightSettings& light);
/// "ShadowPlanes", only when the light settings hold a plane.
void KZel5WriteShadowPlanes(KZel& zel, KZelScene& scene);
/// "RendererSetting": default camera and viewing mode.
void KZel5WriteRendererSetting(KZel& zel, KZelScene& scene);
/// The time fields of a "Settings" block: "TimeMode" (legacyTimeMode only), "FrameRate",
/// "TimeFormat", "SnapOnFrames", "ReferenceTimeIndex" and the "TimeMarker" records.
void KZel5WriteTimeFields(KZel& zel, KZelScene& scene, bool legacyTimeMode);
/// The version-6 writer's "Settings": the time fields and the timeline's default span.
void KZel5WriteTimeSettings6(KZel& zel, KZelScene& scene);

/// The content of a "SceneInfo" block up to "MetaData" included.
void KZel5WriteSceneInfoContent(KZel& zel, const KZelDocumentInfo& info);
/// "SceneInfo" with its one value "SceneInfo::GlobalInfo"; nothing for null.
void KZel5WriteSceneInfo(KZel& zel, const KZelDocumentInfo* info);
/// "Version", "Format", "Size", "ImageEncoding" and one "ImageData" value a byte.
void KZel5WriteThumbnailContent(KZel& zel, const KZelThumbnail& thumbnail);
/// The "Thumbnail" field and block; nothing for a thumbnail without an image size.
void KZel5WriteThumbnail(KZel& zel, const KZelThumbnail& thumbnail);

/// The seven producer-camera names in the order the version-5 writer writes them.
extern const char* const kZel5ProducerCameraNames[7];

} // namespace zelsdk_2012_0

#endif
