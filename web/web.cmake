# floe_web_app(TARGET TITLE "..." OUTPUT_DIR dir [PRELOAD host_dir@/mount ...])
# Turns an executable into a web page: TARGET.js + .wasm + .data (the preloaded files) beside our
# own index.html (emscripten's HTML output fails on this version), a web app manifest and icons
# drawn by web/tools/make-icons.mjs at build time.
find_program(FLOE_NODE node REQUIRED)
execute_process(COMMAND sh -c "dpkg -L node-acorn 2>/dev/null | grep -m1 '/nodejs$'"
                OUTPUT_VARIABLE node_path OUTPUT_STRIP_TRAILING_WHITESPACE)
set(FLOE_EMSCRIPTEN_NODE_PATH "${node_path}" CACHE INTERNAL "NODE_PATH Debian's emscripten needs to link")

function(floe_web_app target)
  cmake_parse_arguments(W "" "TITLE;OUTPUT_DIR" "PRELOAD" ${ARGN})
  if(NOT W_PRELOAD)
    set(W_PRELOAD "${FLOE_DATA_DIR}@/data")
  endif()
  set(preload_flags "")
  foreach(entry ${W_PRELOAD})
    list(APPEND preload_flags "SHELL:--preload-file ${entry}")  # SHELL: keeps repeated flags
  endforeach()
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${W_OUTPUT_DIR})
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
    ${preload_flags})
  # Debian's emscripten needs its acorn module on NODE_PATH at link time.
  if(FLOE_EMSCRIPTEN_NODE_PATH)
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=${FLOE_EMSCRIPTEN_NODE_PATH}")
  endif()
  set(shell_in ${FLOE_ROOT}/web/shell.html)
  set(manifest_in ${FLOE_ROOT}/web/manifest.webmanifest)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${FLOE_NODE} ${FLOE_ROOT}/web/tools/make-page.mjs --shell ${shell_in} --manifest ${manifest_in}
            --out ${W_OUTPUT_DIR} --script ${target}.js --title "${W_TITLE}"
    COMMAND ${FLOE_NODE} ${FLOE_ROOT}/web/tools/make-icons.mjs ${W_OUTPUT_DIR}
    COMMENT "web page for ${target} in ${W_OUTPUT_DIR}"
    VERBATIM)
endfunction()
