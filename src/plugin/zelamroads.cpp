// The roads of an import into the host scene and of an export from it. Until they are built,
// each answers false: the framing around them (the file operation, the flags, the dialogs,
// the backups) works, and no file is read or written.

#include "plugin/zelam.h"

namespace sdk = zelsdk_2012_0;

bool ZelAM::RunImportSteps(bool) { return false; }

bool ZelAM::ExportInitialize(const char*, sdk::KZelExporter*, KZelOptions*, bool, bool, bool) { return false; }

bool ZelAM::ExportFile(sdk::KZelExporter*) { return false; }
