// The import road's conversion steps. Until they are built, RunImportSteps answers false: the
// framing around it (the file operation, the flags, the dialogs) works, and no host object is
// made.

#include "plugin/zelam.h"

bool ZelAM::RunImportSteps(bool) { return false; }
