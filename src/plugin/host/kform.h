#ifndef ZEL_PLUGIN_HOST_KFORM_H
#define ZEL_PLUGIN_HOST_KFORM_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"
#include "plugin/host/kzeloptions.h"

/// A host form with a caption, shown modally.
class KtForm
{
public:
    explicit KtForm(const char* caption = "") : mCaption(caption) {}
    virtual ~KtForm() = default;
    const char* GetCaption() const { return mCaption.Buffer(); }
    void SetCaption(const char* caption) { mCaption = caption; }
    /// True when the user accepted the form.
    virtual bool ShowModal();

private:
    KString mCaption;
};

/// The host's form over load or save options: it shows a copy of the options, which the user
/// edits while it is shown.
class KtFormKZelOptionsBase : public KtForm
{
public:
    KtFormKZelOptionsBase(int context, const char* caption) : KtForm(caption), mContext(context) {}
    /// 0 save, 1 load.
    int GetContext() const { return mContext; }
    /// The form takes the options' values.
    void OptionsSet(const KZelOptions& options) { mValues.Copy(options); }
    /// The options take the form's values.
    void OptionsGet(KZelOptions& options) const { options.Copy(mValues); }
    /// The values the form holds, as the user edits them.
    KZelOptions& GetValues() { return mValues; }

private:
    int mContext;
    KZelOptions mValues;
};

/// A new options form for the context (0 save, 1 load) with the title; force and flag are the
/// host's display choices. Deleted by its caller.
KtFormKZelOptionsBase* CreateFormOptions(int context, const char* title, bool force, bool flag);
/// The host's open-options dialog over the load options (a form titled "Open Options"): false
/// when the user cancels, the options untouched then.
bool GetOpenOptions(KZelOptions* options, bool given, bool merge, bool characterMode, bool newTakes, bool flag);

#endif
