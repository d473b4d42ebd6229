/*
 * Asks the user how and where to save and carries the answers back into the caller's options or
 * settings record. The file dialog takes its start path from the history or the scene, fills the
 * settings from the application's configuration, lends them to the popup as user data and reads
 * them back. The chosen filter then becomes the format code. Overwriting is asked about, and the
 * format stored, only after the popup was accepted.
 */
#include "plugin/zelamsavedialogs.h"

#include "plugin/host/kconfigfile.h"
#include "plugin/host/kentity.h"
#include "plugin/host/kfileplugin.h"
#include "plugin/host/kfilepath.h"
#include "plugin/host/kfilepopup.h"
#include "plugin/host/kform.h"
#include "plugin/host/kmessagehandler.h"
#include "plugin/zelamsettings.h"

#include <memory>

namespace {

const char* kFormatHelp = "File Export Format, Available Options are: BINARY, ASCII.";

// A folder with its separator, or nothing for no folder.
KString FolderOf(const KString& path)
{
    const KString folder = ExtractDirectoryFromFilePath(path.Buffer());
    // The separator matters because the dialog splits the path again: "work/a.zel" gives "work/",
    // which has no file name, whereas from "work" the folder itself would be offered as the file
    // name.
    return folder.IsEmpty() ? KString() : folder + "/";
}

KString StartPath(KEntity* scene, bool character)
{
    const KConfigFile history("@History.txt", false);
    if (character) {
        const KString last = history.Get("ZEL", "LastPathCharacter", "");
        if (!last.IsEmpty())
            return FolderOf(last);
    }
    const auto* entity = dynamic_cast<KEntityScene*>(scene);
    // A null scene, another kind of entity or a scene without a file name falls through to the
    // remembered folder.
    if (entity && *entity->GetSceneFileName())
        return entity->GetSceneFileName();
    return FolderOf(history.Get("ZEL", "LastPath", ""));
}

// The popup is released through its own Destroy, not by delete.
struct PopupDeleter
{
    void operator()(KtFilePopup* popup) const { popup->Destroy(); }
};

} // namespace

bool ZelAM_ShowSaveOptions(KZelOptions* options, bool forceShow, bool formFlag)
{
    if (!options)
        return false;
    const char* title = options->mSelectionSave.Get() ? "Save Selection Options" : "Save Options";
    std::unique_ptr<KtFormKZelOptionsBase> form(CreateFormOptions(0, title, forceShow, formFlag));
    if (!form)
        return false;
    form->OptionsSet(*options);
    if (!(options->mSaveAs.Get() || options->mShowOptionsForm.Get() || forceShow)) {
        form->OptionsGet(*options);
        return true;
    }
    const bool accepted = form->ShowModal();
    // After a cancel the caller's options stay untouched.
    if (accepted)
        form->OptionsGet(*options);
    return accepted;
}

bool ZelAM_ShowSaveFileDialog(KEntity* scene, KString& fileName, KString& folder, KString& fullPath,
                              ZelAM_SaveSettings& settings, bool character)
{
    const KString start = StartPath(scene, character);
    const KString pattern = "*.zel";
    std::unique_ptr<KtFilePopup, PopupDeleter> popup(KtFilePopupCreate());
    popup->SetPath(ExtractDirectoryFromFilePath(start.Buffer()).Buffer());
    popup->SetFileName(ExtractFileName(start.Buffer(), true).Buffer());
    popup->SetMode(KtFilePopup::eSave);
    popup->SetCaption("Save File");

    KConfigFile config("@Application.txt", false);
    settings.mEmbedMedia = ZelAM_ConfigYes(config.Get("SaveLoad", "EmbedMedias", "Yes").Buffer());
    settings.mOneTakePerFile = ZelAM_ConfigYes(config.Get("SaveLoad", "OneTakePerFile", "No").Buffer());
    settings.mUseTakeName = ZelAM_ConfigYes(config.Get("SaveLoad", "UseTakeName", "No").Buffer());
    // Only "ASCII", in any letter case, gives 1; every other text counts as binary.
    settings.mFormat = config.GetOrSet("SaveLoad", "Format", "BINARY", kFormatHelp).CompareNoCase("ASCII") == 0 ? 1 : 0;

    // Codes run parallel to the popup's filters, so a filter's position is its index here. If a
    // plug-in added code 7 as the third entry, choosing filter index 2 would yield format 7.
    KArrayTemplate<int, 0> codes;
    popup->AddFilter((pattern + " (Binary)").Buffer(), pattern.Buffer(), 0);
    popup->AddFilter((pattern + " (ASCII)").Buffer(), pattern.Buffer(), 1);
    codes.Add(0);
    codes.Add(1);
    if (IFilePlugin* plugin = GetZelPlugin())
        plugin->GetExportFormatFilters(popup.get(), &codes);
    const int shown = codes.Find(settings.mFormat);
    popup->SetFilterIndex(shown < 0 ? 0 : shown);
    popup->SetUserData(&settings, sizeof settings);

    bool accepted = popup->Show();
    // The names and settings are read back even after a cancel, so callers must go by the return
    // value.
    fileName = popup->GetFileName();
    folder = popup->GetPath();
    fullPath = folder.IsEmpty() ? fileName : folder + "/" + fileName;
    popup->GetUserData(&settings, sizeof settings);
    // The record comes back as raw bytes, so the end of its text is forced before it is used as a
    // string.
    settings.mText[sizeof settings.mText - 1] = '\0';
    const int chosen = popup->GetFilterIndex();
    // The chosen filter outranks the format in the record; an index outside the list leaves that
    // format in place.
    if (chosen >= 0 && chosen < codes.GetCount())
        settings.mFormat = codes[chosen];
    popup.reset();
    if (!accepted)
        return false;

    if (FileExist(fullPath.Buffer()) && !settings.mOneTakePerFile &&
        KtDisplayMessage("ZEL Save", "File already exists. Overwrite ?", "Yes", "No", nullptr, 0, 0) != 1)
        accepted = false;
    // This also runs when the user refused to overwrite, so the format choice is remembered. Codes
    // other than 1 are stored as "BINARY".
    config.Set("SaveLoad", "Format", settings.mFormat == 1 ? "ASCII" : "BINARY", kFormatHelp);
    return accepted;
}
