# The page is built by Vite into build/ui-dist, then packed into the binary.
file(GLOB_RECURSE TOLVANE_UI_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/ui/src/*
  ${CMAKE_SOURCE_DIR}/ui/public/*
  ${CMAKE_SOURCE_DIR}/ui/katex/*)
set(TOLVANE_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(TOLVANE_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)
add_custom_command(
  OUTPUT ${TOLVANE_UI_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${TOLVANE_UI_DIST}
  COMMAND ${CMAKE_COMMAND} -E env TOLVANE_VERSION=${PROJECT_VERSION}
          npx vite build --config ui/vite.config.ts --outDir ${TOLVANE_UI_DIST} --emptyOutDir --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${TOLVANE_UI_STAMP}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${TOLVANE_UI_SOURCES} ${CMAKE_SOURCE_DIR}/ui/index.html ${CMAKE_SOURCE_DIR}/ui/vite.config.ts
          ${CMAKE_SOURCE_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/CMakeLists.txt
          ${TOLVANE_CATALOGUES} ${CMAKE_SOURCE_DIR}/po/LINGUAS ${CMAKE_SOURCE_DIR}/scripts/i18n/page-catalogs.mjs
  COMMENT "Building the interface page"
  VERBATIM)
add_custom_target(ui DEPENDS ${TOLVANE_UI_STAMP})
