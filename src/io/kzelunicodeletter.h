#ifndef ZEL_IO_KZELUNICODELETTER_H
#define ZEL_IO_KZELUNICODELETTER_H

// Internal: not part of the interface.

namespace zelsdk_2012_0 {

/// Whether a UTF-16 unit is a letter by the Unicode classification, whatever the process
/// locale. A surrogate is never a letter on its own.
bool IsUnicodeLetter(char16_t unit);

} // namespace zelsdk_2012_0

#endif
