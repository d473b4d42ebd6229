// The file plug-in object's motion-file operations: each runs the multi-file driver.

#include "io/kzeliosettings.h"
#include "plugin/host/kmodel.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/ktmotionfileimportexport.h"
#include "plugin/zelam.h"

#include <memory>

namespace {

// A null list adds no files, so callers can pass their pointer on unchecked.
void AddFiles(KMotionFileImportExport& driver, const KStringList* files)
{
    for (int i = 0; files && i < files->GetCount(); ++i)
        driver.AddFile(files->GetStringAt(i));
}

} // namespace

// The driver reports the outcome itself; the returned flag just tells the caller whether it
// worked.
bool ZelAM::ImportMotionFiles(const KStringList* files, KGenericObjectList* objects, bool interactive,
                              const char* takeName)
{
    KtMotionFileImportExport driver;
    AddFiles(driver, files);
    return driver.ImportAndReport(objects, interactive, takeName);
}

bool ZelAM::ExportMotionFiles()
{
    KtMotionFileImportExport driver;
    return driver.ExportAndReport();
}

// fileCount goes into the options as given and is not derived from the list, so the caller must
// keep the two in step.
bool ZelAM::ImportMotionFilesWithOptions(const KStringList* files, int fileCount, bool selectedOnly)
{
    KMotionFileImportExport driver;
    AddFiles(driver, files);
    KStreamOptions options;
    // Must run before the selection is set below, since it fills in the defaults that this
    // overrides.
    KStreamOptions::InitForImport(&options, fileCount, nullptr);
    if (selectedOnly) {
        const int selected = KModel_GetSelectionCount();
        // One selected model brings its children along, while three are taken without theirs. With
        // nothing selected, all models are used even though selectedOnly was asked for.
        options.modelSelection = selected == 1  ? kSelectionSelectedModelAndChildren
                                 : selected > 1 ? kSelectionSelectedModelsOnly
                                                : kSelectionAllModels;
        // The mode chosen here is offered whatever the selection said.
        options.modelSelectionDisabled[options.modelSelection] = 0;
    }
    return driver.Import(nullptr, false, nullptr, &options);
}

bool ZelAM::ExportMotionFileList(const KStringList* files)
{
    KtMotionFileImportExport driver;
    AddFiles(driver, files);
    KStreamOptions options;
    KStreamOptions::InitForExport(&options, true);
    return driver.Export(false, &options);
}

bool ZelAM::LoadMotionFile(const char* path)
{
    KStreamMotion stream(path, 1);
    // The settings are owned here, so the early return frees them too; being declared after the
    // stream, they are destroyed before it.
    const std::unique_ptr<KMotionFileSettings> settings(stream.CreateImportSettings());
    if (!settings || !settings->mIOSettings || !settings->IsMotionImport())
        return false;
    // Set before ReadFile, which receives these settings.
    settings->mIOSettings->SetBoolProp("Import|AdvOptGrp|FileFormat|Motion_Base|MotionRenameDuplicateNames", true);
    return stream.ReadFile(settings.get());
}
