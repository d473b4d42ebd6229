/*
 * Asks the user, through host message boxes, file popups and option forms, the questions that a
 * motion import or export needs answered. SelectFiles builds filters from the SDK's plugin
 * registry, shows the popup and hands the chosen names to AddFile; ShowStreamOptions later reads
 * the first of those names to fill its form. Folder and filter choices are kept between runs in
 * the "PROJECT" section of the history file, read before a popup is shown and written back after
 * it is accepted. The two report methods run the base class's Import or Export and show its error
 * text when it fails.
 */
#include "plugin/ktmotionfileimportexport.h"

#include "io/kzeliopluginregistry.h"
#include "manager/kzelsdkmanager.h"
#include "plugin/host/kconfigfile.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/kmotionstream.h"
#include "plugin/kstreammotion.h"
#include "plugin/ktformstreamoptions.h"
#include "plugin/ktformstreamsceneoptions.h"
#include "plugin/zelamsdkmanager.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace sdk = zelsdk_2012_0;

namespace {

const char kHistoryFile[] = "@History.txt";
const char kProjectSection[] = "PROJECT";
// File types the motion dialogs never offer.
const char kNeverOffered[] = "aoa|mcd|vpm|mov|brd|dae|3ds|obj|dxf";

struct Filter
{
    // Holds a single "*.ext", or several joined with ";" in the combined import row.
    KString mPattern;
    KString mLabel;
};

/// The remembered folder, or the current one.
KString RememberedFolder(const KConfigFile& history, const char* key)
{
    // A key that was never stored and a key stored as empty both read as "", so both fall back to
    // the current directory.
    const KString folder = history.Get(kProjectSection, key, "");
    return folder.IsEmpty() ? KGetCurrentDirectory() : folder;
}

// A missing key also reads as "", so an empty value is not written for it. The file is opened here
// for each call, with the second argument true where the reading code passes false.
void StoreIfChanged(const char* key, const KString& value)
{
    KConfigFile history(kHistoryFile, true);
    if (history.Get(kProjectSection, key, "") != value)
        history.Set(kProjectSection, key, value);
}

/// The remembered filter when it names one of the filters, else 0.
int RememberedFilter(const KString& text, int count)
{
    // The whole text must be a number in range. With a count of 5, "3" gives 3, while "", "3x",
    // "-1" and "5" all give 0.
    int index = 0;
    const char* begin = text.Buffer();
    const char* end = begin + text.GetLen();
    const auto parsed = std::from_chars(begin, end, index);
    if (parsed.ec != std::errc() || parsed.ptr != end || index < 0 || index >= count)
        return 0;
    return index;
}

// strstr matches anywhere in the list, and an empty string matches at its start, so a null or
// empty extension is not offered.
bool Offered(const char* extension) { return !std::strstr(kNeverOffered, extension ? extension : ""); }

std::vector<Filter> ImportFilters(const sdk::KZelIOPluginRegistry& registry)
{
    // Slot 0 is held for the combined row, which can be filled in only after the loop has gathered
    // the patterns.
    std::vector<Filter> filters(1);
    KString all;
    for (int id = 0; id < registry.GetReaderFormatCount(); ++id) {
        const char* extension = registry.GetReaderFormatExtension(id);
        if (!extension || !Offered(extension))
            continue;
        const KString pattern = KString("*.") + extension;
        // The separator goes in front of later patterns only: "*.zel" followed by "*.amc" becomes
        // "*.zel;*.amc".
        all += all.IsEmpty() ? pattern : ";" + pattern;
        filters.push_back(Filter{pattern, registry.GetReaderFormatDescription(id)});
    }
    filters[0] = Filter{all, "All Supported Formats (" + all + ")"};
    return filters;
}

bool CurrentBinaryNative(const char* description)
{
    // A text with "binary" and no version number passes; "binary 6.0" does not, nor does a null
    // description, which is treated as empty.
    const char* text = description ? description : "";
    return std::strstr(text, "binary") && !std::strstr(text, "5.0") && !std::strstr(text, "6.0") &&
           !std::strstr(text, "7.0");
}

std::vector<Filter> ExportFilters(const sdk::KZelIOPluginRegistry& registry)
{
    std::vector<Filter> filters;
    for (int id = 0; id < registry.GetWriterFormatCount(); ++id) {
        const char* extension = registry.GetWriterFormatExtension(id);
        const char* description = registry.GetWriterFormatDescription(id);
        if (!extension || !Offered(extension))
            continue;
        // Writers with the "zel" extension can be told apart only by description, so this test
        // decides which of them get a row.
        if (std::strcmp(extension, "zel") == 0 && !CurrentBinaryNative(description))
            continue;
        filters.push_back(Filter{KString("*.") + extension, description});
    }
    return filters;
}

// Releases the host popup whatever way the dialog ends.
struct PopupDeleter
{
    // unique_ptr does not call its deleter on a null pointer, so the popup needs no check here.
    void operator()(KtFilePopup* popup) const { popup->Destroy(); }
};

} // namespace

bool KtMotionFileImportExport::ShowImportOptions(KZelOptions* options)
{
    KtFormStreamSceneImportOptions form(options);
    return form.ShowModal();
}

bool KtMotionFileImportExport::ShowExportOptions(KZelOptions* options)
{
    KtFormStreamSceneExportOptions form(options);
    return form.ShowModal();
}

// Returns false and leaves path untouched when there is no popup or the user cancels.
bool KtMotionFileImportExport::SelectAsfFile(bool import, KString& path)
{
    const char* key = import ? "LastImport_AsfPath" : "LastExport_AsfPath";
    const std::unique_ptr<KtFilePopup, PopupDeleter> popup(KtFilePopupCreate());
    if (!popup)
        return false;
    popup->SetMode(import ? KtFilePopup::eOpen : KtFilePopup::eSave);
    popup->SetMultipleSelection(false);
    popup->SetCaption("Select ASF File");
    popup->AddFilter("Acclaim (*.asf)", "*.asf", 0);
    popup->SetFilterIndex(0);
    popup->SetPath(RememberedFolder(KConfigFile(kHistoryFile, false), key));
    if (!popup->Show())
        return false;
    path = popup->GetFullFileName();
    // GetPath supplies the folder to remember, while the caller gets the full file name. A
    // cancelled dialog leaves the remembered folder as it was.
    StoreIfChanged(key, popup->GetPath());
    return true;
}

bool KtMotionFileImportExport::Confirm(const char* text)
{
    return KtDisplayMessage("Warning", text, "Yes", "No", nullptr, 1, 0) == 1;
}

int KtMotionFileImportExport::AskExistingFileMerge(const char* name)
{
    const KString text = KString("File ") + name + " already exists.";
    // The button's number goes back as it is, so callers depend on the order of these three
    // labels.
    return KtDisplayMessage("Export", text, "Overwrite", "Merge", "Cancel", 0, 0);
}

int KtMotionFileImportExport::AskExistingFileOverwrite(const char* name)
{
    const KString text = KString("File ") + name + " already exists.";
    // Here the second button is "Cancel", where AskExistingFileMerge has "Merge", so the two
    // results must not be read alike.
    return KtDisplayMessage("Export", text, "Overwrite", "Cancel", "Cancel All", 0, 0);
}

bool KtMotionFileImportExport::SelectFiles(bool import)
{
    sdk::KZelSdkManager* manager = ZelAM_GetSdkManager();
    sdk::KZelIOPluginRegistry* registry = manager ? manager->GetIOPluginRegistry() : nullptr;
    const std::unique_ptr<KtFilePopup, PopupDeleter> popup(KtFilePopupCreate());
    // Both are checked together after the popup is made; if the registry is missing, the
    // unique_ptr still destroys the popup.
    if (!registry || !popup)
        return false;
    const char* typeKey = import ? "LastImport_Type" : "LastExport_Type";
    const char* pathKey = import ? "LastImport_Path" : "LastExport_Path";
    const std::vector<Filter> filters = import ? ImportFilters(*registry) : ExportFilters(*registry);
    popup->SetMode(import ? KtFilePopup::eOpen : KtFilePopup::eSave);
    popup->SetMultipleSelection(import);
    popup->SetCaption(import ? "Import Files" : "Export Files");
    for (size_t i = 0; i < filters.size(); ++i)
        popup->AddFilter(filters[i].mLabel, filters[i].mPattern, static_cast<int>(i));
    const KConfigFile history(kHistoryFile, false);
    const KString typeText = history.Get(kProjectSection, typeKey, "0");
    // What is remembered is a position in the list, not a format. If the list has since become
    // shorter, a position past its end falls back to 0.
    popup->SetFilterIndex(RememberedFilter(typeText, static_cast<int>(filters.size())));
    popup->SetPath(RememberedFolder(history, pathKey));
    if (!popup->Show())
        return false;
    StoreIfChanged(typeKey, std::to_string(popup->GetFilterIndex()).c_str());
    StoreIfChanged(pathKey, popup->GetPath());
    for (int i = 0; i < popup->GetFileCount(); ++i)
        AddFile(popup->GetFullFileName(i));
    return true;
}

bool KtMotionFileImportExport::ShowStreamOptions(bool isExport, bool asfAmc, KStreamOptions* options,
                                                 KMotionStreamEntries& entries, bool interactive,
                                                 int newTakeDefault)
{
    const char* first = GetFile(0);
    const KString baseName = ExtractFileName(first, false);
    // An ASF/AMC pair goes by the "amc" extension whatever the first file's own extension is.
    const KString extension = asfAmc ? KString("amc") : ExtractFileExtension(first);
    // True only for an ASF/AMC run whose first entry has settings of the ASF kind; an empty list
    // or missing settings gives false.
    const bool asfFirst = asfAmc && entries.GetCount() > 0 && entries[0]->settings &&
                          entries[0]->settings->mKind == kMotionFileASF;
    KtFormStreamOptions form(isExport, options, entries, asfFirst, baseName, extension);
    form.SetNewTakeDefault(newTakeDefault);
    // This form reports acceptance as 0, unlike the scene option forms above, whose ShowModal
    // result is returned directly.
    if (interactive)
        return form.ShowModal() == 0;
    form.ApplyWithoutShowing();
    return true;
}

KString KtMotionFileImportExport::ModelMatchText(int fileCount, int sceneCount, int matchedCount,
                                                 const char* fileName, bool createUnmatched)
{
    // For 3, 5, 2, "walk.zel" and true the text reads "Trying to merge 3 models from file walk.zel
    // into 5 models in scene.", "Only 2 models could be matched." and "Unmatched models will be
    // created.", on three lines.
    std::string text = "Trying to merge " + std::to_string(fileCount) + " model" + (fileCount > 1 ? "s" : "") +
                       " from file " + (fileName ? fileName : "") + " into " + std::to_string(sceneCount) +
                       " model" + (sceneCount > 1 ? "s" : "") + " in scene.\n";
    // Zero matches reads "No model could be matched.", since the plural "s" needs a count above 1.
    text += matchedCount == 0 ? std::string("No") : "Only " + std::to_string(matchedCount);
    text += std::string(" model") + (matchedCount > 1 ? "s" : "") + " could be matched.\n";
    text += std::string("Unmatched models will be ") + (createUnmatched ? "created." : "ignored.");
    return KString(text.c_str());
}

int KtMotionFileImportExport::ConfirmModelMatch(int fileCount, int sceneCount, int matchedCount,
                                                const char* fileName, bool createUnmatched, bool& dontPromptAgain)
{
    const KString text = ModelMatchText(fileCount, sceneCount, matchedCount, fileName, createUnmatched);
    return KtDisplayMessageWithCheckBox("Warning", text, "Continue", "Skip File", "Cancel", "Don't prompt again",
                                        dontPromptAgain);
}

bool KtMotionFileImportExport::ImportAndReport(KGenericObjectList* objects, bool interactive, const char* takeName)
{
    const bool result = Import(objects, interactive, takeName, nullptr);
    // A failure that leaves no error text is returned to the caller without a box.
    if (!result && !GetErrorText().IsEmpty())
        KtDisplayMessage("Error", GetErrorText(), "OK", nullptr, nullptr, 0, 0);
    return result;
}

bool KtMotionFileImportExport::ExportAndReport()
{
    const bool result = Export(true, nullptr);
    if (!result && !GetErrorText().IsEmpty())
        KtDisplayMessage("Error", GetErrorText(), "OK", nullptr, nullptr, 0, 0);
    return result;
}
