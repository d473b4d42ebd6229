#ifndef ZEL_PLUGIN_HOST_KFORM_H
#define ZEL_PLUGIN_HOST_KFORM_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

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

#endif
