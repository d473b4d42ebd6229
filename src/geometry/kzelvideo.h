#ifndef ZEL_GEOMETRY_KZELVIDEO_H
#define ZEL_GEOMETRY_KZELVIDEO_H

#include "core/kerror.h"
#include "core/kstring.h"
#include "core/kstringlist.h"
#include "core/ktime.h"
#include "manager/kzelobjectclass.h"
#include "object/kzelobject.h"
#include "object/kzeltypedproperty.h"

namespace zelsdk_2012_0 {

/// An image file, an image sequence or a movie clip that textures and lights use. Its file
/// name lives in "Path". Connected to a file texture it gives the texture its names, and the
/// two keep their file names in step; connected to a light it gives the light its file name.
class KZelVideo : public KZelObjectClass<KZelVideo, KZelObject>
{
public:
    enum EInterlaceMode : int
    {
        eNoInterlace = 0,
        eFields = 1,
        eHalfEven = 2,
        eHalfOdd = 3,
        eFullEven = 4,
        eFullOdd = 5,
        eFullEvenOdd = 6
    };
    enum EAccessMode : int
    {
        eDisk = 0,
        eMemory = 1,
        eDiskAsync = 2
    };
    enum EError : int
    {
        eError = 0,
        eErrorCount
    };

    /// The error holder of videos, over the one message "Error". No video operation records
    /// an error in it.
    static KError smError;

    /// False, changing nothing, for a null or empty name; else stored as given and passed on
    /// to the first file texture the video is connected to, when it differs.
    bool SetFileName(const char* name);
    KString GetFileName() const { return Path.Get(); }
    /// As SetFileName, for the relative name; neither name is derived from the other.
    bool SetRelativeFileName(const char* name);
    const char* GetRelativeFileName() const { return mRelativeFileName.Buffer(); }

    void SetImageSequence(bool sequence) { ImageSequence.Set(sequence); }
    bool GetImageSequence() const { return ImageSequence.Get(); }
    void SetImageSequenceOffset(int offset) { ImageSequenceOffset.Set(offset); }
    int GetImageSequenceOffset() const { return ImageSequenceOffset.Get(); }
    double GetFrameRate() const { return FrameRate.Get(); }
    int GetLastFrame() const { return LastFrame.Get(); }
    int GetWidth() const { return Width.Get(); }
    int GetHeight() const { return Height.Get(); }
    void SetStartFrame(int frame) { StartFrame.Set(frame); }
    int GetStartFrame() const { return StartFrame.Get(); }
    void SetStopFrame(int frame) { StopFrame.Set(frame); }
    int GetStopFrame() const { return StopFrame.Get(); }
    void SetPlaySpeed(double speed) { PlaySpeed.Set(speed); }
    double GetPlaySpeed() const { return PlaySpeed.Get(); }
    void SetOffset(KTime offset) { Offset.Set(offset); }
    KTime GetOffset() const { return Offset.Get(); }
    void SetFreeRunning(bool freeRunning) { FreeRunning.Set(freeRunning); }
    bool GetFreeRunning() const { return FreeRunning.Get(); }
    void SetLoop(bool loop) { Loop.Set(loop); }
    bool GetLoop() const { return Loop.Get(); }
    void SetInterlaceMode(EInterlaceMode mode) { InterlaceMode.Set(mode); }
    EInterlaceMode GetInterlaceMode() const { return InterlaceMode.Get(); }
    void SetAccessMode(EAccessMode mode) { AccessMode.Set(mode); }
    EAccessMode GetAccessMode() const { return AccessMode.Get(); }

    void ImageTextureSetMipMap(bool mipMap) { mMipMap = mipMap; }
    bool ImageTextureGetMipMap() const { return mMipMap; }
    void SetOriginalFormat(bool originalFormat) { mOriginalFormat = originalFormat; }
    bool GetOriginalFormat() const { return mOriginalFormat; }
    void SetOriginalFilename(const char* name) { mOriginalFilename = name; }
    const char* GetOriginalFilename() const { return mOriginalFilename.Buffer(); }

    /// No mip-map, the original format, no original file name.
    void Reset() { Init(); }

    KError& GetError() { return smError; }
    EError GetLastErrorID() const { return static_cast<EError>(smError.GetLastErrorID()); }
    const char* GetLastErrorString() const { return smError.GetLastErrorString(); }

    /// "Clip".
    KStringList GetTypeFlags() const override;
    /// The object's copy, then the mip-map and original-format flags, the original and the
    /// relative file names.
    KZelObject& Copy(const KZelObject& other) override;
    /// Connected as a source to a file texture or a light, gives it its names.
    bool ConnecNotify(const KZelConnectEvent& event) override;

    KZelTypedProperty<bool> ImageSequence;
    KZelTypedProperty<int> ImageSequenceOffset;
    KZelTypedProperty<double> FrameRate;
    KZelTypedProperty<int> LastFrame;
    KZelTypedProperty<int> Width;
    KZelTypedProperty<int> Height;
    KZelTypedProperty<KString> Path;
    KZelTypedProperty<int> StartFrame;
    KZelTypedProperty<int> StopFrame;
    KZelTypedProperty<double> PlaySpeed;
    KZelTypedProperty<KTime> Offset;
    KZelTypedProperty<EInterlaceMode> InterlaceMode;
    KZelTypedProperty<bool> FreeRunning;
    KZelTypedProperty<bool> Loop;
    KZelTypedProperty<EAccessMode> AccessMode;

protected:
    friend class KZelObjectClass<KZelVideo, KZelObject>;
    KZelVideo(KZelSdkManager& manager, const char* name) : KZelObjectClass<KZelVideo, KZelObject>(manager, name) {}

    using KZelObjectClass<KZelVideo, KZelObject>::Construct;
    void Construct(const KZelObject* from) override { Construct(dynamic_cast<const KZelVideo*>(from)); }
    /// The object's construction, then Init.
    virtual void Construct(const KZelVideo* from);
    bool ConstructProperties(bool forceSet) override;
    void Init();

private:
    /// A write gives the names back as they were, empty ones included.
    friend class KZelWriteUndo;
    bool mMipMap = false;
    bool mOriginalFormat = true;
    KString mOriginalFilename;
    KString mRelativeFileName;
};

} // namespace zelsdk_2012_0

#endif
