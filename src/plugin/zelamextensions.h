#ifndef ZEL_PLUGIN_ZELAMEXTENSIONS_H
#define ZEL_PLUGIN_ZELAMEXTENSIONS_H
// Internal: not part of the interface.

// The import/export extension libraries: the ".so" files of the folder "plugins/zel" of the
// host's install folder, loaded through the plug-in's SDK manager (each is an SDK plug-in
// library too) and kept in ZelAM_GetExtensionList when they export the nine AMExt_ entries
// and AMExt_IsExtension answers true. Every library considered is traced.

/// Loads the extensions unless they are loaded already; answers how many were kept.
int ZelAM_LoadExtensions();
/// Forgets the extensions (their libraries go with the SDK manager that loaded them); the
/// next ZelAM made loads them again.
void ZelAM_ForgetExtensions();

#endif
