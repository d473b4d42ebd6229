/*
 * Defines the one process-wide camera record that the header declares extern.
 */
#include "formats/native/kzelzel6lastcamera.h"

namespace zelsdk_2012_0 {

KZelZel6LastCamera gZel6LastCamera;

} // namespace zelsdk_2012_0
