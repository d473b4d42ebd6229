#ifndef ZEL_PLUGIN_ZELAMCHARACTERANIMATION_H
#define ZEL_PLUGIN_ZELAMCHARACTERANIMATION_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"
#include "plugin/host/kstring.h"

#include <vector>

class KCharacter;
class KObject;
class KZelOptions;
class ZelAM;
struct KCharacterPlotOptions;

/// Loads native scene files onto a host character: each file is imported, the character found
/// in it becomes the target's source, its control rig and extensions are taken over when asked,
/// and the animation of each selected take is transferred, plotted or retargeted. The three
/// virtual hooks are the user dialogue; this class answers them without asking.
class KZELCharacterAnimation
{
public:
    /// The result flags of one file.
    enum
    {
        eNoControlRig = 2,
        eNoCharacter = 4,
        eTakeNotTransferred = 8,
    };

    explicit KZELCharacterAnimation(ZelAM* plugin) : mPlugin(plugin) {}
    virtual ~KZELCharacterAnimation() = default;
    KZELCharacterAnimation(const KZELCharacterAnimation&) = delete;
    KZELCharacterAnimation& operator=(const KZELCharacterAnimation&) = delete;

    /// Conflicting extension objects: cancels unless the options accept conflicts; the answer.
    virtual int ReportConflicts(KZelOptions* options, const KString& text);
    virtual bool IsCancelled() { return false; }
    /// Below 2 conflicts are asked about (ReportConflicts); else they go to the error text.
    virtual int GetConflictMode() { return 1; }

    /// One file onto the target character; true when it loaded and transferred cleanly.
    bool LoadFile(const char* path, KCharacter* target, KZelOptions* options, const KCharacterPlotOptions* plotOptions,
                  bool interactive);
    /// The take transfer after the file's import; the result flags.
    int TransferAnimation(KCharacter* target, KZelOptions* options, const KCharacterPlotOptions* plotOptions);
    /// Each load-option take record's stored name from the plug-in's record of the same index.
    void CopyTakeNames(KZelOptions* options);
    /// Re-evaluates the character in every take once a control set was adapted.
    void SettleCharacter(KCharacter* character);

    const KString& GetErrorText() const { return mErrorText; }
    int GetErrorCount() const { return mErrorCount; }
    bool IsCancelFlagSet() const { return mCancel; }

protected:
    /// Merges the objects a step made into the host scene: the plug-in's custom merge.
    virtual void Merge(KArrayTemplate<KObject*, 0>& objects);

    ZelAM* mPlugin;
    KString mErrorText;
    bool mCancel = false;
    int mErrorCount = 0;
    bool mControlRigAdapted = false;
    bool mExtensions = false;
};

/// The host's form: message boxes for the hooks, the file dialog and the loop over files.
class KtZELCharacterAnimation : public KZELCharacterAnimation
{
public:
    using KZELCharacterAnimation::KZELCharacterAnimation;

    /// "Detected conflicts" with Continue and Cancel; Cancel cancels.
    int ReportConflicts(KZelOptions* options, const KString& text) override;
    bool IsCancelled() override { return mStop; }
    int GetConflictMode() override { return mFileCount; }

    /// The file (or the files the dialog gives) onto the character (or the current one), in
    /// ascending name order; true when every file loaded. Errors are shown once at the end.
    bool LoadFiles(const char* path, KCharacter* character, KZelOptions* options,
                   const KCharacterPlotOptions* plotOptions);
    /// The file dialog over "*.zel", several files allowed; the chosen files replace the list.
    bool SelectFiles();
    const std::vector<KString>& GetFiles() const { return mFiles; }

protected:
    bool mStop = false;
    int mFileCount = 0;
    std::vector<KString> mFiles;
};

#endif
