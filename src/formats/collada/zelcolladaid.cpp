#include "formats/collada/zelcolladaid.h"

namespace zelsdk_2012_0 {
namespace ZEL_COLLADA {

const KString COLLADA_ID("COLLADA_ID");

} // namespace ZEL_COLLADA
} // namespace zelsdk_2012_0
