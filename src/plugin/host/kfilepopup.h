#ifndef ZEL_PLUGIN_HOST_KFILEPOPUP_H
#define ZEL_PLUGIN_HOST_KFILEPOPUP_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

#include <cstddef>
#include <vector>

/// The host's file dialog: a start folder and file name, filters, a mode and a caption.
class KtFilePopup
{
public:
    enum EMode
    {
        eOpen,
        eSave
    };

    void SetPath(const char* folder) { mFolder = folder; }
    void SetFileName(const char* name) { mFileName = name; }
    /// A filter with its label and pattern ("*.zel"); its index.
    int AddFilter(const char* label, const char* pattern, int id);
    int GetFilterCount() const { return static_cast<int>(mFilters.size()); }
    /// Null (or -1) outside 0 to count - 1.
    const char* GetFilterLabel(int index) const;
    const char* GetFilterPattern(int index) const;
    int GetFilterId(int index) const;
    /// The filter shown first, and after Show the one the user chose.
    void SetFilterIndex(int index) { mFilterIndex = index; }
    int GetFilterIndex() const { return mFilterIndex; }
    /// A record of the caller's that the dialog shows and edits (the save dialog's settings);
    /// the popup keeps a copy.
    void SetUserData(const void* data, size_t size);
    /// Copies the record back into at most size bytes; the bytes copied.
    size_t GetUserData(void* data, size_t size) const;
    void SetMode(EMode mode) { mMode = mode; }
    EMode GetMode() const { return mMode; }
    void SetCaption(const char* caption) { mCaption = caption; }
    /// Whether the user may choose several files at once; off when made.
    void SetMultipleSelection(bool multiple) { mMultiple = multiple; }
    bool IsMultipleSelection() const { return mMultiple; }
    /// Shows the dialog; true when the user accepted a file.
    bool Show();
    /// The accepted file's full path, folder and name (the first chosen of several).
    const char* GetFullFileName() const { return mChosen.Buffer(); }
    /// The files accepted, in the order chosen: one at most without multiple selection.
    int GetFileCount() const { return static_cast<int>(mChosenFiles.size()); }
    /// Null outside 0 to count - 1.
    const char* GetFullFileName(int index) const;
    KString GetPath() const;
    KString GetFileName() const;
    void Destroy() { delete this; }

private:
    struct Filter
    {
        KString mLabel;
        KString mPattern;
        int mId;
    };
    KString mFolder;
    KString mFileName;
    std::vector<Filter> mFilters;
    int mFilterIndex = 0;
    std::vector<unsigned char> mUserData;
    EMode mMode = eOpen;
    KString mCaption;
    bool mMultiple = false;
    KString mChosen;
    std::vector<KString> mChosenFiles;
};

KtFilePopup* KtFilePopupCreate();

/// The host's folder dialog; it takes its answers as a file pop-up does (the path chosen is
/// the folder).
class KtDirectoryPopup
{
public:
    void SetCaption(const char* caption) { mCaption = caption; }
    void SetPath(const char* folder) { mFolder = folder; }
    /// True when the user accepted a folder.
    bool Show();
    const KString& GetPath() const { return mFolder; }
    void Destroy() { delete this; }

private:
    KString mCaption;
    KString mFolder;
};

KtDirectoryPopup* KtDirectoryPopupCreate();

#endif
