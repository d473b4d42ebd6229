#ifndef ZEL_PLUGIN_ZELAMIMPORT_H
#define ZEL_PLUGIN_ZELAMIMPORT_H
// Internal: not part of the interface.

#include "core/kfile.h"
#include "plugin/zelamprofiler.h"

/// A memory file over a caller's block: it never frees the block and Close only rewinds.
class KPermaMemoryFile : public zelsdk_2012_0::KMemoryFile
{
};

/// The plug-in's trace hook: takes a printf-style format and prints nothing.
void ZelAM_Trace(const char* format, ...);

#endif
