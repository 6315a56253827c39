/*
 * Maps a platform kind to the creation function for it, where the build flags decide which
 * backends exist: headless in every build, the others only under their own flags.
 */
#include "engine/platform/platform.hpp"

namespace floe {

std::unique_ptr<Platform> CreateHeadlessPlatformImpl();
#if defined(FLOE_GL) && !defined(FLOE_WEB)
std::unique_ptr<Platform> CreateDesktopPlatformImpl();
std::unique_ptr<Platform> CreateOffscreenPlatformImpl();
#endif
#if defined(FLOE_WEB)
std::unique_ptr<Platform> CreateWebPlatformImpl();
#endif

std::unique_ptr<Platform> CreatePlatform(PlatformKind kind) {
    switch (kind) {
        case PlatformKind::Headless:
            return CreateHeadlessPlatformImpl();
#if defined(FLOE_GL) && !defined(FLOE_WEB)
        case PlatformKind::Desktop:
            return CreateDesktopPlatformImpl();
        case PlatformKind::Offscreen:
            return CreateOffscreenPlatformImpl();
#endif
#if defined(FLOE_WEB)
        case PlatformKind::Web:
            return CreateWebPlatformImpl();
#endif
        // A kind whose backend was not compiled in also lands here, so callers must check for
        // null.
        default:
            return nullptr;
    }
}

}  // namespace floe
