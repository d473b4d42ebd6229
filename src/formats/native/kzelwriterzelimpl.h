#ifndef ZEL_FORMATS_NATIVE_KZELWRITERZELIMPL_H
#define ZEL_FORMATS_NATIVE_KZELWRITERZELIMPL_H
// Internal: not part of the interface.

#include "core/kset.h"
#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KError;
class KZel;
class KZelCharacterPose;
class KZelExporter;
class KZelIOSettings;
class KZelNode;
class KZelProgress;
class KZelScene;
class KZelSdkManager;
class KZelWriterZel;
class KZelWriterZelImpl;

/// A section of the main write that another section writer owns, at the engine's place.
typedef bool (*KZel5WriteStep)(KZelWriterZelImpl& writer, KZelScene& scene);
/// The "Media" section; count receives the number of media written, for the summary.
typedef bool (*KZel5MediaWriter)(KZelWriterZelImpl& writer, KZelScene& scene, int& count);
/// A producer camera's fields inside its "Camera" block, after "MultiTake": transform and
/// model fields, "Culling", property block, channel lists and the camera's own fields.
typedef bool (*KZel5CameraWriter)(KZelWriterZelImpl& writer, KZelNode& node);

/// Where the section writers of the object families join the frame. A null entry writes
/// nothing.
struct KZel5WriteSections
{
    static KZel5MediaWriter Media();
    static KZel5WriteStep Switcher();
    /// The survey of animated material and texture channels, then the "Model" sections.
    static KZel5WriteStep Models();
    static KZel5WriteStep Takes();
    static KZel5WriteStep Gobos();
    static KZel5WriteStep Characters();
    static KZel5WriteStep SceneGenericPersistence();
    static KZel5WriteStep Constraints();
    static KZel5CameraWriter ProducerCamera();
};

/// The state and the section writers of KZelWriterZel.
class KZelWriterZelImpl
{
public:
    KZelWriterZelImpl(KZelSdkManager& manager, KZelExporter& exporter, KZelWriterZel& writer, KError& error);
    ~KZelWriterZelImpl();
    KZelWriterZelImpl(const KZelWriterZelImpl&) = delete;
    KZelWriterZelImpl& operator=(const KZelWriterZelImpl&) = delete;

    bool BoolOption(const char* name, bool fallback) const; ///< under "Export|AdvOptGrp|Zel|"
    void SetBoolOption(const char* name, bool value);
    KString StringOption(const char* name, const KString& fallback) const;

    bool MainWrite(KZelScene& scene, KZel* fieldEngine);
    /// True when the engine holds an error: writer error 3 is recorded.
    bool EngineFailed();
    void PrepareShapeNames(KZelNode* node, KZelScene* scene);
    void RestoreShapeNames(KZelNode* node, KZelScene* scene);
    bool WriteFilePassword();
    void WriteGlobalSettings(KZelScene& scene);
    void WriteRendererAndTimeSettings(KZelScene& scene);
    /// The "Summary" extension section; false when no section could be made.
    bool WriteSummary(KZelScene& scene, int mediaCount);
    /// The character pose's scene into the engine at its place, by a nested writer with the
    /// pose options off.
    bool WriteEmbeddedDocument(KZelCharacterPose& pose);

    KZelSdkManager& mManager;
    KZelExporter& mExporter;
    KZelWriterZel& mWriter;
    KError& mError;
    KZelIOSettings* mIOSettings = nullptr;
    KZelProgress* mProgress = nullptr;

    KZel* mOwnZel = nullptr; ///< the created file's engine
    KZel* mZel = nullptr;    ///< the engine in use
    int mWriteMode = 1;      ///< 0 ASCII, 1 binary, 2 encrypted binary
    bool mWriteFailed = false;
    bool mPasswordWritten = false;

    KSet mAnimatedTextures{20};
    KSet mAnimatedMaterials{20};
};

} // namespace zelsdk_2012_0

#endif
