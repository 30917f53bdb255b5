# The host's layers, each with an include root of its own. A layer's root is a
# folder in the build tree that holds only a link named after the layer to its
# sources, so `#include "documents/file_io.hpp"` finds the header only in a
# target that links the documents library. Each library links only the layers
# below it:
#
#   app -> shell -> bridge -> folders -> store -> documents -> common
#
# (shell also takes the compiled-in page and the extension's hand-over header),
# so an include that points up a layer fails to build. scripts/check-layers
# states the same rule over the sources, with a message that names it.
set(TOLVANE_LAYER_ROOTS ${CMAKE_BINARY_DIR}/layer-roots)

# Sets <layer>_ROOT to the include root that exposes host/src/<layer> only.
function(tolvane_layer_root layer)
  set(root ${TOLVANE_LAYER_ROOTS}/${layer})
  file(MAKE_DIRECTORY ${root})
  # Made again at every configure, so that a moved source tree is followed.
  file(REMOVE ${root}/${layer})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/host/src/${layer} ${root}/${layer} SYMBOLIC)
  set(${layer}_ROOT ${root} PARENT_SCOPE)
endfunction()
