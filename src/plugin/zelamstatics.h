#ifndef ZEL_PLUGIN_ZELAMSTATICS_H
#define ZEL_PLUGIN_ZELAMSTATICS_H
// Internal: not part of the interface.

#include "plugin/host/karraytemplate.h"

namespace zelsdk_2012_0 {
class KZelObject;
class KZelPlug;
class KZelPlugin;
class KZelScene;
} // namespace zelsdk_2012_0
namespace VNSDK2012 {
class CXComponent;
}

// The plug-in's process-wide statics. They are set up once, before the first registration
// with the host (never by a static constructor, whose order across files is not fixed): the
// four host classes of the plug-in are entered in the host's class system, and the character
// group sizes are filled.

/// Sets the statics up; every later call does nothing.
void ZelAM_SetUpLoadTimeStatics();

/// The sizes of the 16 character link index tables (15, 7, 9, 9, 8, 1, 5, 6, 6, 6, 6, 24, 24,
/// 24, 24, 12), set up first when needed.
const int* ZelAM_GetCharacterGroupSizes();
constexpr int kZelAMCharacterGroupCount = 16;

/// One import/export extension library: the SDK plug-in that loaded it and its nine entries.
struct ZelAM_ExtensionRecord
{
    const zelsdk_2012_0::KZelPlugin* mPlugin;
    bool (*mIsExtension)();
    bool (*mExportHandled)(VNSDK2012::CXComponent* component);
    void (*mExportBegin)(zelsdk_2012_0::KZelScene* scene);
    void (*mExportTranslated)(zelsdk_2012_0::KZelObject* object, VNSDK2012::CXComponent* component);
    void (*mExportEnd)(zelsdk_2012_0::KZelScene* scene);
    bool (*mImportHandled)(zelsdk_2012_0::KZelPlug* object);
    void (*mImportBegin)(zelsdk_2012_0::KZelScene* scene);
    void (*mImportTranslated)(zelsdk_2012_0::KZelObject* object, VNSDK2012::CXComponent* component);
    void (*mImportEnd)(zelsdk_2012_0::KZelScene* scene);
};

/// The extensions accepted, in load order; empty until they are loaded.
KArrayTemplate<ZelAM_ExtensionRecord, 0>& ZelAM_GetExtensionList();

#endif
