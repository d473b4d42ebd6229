#ifndef ZEL_ASSETS_KZELPREVIEWMANAGER_H
#define ZEL_ASSETS_KZELPREVIEWMANAGER_H

#include "manager/kzelclassid.h"

namespace zelsdk_2012_0 {

class KZelObject;
class KZelPreviewDescriptor;
class KZelPreviewGenerator;
class KZelPreviewGeneratorFactory;
class KZelSdkManager;
class KZelSwatchScene;
struct KZelPreviewManagerData;

/// The previews of one manager's objects; every manager holds one, made with it. It keeps
/// the preview generator factories of each class in priority order, and the previews that
/// generators made, each with its target, the settings of its generator and a count of
/// references, so that an equal request for an unchanged target gets the same preview.
/// Copies share the factories and the records.
class KZelPreviewManager
{
public:
    /// No record; also what a refused registration answers.
    static const int smInvalidPreviewIndex = -1;
    /// As a factory index: the factory of the highest priority, the last one.
    static const int smHighestPreviewIndex = -2;
    /// As a factory index: the factory of the lowest priority, the first one.
    static const int smLowestPreviewIndex = -3;

    explicit KZelPreviewManager(KZelSdkManager& manager);
    /// The last holder of the records lets them go without destroying the previews and
    /// generator copies still recorded: the SDK manager owns them. Factories are never
    /// destroyed here.
    ~KZelPreviewManager();
    KZelPreviewManager(const KZelPreviewManager& other);
    KZelPreviewManager& operator=(const KZelPreviewManager& other);

    KZelSdkManager& GetSdkManager() const;

    // Factories, kept per class id; a factory's position in its class's list is its
    // priority, 0 the lowest.
    /// Inserts at index, or first for smLowestPreviewIndex, last for smHighestPreviewIndex.
    /// False for a null factory, an invalid class id, another negative index or one past
    /// the count. A factory may be registered several times.
    bool RegisterPreviewGeneratorFactory(KZelPreviewGeneratorFactory* factory, kZelClassId classId, int index);
    /// Removes the first occurrence; false when the class does not list it.
    bool UnregisterPreviewGeneratorFactory(KZelPreviewGeneratorFactory* factory, kZelClassId classId);
    /// The class's own factories, and with inherit those of its ancestors.
    int GetPreviewGeneratorFactoryCount(kZelClassId classId, bool inherit) const;
    /// With inherit the ancestors' factories come first, the root's first, then the class's
    /// own; smHighestPreviewIndex and smLowestPreviewIndex name the class's own last and first
    /// factory, or its parent's when it has none. Null for positions without a factory.
    KZelPreviewGeneratorFactory* GetPreviewGeneratorFactory(kZelClassId classId, int index, bool inherit) const;
    /// A generator from the factory of highest priority that accepts the object and the
    /// descriptor; null when none does.
    KZelPreviewGenerator* GetPreviewGenerator(KZelObject* object, KZelPreviewDescriptor descriptor,
                                              bool inherit) const;

protected:
    friend class KZelPreviewGenerator;

    // Preview records, in registration order; removing one moves the later ones down.
    /// The first record of this target and swatch scene, made while the target had its
    /// current update id, by a generator of the same class that compares equal; -1 when none.
    /// A record whose target, preview or generator copy was destroyed matches nothing.
    int FindPreview(const KZelObject* generator, const KZelObject* target, const KZelSwatchScene* swatch) const;
    /// Records the preview with a copy of the generator, at 0 references; its index, or -1
    /// for a null target, generator or preview or when the list cannot grow.
    int RegisterPreview(const KZelObject* target, const KZelObject* generator, const KZelSwatchScene* swatch,
                        KZelObject* preview);
    /// One more reference; nothing for an index outside the list.
    void RefPreview(int index);
    /// One reference less; at 0 the record goes, generator disposing of the preview and the
    /// copy being destroyed. The count left, or -1 for a null generator or an index outside
    /// the list.
    int UnrefPreview(int index, KZelPreviewGenerator* generator);
    /// 0 for an index outside the list.
    int GetRefCount(int index) const;
    /// Null for an index outside the list, or once the preview was destroyed.
    const KZelObject* GetPreview(int index) const;
    /// The first record of that preview; -1 when none.
    int GetPreviewId(const KZelObject* preview) const;

private:
    void Release();

    KZelSdkManager* mSdkManager;
    /// Null only when memory ran out at construction: the manager then keeps nothing.
    KZelPreviewManagerData* mData;
};

} // namespace zelsdk_2012_0

#endif
