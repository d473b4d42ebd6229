#ifndef ZEL_FORMATS_MOTION_KZELWRITERMOTIONBASE_H
#define ZEL_FORMATS_MOTION_KZELWRITERMOTIONBASE_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "formats/motion/kzelmotionscene.h"
#include "io/kzelwriter.h"

namespace zelsdk_2012_0 {

class IZelFileMotionBase;
class KZelAnimStack;
class KZelNode;
class KZelScene;
class KZelVector4;

/// Exports the global positions of a scene's selected nodes (of all its nodes when none is
/// selected) frame by frame as optical-marker trajectories, a marker counting as occluded
/// where its "Occlusion" curve is above 0.5. The export root's pivots are reset first, its animation converted so that it moves as
/// before: a change to the exported scene that stays. The file appears in place of the target
/// only when everything was written.
class KZelWriterMotionBase : public KZelWriter
{
public:
    KZelWriterMotionBase(KZelSdkManager& manager, int id);
    ~KZelWriterMotionBase() override;
    KZelWriterMotionBase(const KZelWriterMotionBase&) = delete;
    KZelWriterMotionBase& operator=(const KZelWriterMotionBase&) = delete;

    /// Error 1, "Cannot open file "..." for writing.", when the file object cannot be made.
    bool FileCreate(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// The format presets its options.
    void GetWriteOptions() override;
    bool Write(KZelDocument* document) override;
    /// True.
    bool PreprocessScene(KZelScene& scene) override;
    bool PostprocessScene(KZelScene& scene) override;

    /// The file's description ("Motion Analysis TRC File Exporter").
    const KString& GetDescription() const { return mDescription; }

protected:
    /// A new file object of the format that writes in place of the path; null when it
    /// cannot be made.
    virtual IZelFileMotionBase* CreateFileObject(char* path) = 0;
    virtual void SetWriteOptions() = 0;

    /// Entry i of positions becomes node i's global translation at the time, with w 1.0
    /// where its occlusion curve in the stack's first layer is above 0.5 (unless gaps are
    /// written as valid data).
    void UpdateTranslationArray(KArrayTemplate<KZelVector4>& positions, KArrayTemplate<KZelNode*>& nodes, KTime time,
                                bool gaps, KZelAnimStack* stack);
    /// The selected nodes below and with the node, parents first, optical references left out;
    /// every node below a scene's root but that root when not only the selected ones.
    static void FillNodeArray(KArrayTemplate<KZelNode*>& nodes, KZelNode* node, bool selectedOnly = true);
    /// Whether a node of the scene that could be written is selected.
    static bool AnySelected(KZelScene& scene);
    /// Each node's name after its last ':'.
    static bool FillNameArray(KArrayTemplate<KString*>& names, KArrayTemplate<KZelNode*>& nodes);
    static void FillTranslationArray(KArrayTemplate<KZelVector4>& positions, KArrayTemplate<KZelNode*>& nodes);

    IZelFileMotionBase* mFile = nullptr;
    KString mDescription;
    /// The frames of the write under way, known before PreprocessScene.
    motionscene::ExportRange mRange;
};

} // namespace zelsdk_2012_0

#endif
