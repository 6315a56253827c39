#include <cstdio>

#include "apps/floe/host.hpp"
#include "apps/floe/host_gl.hpp"

namespace floe {

int RunAutoplay(const AppOptions&) {
    std::fprintf(stderr, "floe: --autoplay is not built yet\n");
    return 2;
}

#if !defined(FLOE_GL)
int RunTour(const AppOptions&) {
    std::fprintf(stderr, "floe: --tour needs the desktop build (a GL context)\n");
    return 2;
}
#else
int RunTour(const AppOptions&) {
    std::fprintf(stderr, "floe: --tour is not built yet\n");
    return 2;
}
#endif

}  // namespace floe
