# The page packed into the program. Kept in the top-level directory beside the
# page build so that every generator sees the rule that makes its input.
set(TOLVANE_BUNDLE_CPP ${CMAKE_BINARY_DIR}/bundle_data.cpp)
add_custom_command(
  OUTPUT ${TOLVANE_BUNDLE_CPP}
  COMMAND embed_bundle ${TOLVANE_UI_DIST} ${TOLVANE_BUNDLE_CPP}
  DEPENDS embed_bundle ${TOLVANE_UI_STAMP}
  COMMENT "Packing the interface page into the program"
  VERBATIM)

tolvane_layer_root(bundle)
add_library(tolvane_bundle STATIC ${CMAKE_SOURCE_DIR}/host/src/bundle/bundle.cpp ${TOLVANE_BUNDLE_CPP})
target_include_directories(tolvane_bundle PUBLIC ${bundle_ROOT})
target_link_libraries(tolvane_bundle PUBLIC PkgConfig::BROTLI)
