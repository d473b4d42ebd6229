// The roads of an export from the host scene. Until they are built, each answers false: the
// framing around them (the file operation, the flags, the dialogs, the backups) works, and no
// file is written.

#include "plugin/zelam.h"

namespace sdk = zelsdk_2012_0;

bool ZelAM::ExportInitialize(const char*, sdk::KZelExporter*, KZelOptions*, bool, bool, bool) { return false; }

bool ZelAM::ExportFile(sdk::KZelExporter*) { return false; }
