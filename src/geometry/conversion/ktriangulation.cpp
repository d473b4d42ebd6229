#include "geometry/conversion/ktriangulation.h"

namespace zelsdk_2012_0 {

void KTriangulation(int* triangles, int n)
{
    // Fewer corners have no triangle, and the caller's buffer no room for one.
    if (!triangles || n < 3)
        return;
    int* out = triangles;
    auto emit = [&out](int a, int b, int c) {
        out[0] = a;
        out[1] = b;
        out[2] = c;
        out += 3;
    };
    emit(0, 1, 2);
    int written = 1;
    int a = 2;
    int b = 0;
    for (int j = 3, k = n - 1; k >= j; ++j, --k) {
        emit(a, j, b);
        if (++written == n - 2)
            break;
        emit(b, j, k);
        ++written;
        a = j;
        b = k;
    }
}

} // namespace zelsdk_2012_0
