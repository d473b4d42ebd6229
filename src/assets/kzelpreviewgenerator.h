#ifndef ZEL_ASSETS_KZELPREVIEWGENERATOR_H
#define ZEL_ASSETS_KZELPREVIEWGENERATOR_H

#include "object/kzelobject.h"

namespace zelsdk_2012_0 {

/// What kind of preview is wanted and as what class of object. Owns its own copies of the
/// two texts; a text not given stays null.
class KZelPreviewDescriptor
{
public:
    KZelPreviewDescriptor(const char* semantic, const char* outputClassType);
    KZelPreviewDescriptor(const KZelPreviewDescriptor& other);
    KZelPreviewDescriptor& operator=(const KZelPreviewDescriptor& other);
    ~KZelPreviewDescriptor();

    /// False when any of the four texts is null; else both pairs equal, case counting.
    bool operator==(const KZelPreviewDescriptor& other) const;

    const char* GetPreviewSemantic() const { return mPreviewSemantic; }
    const char* GetOutputClassType() const { return mOutputClassType; }

private:
    char* mPreviewSemantic;
    char* mOutputClassType;
};

class KZelPreviewGenerator;
class KZelSwatchScene;

/// Makes the generators of one kind of preview for the objects it accepts. Holds no data;
/// whoever registers it with the preview manager owns it.
class KZelPreviewGeneratorFactory
{
public:
    KZelPreviewGeneratorFactory() = default;
    KZelPreviewGeneratorFactory(const KZelPreviewGeneratorFactory&) = default;
    KZelPreviewGeneratorFactory& operator=(const KZelPreviewGeneratorFactory&) = default;
    virtual ~KZelPreviewGeneratorFactory();

    virtual bool CanGeneratePreviewFor(const KZelObject* object, KZelPreviewDescriptor descriptor) = 0;

    /// A generator aimed at object (and shown in swatch, when given), when the factory
    /// accepts the object and the descriptor and makes one; null otherwise.
    KZelPreviewGenerator* CreatePreviewGenerator(const KZelObject* object, KZelPreviewDescriptor descriptor,
                                                 const KZelSwatchScene* swatch);
    KZelPreviewGenerator* CreatePreviewGenerator(const KZelObject* object, KZelPreviewDescriptor descriptor);

protected:
    virtual KZelPreviewGenerator* CreateSpecificPreviewGenerator(const KZelObject* object,
                                                                 KZelPreviewDescriptor descriptor) = 0;
};

struct KZelPreviewGeneratorData;

/// The base of the generators of previews. A generator shows its target, optionally in a
/// swatch scene; the previews it makes are shared through its manager's preview manager
/// among all generators of equal settings, and counted there.
class KZelPreviewGenerator : public KZelObject
{
public:
    /// Handed by a caller of GetPreview through to GeneratePreview; what a generator asks of
    /// it is between the two.
    class AbortCallback
    {
    public:
        virtual ~AbortCallback();
        /// The caller no longer wants the preview; the base answers false.
        virtual bool IsAborted() const;
    };

    /// Invalid until the first manager registers the class; invalid again after the last
    /// manager is gone.
    inline static kZelClassId ClassId;
    /// The creator the class is registered with. Nothing in the SDK sets it, so the class
    /// is registered without one and creating it by its class id makes nothing, unless a
    /// program sets it before the first manager is created.
    inline static kZelPlugConstructor SdkManagerCreate = nullptr;

    /// Null unless a concrete class was put in the class's place.
    static KZelPreviewGenerator* Create(KZelSdkManager* manager, const char* name);

    kZelClassId GetClassId() const override { return ClassId; }

    /// The shared preview of the target, with one more reference; null without a target or
    /// when no preview can be made or recorded.
    const KZelObject* GetPreview(AbortCallback* abort = nullptr);
    /// Gives back one reference taken with GetPreview (by any generator); the last one
    /// disposes of the preview through this generator. False for null, an object that is
    /// no recorded preview, or one without references.
    bool ReleasePreview(const KZelObject* preview);

    /// A copy of the properties (references aside) in a new generator of this class, with
    /// no target; only the full copy (type 0) is made.
    KZelObject* Clone(ECloneType type, KZelObject* container = nullptr) const override;
    /// Equal names, data types and values of the properties as far as the shorter list goes.
    bool Compare(KZelObject* other, eZelCompare compare) override;

protected:
    friend class KZelPreviewGeneratorFactory;
    friend class KZelPreviewManager;

    KZelPreviewGenerator(KZelSdkManager& manager, const char* name);
    ~KZelPreviewGenerator() override;

    /// A new preview object of the target; it belongs to the preview manager's record.
    virtual KZelObject* GeneratePreview(AbortCallback* abort) = 0;
    /// A user gave a preview back; the base releases nothing and answers true.
    virtual bool SpecificReleasePreview(const KZelObject* preview);
    /// The last reference to a preview went: the base destroys it, alone, and answers true.
    virtual bool SpecificDestroyPreview(KZelObject* preview);

    /// The target turns null when it is destroyed.
    void SetTarget(const KZelObject* target);
    const KZelObject* GetTarget() const;
    /// The swatch scene turns null when it is destroyed.
    void SetSwatchScene(const KZelSwatchScene* swatch);
    const KZelSwatchScene* GetOptionalSwatchScene() const;

private:
    bool DestroyPreview(KZelObject* preview);

    KZelPreviewGeneratorData* mData;
};

} // namespace zelsdk_2012_0

#endif
