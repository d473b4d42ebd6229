#ifndef ZEL_PLUGIN_HOST_KPLOT_H
#define ZEL_PLUGIN_HOST_KPLOT_H
// Internal: not part of the interface.

#include "plugin/host/ktime.h"

// The host's plot settings (the values every plot of animation onto models uses), the record
// of its plot pop-up and the pop-up itself.

/// The host's smart-plot choices; carried whole with the plot options.
struct KSmartPlotOptions
{
    bool mUseSmartPlot = false;
    bool mReduceFilter = false;
    double mPrecision = 0.25;
};

/// The plot options the host's plot pop-up edits.
struct kPlotOptions
{
    bool mPlotAllTakes = false;
    bool mPlotOnFrame = true;
    KTime mPlotPeriod;
    int mRotationFilter = 0;
    bool mUseConstantKeyReducer = false;
    bool mKeepOneKey = false;
    bool mPlotTranslationOnRootOnly = false;
    bool mPreciseTimeDiscontinuities = false;
    int64_t mReserved = 0;
    KSmartPlotOptions mSmartPlotOptions;
};

// The host's current plot settings. The host starts with plot on frame on, a period of one
// frame at 30 frames per second, no rotation filter, no key reducer and the other switches off.
bool KFCURVE_GetPlotOnFrame();
void KFCURVE_SetPlotOnFrame(bool on);
KTime KFCURVE_GetPlotPeriod();
void KFCURVE_SetPlotPeriod(KTime period);
int KFCURVE_GetRotationFilterToApply();
void KFCURVE_SetRotationFilterToApply(int filter);
bool KFCURVE_GetUseConstantKeyReducer();
void KFCURVE_SetUseConstantKeyReducer(bool use);
bool KFCURVE_GetConstantKeyReducerKeepOneKey();
void KFCURVE_SetConstantKeyReducerKeepOneKey(bool keep);
bool KFCURVE_GetPlotTranslationOnRootOnly();
void KFCURVE_SetPlotTranslationOnRootOnly(bool rootOnly);
bool KFCURVE_GetPreciseTimeDiscontinuities();
void KFCURVE_SetPreciseTimeDiscontinuities(bool precise);
/// The period the models' plots use: the current plot period.
KTime KModel_GetPlotPeriod();
/// Back to the host's start values.
void KFCURVE_ResetPlotSettings();

/// The host's plot pop-up: it shows plot options taken from the current settings and hands
/// them back as the user left them. Its answer comes as a form's does (KDialogScript).
class KtPlotPopup
{
public:
    KtPlotPopup();
    // Presets of what the pop-up offers.
    void SetShowPlotAllTakes(bool show) { mShowPlotAllTakes = show; }
    void SetShowSmartPlot(bool show) { mShowSmartPlot = show; }
    void SetPlotTarget(int target) { mPlotTarget = target; }
    void SetShowTranslationOnRootOnly(bool show) { mShowTranslationOnRootOnly = show; }
    bool GetShowPlotAllTakes() const { return mShowPlotAllTakes; }
    bool GetShowSmartPlot() const { return mShowSmartPlot; }
    int GetPlotTarget() const { return mPlotTarget; }
    bool GetShowTranslationOnRootOnly() const { return mShowTranslationOnRootOnly; }

    /// Shows the pop-up; true when the user accepted.
    bool Popup(const char* title);
    /// The options as the user left them; a test edits them through the hook.
    const kPlotOptions& GetPlotOptions() const { return mOptions; }
    kPlotOptions& EditPlotOptions() { return mOptions; }
    void Destroy() { delete this; }

    /// Called with every pop-up while it is shown (a test's stand-in for the user); null for none.
    typedef void (*UserHook)(KtPlotPopup& popup);
    static void SetUserHook(UserHook hook);

private:
    kPlotOptions mOptions;
    bool mShowPlotAllTakes = true;
    bool mShowSmartPlot = true;
    int mPlotTarget = 0;
    bool mShowTranslationOnRootOnly = true;
};

KtPlotPopup* KtPlotPopupCreate();

#endif
