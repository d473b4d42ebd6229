#ifndef ZEL_PLUGIN_KTMOTIONFILEIMPORTEXPORT_H
#define ZEL_PLUGIN_KTMOTIONFILEIMPORTEXPORT_H
// Internal: not part of the interface.

#include "plugin/kmotionfileimportexport.h"

/// The motion-file driver that asks the user: message boxes, the host file dialog with a
/// remembered folder and file type, and the option forms.
class KtMotionFileImportExport : public KMotionFileImportExport
{
public:
    bool ShowImportOptions(KZelOptions* options) override;
    bool ShowExportOptions(KZelOptions* options) override;
    bool SelectAsfFile(bool import, KString& path) override;
    bool Confirm(const char* text) override;
    int AskExistingFileMerge(const char* name) override;
    int AskExistingFileOverwrite(const char* name) override;
    bool SelectFiles(bool import) override;
    bool ShowStreamOptions(bool isExport, bool asfAmc, KStreamOptions* options, KMotionStreamEntries& entries,
                           bool interactive, int newTakeDefault) override;
    int ConfirmModelMatch(int fileCount, int sceneCount, int matchedCount, const char* fileName,
                          bool createUnmatched, bool& dontPromptAgain) override;

    /// Imports and shows a failure's text in an "Error" box.
    bool ImportAndReport(KGenericObjectList* objects, bool interactive, const char* takeName);
    /// Exports interactively and shows a failure's text in an "Error" box.
    bool ExportAndReport();

    /// The partial-match question's text.
    static KString ModelMatchText(int fileCount, int sceneCount, int matchedCount, const char* fileName,
                                  bool createUnmatched);
};

#endif
