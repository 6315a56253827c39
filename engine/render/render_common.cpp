/*
 * Routes render log lines to one shared sink, or stderr without one, and empties a DrawList.
 */
#include <cstdio>

#include "engine/render/render.hpp"

namespace floe {

namespace {
RenderLogSink g_logSink = nullptr;
}  // namespace

void SetRenderLogSink(RenderLogSink sink) { g_logSink = sink; }

void RenderLog(bool isError, std::string_view line) {
  if (g_logSink) {
    g_logSink(isError, line);
    return;
  }
  // The view need not end in a null, so its length bounds the read.
  std::fprintf(stderr, "%s%.*s\n", isError ? "error: " : "", static_cast<int>(line.size()), line.data());
}

void DrawList::Clear() {
  meshes.clear();
  particles.clear();
  worldSprites.clear();
  worldTexts.clear();
  water.reset();
  ui.clear();
  fadeAlpha = 0.0f;
}

}  // namespace floe
