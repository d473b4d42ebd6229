/*
 * Holds the plot settings as one process-wide record and offers them for editing in a pop-up. The
 * accessors work on that record directly. A pop-up copies it when constructed, lets the hook edit
 * the copy and takes its answer from the dialog script; nothing here writes the copy back to the
 * settings.
 */
#include "plugin/host/kplot.h"

#include "plugin/host/kdialogscript.h"

namespace {

struct PlotSettings
{
    bool mPlotOnFrame = true;
    KTime mPlotPeriod{KTime::kOneSecond / 30};
    int mRotationFilter = 0;
    bool mUseConstantKeyReducer = false;
    bool mKeepOneKey = false;
    bool mTranslationOnRootOnly = false;
    bool mPreciseTimeDiscontinuities = false;
};

PlotSettings& Settings()
{
    static PlotSettings settings;
    return settings;
}

KtPlotPopup::UserHook gUserHook = nullptr;

} // namespace

bool KFCURVE_GetPlotOnFrame() { return Settings().mPlotOnFrame; }
void KFCURVE_SetPlotOnFrame(bool on) { Settings().mPlotOnFrame = on; }
KTime KFCURVE_GetPlotPeriod() { return Settings().mPlotPeriod; }
void KFCURVE_SetPlotPeriod(KTime period) { Settings().mPlotPeriod = period; }
int KFCURVE_GetRotationFilterToApply() { return Settings().mRotationFilter; }
void KFCURVE_SetRotationFilterToApply(int filter) { Settings().mRotationFilter = filter; }
bool KFCURVE_GetUseConstantKeyReducer() { return Settings().mUseConstantKeyReducer; }
void KFCURVE_SetUseConstantKeyReducer(bool use) { Settings().mUseConstantKeyReducer = use; }
bool KFCURVE_GetConstantKeyReducerKeepOneKey() { return Settings().mKeepOneKey; }
void KFCURVE_SetConstantKeyReducerKeepOneKey(bool keep) { Settings().mKeepOneKey = keep; }
bool KFCURVE_GetPlotTranslationOnRootOnly() { return Settings().mTranslationOnRootOnly; }
void KFCURVE_SetPlotTranslationOnRootOnly(bool rootOnly) { Settings().mTranslationOnRootOnly = rootOnly; }
bool KFCURVE_GetPreciseTimeDiscontinuities() { return Settings().mPreciseTimeDiscontinuities; }
void KFCURVE_SetPreciseTimeDiscontinuities(bool precise) { Settings().mPreciseTimeDiscontinuities = precise; }
KTime KModel_GetPlotPeriod() { return Settings().mPlotPeriod; }
void KFCURVE_ResetPlotSettings()
{
    // A fresh record restores the member defaults, so a new setting is reset without a line here.
    // The hook goes too and must be set again afterwards.
    Settings() = PlotSettings();
    gUserHook = nullptr;
}

// Later changes of the settings do not reach a pop-up that exists. The all-takes switch and the
// smart-plot options have no counterpart in the settings and keep the defaults of kPlotOptions.
KtPlotPopup::KtPlotPopup()
{
    mOptions.mPlotOnFrame = KFCURVE_GetPlotOnFrame();
    mOptions.mPlotPeriod = KFCURVE_GetPlotPeriod();
    mOptions.mRotationFilter = KFCURVE_GetRotationFilterToApply();
    mOptions.mUseConstantKeyReducer = KFCURVE_GetUseConstantKeyReducer();
    mOptions.mKeepOneKey = KFCURVE_GetConstantKeyReducerKeepOneKey();
    mOptions.mPlotTranslationOnRootOnly = KFCURVE_GetPlotTranslationOnRootOnly();
    mOptions.mPreciseTimeDiscontinuities = KFCURVE_GetPreciseTimeDiscontinuities();
}

bool KtPlotPopup::Popup(const char* title)
{
    // The hook runs before the answer is taken, so its edits stay in the options even when Popup
    // returns false.
    if (gUserHook)
        gUserHook(*this);
    KDialogCall call(KDialogKind::eForm, title);
    // Answer must return true and leave 1 in mAnswer; a 0 or a 2 counts as not accepted.
    return KDialogScript::Answer(call) && call.mAnswer == 1;
}

void KtPlotPopup::SetUserHook(UserHook hook) { gUserHook = hook; }

// The caller owns the pop-up and ends it with Destroy, which deletes it.
KtPlotPopup* KtPlotPopupCreate() { return new KtPlotPopup; }
