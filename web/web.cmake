# floe_web_app(TARGET TITLE "..." OUTPUT_DIR dir [PRELOAD host_dir@/mount ...])
# Turns an executable into a site folder that installs and plays offline: the link step writes
# TARGET.js + .wasm + .data (the preloaded files) into a staging folder beside OUTPUT_DIR, icons
# are drawn there by web/tools/make-icons.mjs, and web/tools/make-site.mjs fills OUTPUT_DIR with
# those files under content-hashed names, our own index.html (emscripten's HTML output fails on
# this version), the manifest and the service worker. Build TARGET_site to get the folder.
find_program(FLOE_NODE node REQUIRED)
execute_process(COMMAND sh -c "dpkg -L node-acorn 2>/dev/null | grep -m1 '/nodejs$'"
                OUTPUT_VARIABLE node_path OUTPUT_STRIP_TRAILING_WHITESPACE)
set(FLOE_EMSCRIPTEN_NODE_PATH "${node_path}" CACHE INTERNAL "NODE_PATH Debian's emscripten needs to link")
# The data the pages mount at /data: the font as an atlas baked at build time (apps/floe-font).
set(FLOE_WEB_DATA_DIR ${CMAKE_BINARY_DIR}/web-data CACHE INTERNAL "What the web pages mount at /data")
set(FLOE_WEB_FONT ${FLOE_WEB_DATA_DIR}/fonts/DejaVuSans-Bold.atlas CACHE INTERNAL "The baked font of the web data")

function(floe_web_app target)
  cmake_parse_arguments(W "" "TITLE;OUTPUT_DIR" "PRELOAD" ${ARGN})
  if(NOT W_PRELOAD)
    set(W_PRELOAD "${FLOE_WEB_DATA_DIR}@/data")
  endif()
  set(preload_flags "")
  set(preloaded "")
  foreach(entry ${W_PRELOAD})
    list(APPEND preload_flags "SHELL:--preload-file ${entry}")  # SHELL: keeps repeated flags
    string(REGEX REPLACE "@.*$" "" host_dir "${entry}")
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${host_dir}/*)
    list(APPEND preloaded ${files})
  endforeach()
  # The data package is written by the link: an edited scene must relink.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${preloaded} ${FLOE_WEB_FONT})
  add_dependencies(${target} floe_web_font)
  set(staging ${W_OUTPUT_DIR}-staging)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${staging})
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,UTF8ToString
    ${preload_flags})
  # Debian's emscripten needs its acorn module on NODE_PATH at link time.
  if(FLOE_EMSCRIPTEN_NODE_PATH)
    set_property(TARGET ${target} PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=${FLOE_EMSCRIPTEN_NODE_PATH}")
  endif()
  # The site is remade when the program or any page source changes: TARGET_site (in ALL).
  set(tools ${FLOE_ROOT}/web/tools)
  set(sources ${FLOE_ROOT}/web/shell.html ${FLOE_ROOT}/web/manifest.webmanifest ${FLOE_ROOT}/web/service-worker.js
              ${tools}/make-site.mjs ${tools}/make-icons.mjs ${tools}/png.mjs)
  add_custom_command(OUTPUT ${W_OUTPUT_DIR}/sw.js
    COMMAND ${FLOE_NODE} ${tools}/make-icons.mjs ${staging}
    COMMAND ${FLOE_NODE} ${tools}/make-site.mjs --from ${staging} --script ${target}.js
            --shell ${FLOE_ROOT}/web/shell.html --manifest ${FLOE_ROOT}/web/manifest.webmanifest
            --worker ${FLOE_ROOT}/web/service-worker.js --title "${W_TITLE}" --out ${W_OUTPUT_DIR}
    DEPENDS ${target} ${sources}
    COMMENT "web site for ${target} in ${W_OUTPUT_DIR}"
    VERBATIM)
  add_custom_target(${target}_site ALL DEPENDS ${W_OUTPUT_DIR}/sw.js)
endfunction()
