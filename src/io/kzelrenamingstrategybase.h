#ifndef ZEL_IO_KZELRENAMINGSTRATEGYBASE_H
#define ZEL_IO_KZELRENAMINGSTRATEGYBASE_H

#include "core/kstring.h"

namespace zelsdk_2012_0 {

class KName;
class KZelNameRegistry;
class KZelScene;

/// Renames the objects of a whole scene for one file format or application: encoding before
/// the scene is written, decoding after it is read. The marks are those of
/// KZelRenamingStrategyUtilities. A strategy encodes one scene; CleanUp lets it start again.
class KZelRenamingStrategyBase
{
public:
    /// The namespace separator is ':'.
    KZelRenamingStrategyBase();
    explicit KZelRenamingStrategyBase(char nameSpaceSymbol);
    /// Calls CleanUp.
    virtual ~KZelRenamingStrategyBase();
    KZelRenamingStrategyBase(const KZelRenamingStrategyBase&) = delete;
    KZelRenamingStrategyBase& operator=(const KZelRenamingStrategyBase&) = delete;

    /// Decodes the names of the scene's objects in place; true when a mark was removed.
    virtual bool DecodeScene(KZelScene* scene) = 0;
    /// Encodes the names of the scene's objects in place; true when a mark was added.
    virtual bool EncodeScene(KZelScene* scene) = 0;
    virtual bool DecodeString(KName& name) = 0;
    /// The flag selects an alternative rule in some strategies.
    virtual bool EncodeString(KName& name, bool alternative) = 0;
    /// Forgets every name given out.
    virtual void CleanUp();

protected:
    enum EClassList { eListA, eListB };

    /// EncodeString on every object of the listed classes, the registry shared by all of
    /// them. Shapes may be left out of the node-attribute pass, and nodes may get the names
    /// of their ancestors below the root node as parent name.
    bool EncodeObjects(KZelScene* scene, EClassList list, bool skipShapes, bool parentPaths);
    /// DecodeString on every object of the listed classes.
    bool DecodeObjects(KZelScene* scene, EClassList list);
    /// A name already given out (looked up as keyPrefix followed by the name) gets "_ncl1_"
    /// and the next free count; the namespace is split off at the separator, and the result
    /// is registered. True when the name was changed.
    bool MakeUnique(KName& name, const KString& keyPrefix);
    /// Removes the repetition count and, when asked, restores the letter case.
    static bool DecodeMarks(KName& name, bool letterCase);

    char mNameSpaceSymbol;
    KZelNameRegistry* mNameSet; ///< null when it could not be allocated: no repetitions are seen
};

/// The rules most formats share: repetitions get "_ncl1_" and a count, decoding removes the
/// count and restores a recorded letter case. Names are unique across all classes of a
/// scene together.
class KZelRenamingStrategyStandard : public KZelRenamingStrategyBase
{
public:
    bool DecodeScene(KZelScene* scene) override;
    bool EncodeScene(KZelScene* scene) override;
    bool DecodeString(KName& name) override;
    /// The flag has no effect.
    bool EncodeString(KName& name, bool alternative) override;
};

/// Native scene files of version 5.
class KZelRenamingStrategyZel5 : public KZelRenamingStrategyStandard
{
};

/// Native scene files of version 6: shapes keep their names, and a name that reads "SCENE"
/// in any letter case gets "_ncl1_" and a count that all strategies of the process share,
/// from 1 on.
class KZelRenamingStrategyZel6 : public KZelRenamingStrategyStandard
{
public:
    bool EncodeScene(KZelScene* scene) override;
    /// The "SCENE" rule applies when the flag is false.
    bool EncodeString(KName& name, bool alternative) override;
};

/// Native scene files of version 7 hold any name: nothing changes, and every call answers
/// true.
class KZelRenamingStrategyZel7 : public KZelRenamingStrategyBase
{
public:
    bool DecodeScene(KZelScene*) override { return true; }
    bool EncodeScene(KZelScene*) override { return true; }
    bool DecodeString(KName&) override { return true; }
    bool EncodeString(KName&, bool) override { return true; }
};

/// AMC motion files.
class KZelRenamingStrategyAmc : public KZelRenamingStrategyStandard
{
};
/// ASF skeleton files.
class KZelRenamingStrategyAsf : public KZelRenamingStrategyStandard
{
};
/// BVH motion files.
class KZelRenamingStrategyBvh : public KZelRenamingStrategyStandard
{
};
/// C3D motion files.
class KZelRenamingStrategyC3d : public KZelRenamingStrategyStandard
{
};
/// HTR motion files.
class KZelRenamingStrategyHtr : public KZelRenamingStrategyStandard
{
};
/// TRC motion files.
class KZelRenamingStrategyTrc : public KZelRenamingStrategyStandard
{
};

/// The animation application Animora, which keeps letter case: decoding removes only the
/// repetition count.
class KZelRenamingStrategyAnimora : public KZelRenamingStrategyStandard
{
public:
    bool DecodeString(KName& name) override;
};

/// The animation package Tamo: every byte other than an ASCII letter, a digit, '_' or ':'
/// is coded ("ZELASC"), a name may not begin with a digit, a closing ':' is coded too, and
/// names are unique among nodes with the same ancestors (KName's parent name). Animation
/// layers and selection sets are renamed as well; shapes keep their names.
class KZelRenamingStrategyTamo : public KZelRenamingStrategyBase
{
public:
    bool DecodeScene(KZelScene* scene) override;
    bool EncodeScene(KZelScene* scene) override;
    bool DecodeString(KName& name) override;
    /// With the flag, ':' is coded as well and names are unique whatever their parents.
    bool EncodeString(KName& name, bool alternative) override;
};

/// The modelling package Dremor: each name is coded on its own, bytes other than ASCII
/// letters, digits, '_' and '.' as "ZELASC" codes. Scenes are left as they are. Every call
/// answers true.
class KZelRenamingStrategyDremor : public KZelRenamingStrategyBase
{
public:
    bool DecodeScene(KZelScene*) override { return true; }
    bool EncodeScene(KZelScene*) override { return true; }
    bool DecodeString(KName& name) override;
    bool EncodeString(KName& name, bool alternative) override;
};

} // namespace zelsdk_2012_0

#endif
