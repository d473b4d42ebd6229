#ifndef ZEL_FORMATS_MOTION_KZELREADERMOTIONBASE_H
#define ZEL_FORMATS_MOTION_KZELREADERMOTIONBASE_H

#include "core/karraytemplate.h"
#include "core/kstring.h"
#include "core/ktime.h"
#include "io/kzelreader.h"

namespace zelsdk_2012_0 {

class IZelFileMotionBase;
class KZelNode;
class KZelScene;
class KZelVector4;

/// Imports an optical-marker file: under a reference node named after the format ("TRC:optical"),
/// one marker node per trajectory with its translation and occlusion keyed frame by frame, in
/// one take named after the file. Each format supplies its file object and option presets.
class KZelReaderMotionBase : public KZelReader
{
public:
    typedef KArrayTemplate<KZelVector4> KMarkerFrame;
    typedef KArrayTemplate<KMarkerFrame*> KMarkerFrames;

    KZelReaderMotionBase(KZelSdkManager& manager, int id);
    ~KZelReaderMotionBase() override;
    KZelReaderMotionBase(const KZelReaderMotionBase&) = delete;
    KZelReaderMotionBase& operator=(const KZelReaderMotionBase&) = delete;

    using KZelReader::FileOpen;
    /// Error 3 when the format's file object cannot be made or opened.
    bool FileOpen(char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    /// Reads the header: its start, frame count and frame rate become the import options
    /// (the rate also through the import's time mode), then the format presets its options.
    bool GetReadOptions(bool parseFile = true) override;
    bool Read(KZelDocument* document) override;

    /// The file's description ("Motion Analysis TRC File Importer").
    const KString& GetDescription() const { return mDescription; }

protected:
    /// A new file object of the format opened on the path; null when it cannot be opened.
    virtual IZelFileMotionBase* CreateFileObject(char* path) = 0;
    /// Presets the format's options once the header was read.
    virtual void SetReadOptions() = 0;

    /// Adds the reference node with the marker nodes as children under the scene's root,
    /// unless names repeat in it; false then, with error 0 naming the duplicates, and the
    /// nodes destroyed.
    bool InsertNodeArrayInScene(KZelScene& scene, KArrayTemplate<KZelNode*>& nodes);
    /// Occluded markers of the current frame take the previous frame's position.
    static void UpdateOccludedAnimationData(KMarkerFrame& current, const KMarkerFrame& previous);
    /// Appends count empty strings; false when memory runs out.
    static bool CreateNameArray(KArrayTemplate<KString*>& names, int count);
    /// One optical marker node per name, then extra ones named "*Unnamed_N"; false when a
    /// node cannot be made (those made are destroyed again).
    bool CreateNodeArray(KArrayTemplate<KZelNode*>& nodes, KArrayTemplate<KString*>& names, int extra);
    /// Keys translation and occlusion of each node at start + j * period for frame j, the
    /// samples scaled to centimetres, in the take's stack.
    void CreateAnimation(KZelScene& scene, KArrayTemplate<KZelNode*>& nodes, const char* takeName,
                         KMarkerFrames& samples, double scale, KTime start, KTime period, int frames);
    /// Releases the frames and empties the list.
    static void DestroySamples(KMarkerFrames& samples);
    static void DestroyNames(KArrayTemplate<KString*>& names);

    /// A detail of the manager's notice of file reading, when the manager has a notification.
    void Notify(const KString& text);

    IZelFileMotionBase* mFile = nullptr;
    KString mFileName;
    KString mDescription;
    KString mNodePrefix;

private:
    /// Names made unique in file order; the renaming is told to the user notification.
    void MakeNamesUnique(KArrayTemplate<KString*>& names);
    /// The header's start, frame count and frame rate become the import's options, the rate
    /// also through the import's time mode.
    void TakeHeaderOptions(KTime start, int frameCount, double frameRate);

    /// Whether the options step ran on the open file.
    bool mOptionsRead = false;
};

} // namespace zelsdk_2012_0

#endif
