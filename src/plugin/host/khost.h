#ifndef ZEL_PLUGIN_HOST_KHOST_H
#define ZEL_PLUGIN_HOST_KHOST_H
// Internal: not part of the interface.

/// Brings the host back to its state at start: no registrations, an empty main scene without
/// file name with one take, stopped player, global time mode 30, fresh profiler, undo stack,
/// merge information and progress, no scripted answers or recorded dialogs, no public
/// components, both plug-in flags off,
/// the application's log, devices, tool managers and current files back at start. The folders set with KLib stay.
void KHost_Reset();

#endif
