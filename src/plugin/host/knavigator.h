#ifndef ZEL_PLUGIN_HOST_KNAVIGATOR_H
#define ZEL_PLUGIN_HOST_KNAVIGATOR_H
// Internal: not part of the interface.

#include "plugin/host/kobject.h"
#include "plugin/host/kstring.h"

#include <vector>

class KEntity;
class KImage;

/// A file from disk as the host's browsers drag it.
class KFileObject : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    explicit KFileObject(const char* fullFileName) : KObject(""), mFullFileName(fullFileName) {}
    const char* GetFullFileName() const { return mFullFileName.Buffer(); }

private:
    KString mFullFileName;
};

/// The host's apply manager: the objects a drop selected, and whether the drop met no mesh.
class KApplyManager
{
public:
    static KApplyManager& TheOne();
    void AddSelected(KObject* object) { mSelected.push_back(object); }
    int GetSelectedCount() const { return static_cast<int>(mSelected.size()); }
    /// Null outside 0 to count - 1.
    KObject* GetSelected(int index) const;
    bool GetNoMeshTarget() const { return mNoMeshTarget; }
    void SetNoMeshTarget(bool on) { mNoMeshTarget = on; }
    void Reset();

private:
    std::vector<KObject*> mSelected;
    bool mNoMeshTarget = false;
};

/// A rule of the host's apply manager (what a drop of one object on another does); plug-ins
/// derive their own. The host's own operations refuse everything.
class KApplyManagerRule : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    using KObject::KObject;

    virtual bool IsApplyPossible(KObject*) { return false; }
    virtual bool ApplyOptions(void* /*menu*/, KObject*, const std::vector<KObject*>&, KObject*,
                              std::vector<KObject*>& /*created*/, int /*what*/)
    {
        return false;
    }
    virtual bool Apply(int /*choice*/, KObject*, const std::vector<KObject*>&, KObject*) { return false; }
    virtual bool Unapply(KObject*, KObject*) { return false; }
    virtual bool Replace(KObject*, KObject*) { return false; }
    virtual bool IsDuplicatePossible(const std::vector<KObject*>&) { return false; }
    virtual KObject* Duplicate(KObject*) { return nullptr; }

    KApplyManager* GetApplyManager() const { return &KApplyManager::TheOne(); }
    /// The entity the rule's drops land in: the main scene unless set.
    KEntity* GetEntity() const;
    void SetEntity(KEntity* entity) { mEntity = entity; }

private:
    KEntity* mEntity = nullptr;
};

/// A node of the host's object browser: the objects it shows, the first one deciding its kind.
class KBrowsingNode
{
public:
    std::vector<KObject*> mObjects;
    KObject* GetFirstObject() const { return mObjects.empty() ? nullptr : mObjects.front(); }
};

/// A picture of the host's own set, by its path under the host's image folder; null for a null
/// or empty path. The stand-in has no picture files: each answer is a new blank 16 x 16 image.
KImage* KReadSystemImage(const char* path);

/// A filter of the host's browser; plug-ins derive their own. The host's own operations let
/// nothing through and show the filter's image.
class KtObjectFilter : public KObject
{
public:
    static int ClassId;
    static const KClassDefinition ClassDefinition;
    const KClassDefinition& GetClassDefinition() const override { return ClassDefinition; }
    explicit KtObjectFilter(const char* name = "") : KObject(name) {}
    KtObjectFilter(const char* imagePath, const char* name);
    ~KtObjectFilter() override;

    virtual void Destruct() {}
    virtual KImage* GetNodeImage(const KBrowsingNode*) { return mImage; }
    virtual bool IsValidUnderFilter(const KBrowsingNode*, KObject*) { return false; }
    virtual bool IsValid(KObject*) { return false; }
    virtual bool ReservedFilterQuery() { return false; }
    /// The image the filter was made with.
    KImage* GetImage() const { return mImage; }

private:
    KImage* mImage = nullptr;
};

#endif
