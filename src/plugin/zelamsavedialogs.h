#ifndef ZEL_PLUGIN_ZELAMSAVEDIALOGS_H
#define ZEL_PLUGIN_ZELAMSAVEDIALOGS_H
// Internal: not part of the interface.

#include "plugin/host/kstring.h"

class KEntity;
class KZelOptions;
struct ZelAM_SaveSettings;

/// The host's save-options form over the options, titled "Save Selection Options" for a
/// selection save, else "Save Options". Shown modally when the options ask for a save-as or
/// for the form, or when forced; then its values go back into the options only when the user
/// accepts, and the answer is whether he did. Otherwise the values go back at once: true.
bool ZelAM_ShowSaveOptions(KZelOptions* options, bool forceShow, bool formFlag);

/// The host's "Save File" dialog for a native scene. It starts at the character folder
/// remembered in "@History.txt" ("ZEL"/"LastPathCharacter", character saves), else the
/// scene's file, else the folder of "ZEL"/"LastPath"; its filters are the binary and ASCII
/// forms, then those of the writers plug-in libraries added. The settings record is filled
/// from "@Application.txt" ("SaveLoad": "EmbedMedias", "OneTakePerFile", "UseTakeName",
/// "Format"), edited by the dialog and read back, its format the chosen filter's. An existing
/// file is confirmed ("File already exists. Overwrite ?") unless one take per file is set.
/// After an accepted dialog "Format" is stored ("ASCII" for format 1, else "BINARY"). True
/// when the user accepted and agreed to overwrite; the chosen file name, folder and full path
/// come back whole.
bool ZelAM_ShowSaveFileDialog(KEntity* scene, KString& fileName, KString& folder, KString& fullPath,
                              ZelAM_SaveSettings& settings, bool character);

#endif
