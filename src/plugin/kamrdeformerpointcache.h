#ifndef ZEL_PLUGIN_KAMRDEFORMERPOINTCACHE_H
#define ZEL_PLUGIN_KAMRDEFORMERPOINTCACHE_H
// Internal: not part of the interface.

#include "plugin/host/knavigator.h"

/// The apply rule of deformer point caches; entered in the host's class system at load, it
/// answers the host's class queries from its statics.
class KAMRDeformerPointCache : public KApplyManagerRule
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KAMRDeformerPointCache(const char* name);

    /// A point-cache deformer, a point-cache file, or a file from disk.
    bool IsApplyPossible(KObject* object) override;
    /// A file from disk loads one point-cache file (not connected), listed as created, and
    /// selects the mesh targets; false for any other source.
    bool ApplyOptions(void* menu, KObject* source, const std::vector<KObject*>& targets, KObject* focus,
                      std::vector<KObject*>& created, int what) override;
    /// Puts the dropped deformer (or a new one over the dropped file) on every mesh target.
    bool Apply(int choice, KObject* source, const std::vector<KObject*>& targets, KObject* focus) override;
    bool Unapply(KObject* deformer, KObject* mesh) override;
    /// The mesh's first point-cache deformer gives way to the given one.
    bool Replace(KObject* deformer, KObject* mesh) override;
    bool IsDuplicatePossible(const std::vector<KObject*>& objects) override;
    /// A copy of a point-cache deformer, named like it, in its entity; null for anything else.
    KObject* Duplicate(KObject* object) override;

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }
};

/// The browsing filter of deformer point caches; entered in the host's class system at load,
/// it answers the host's class queries from its statics.
class KtObjectFilterDeformer : public KtObjectFilter
{
public:
    /// 0 until the load-time set-up enters the class.
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    /// Never incremented.
    static int InstanceCount;
    static KPropertyLookupMap& PropertyLookupMap();

    explicit KtObjectFilterDeformer(const char* name);
    ~KtObjectFilterDeformer() override;

    void Destruct() override;
    /// The deformer or file icon by the node's first object; the filter's own otherwise.
    KImage* GetNodeImage(const KBrowsingNode* node) override;
    /// Cache files show under a deformer node.
    bool IsValidUnderFilter(const KBrowsingNode* node, KObject* object) override;
    bool IsValid(KObject* object) override;
    bool ReservedFilterQuery() override { return false; }

    KImage* GetDeformerImage() const { return mDeformerImage; }
    KImage* GetFileImage() const { return mFileImage; }

private:
    KImage* mDeformerImage;
    KImage* mFileImage;

    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    int GetClassInstanceCount() const override { return InstanceCount; }
    KProperty* FastFindPropertyByName(const char* name) const
    {
        return KObject::FastFindPropertyByName(name, PropertyLookupMap());
    }
};

#endif
