# Runs one layer's include check on one file:
#   cmake -DCAPA=varnel_ui -DFUENTE=<file> -P comprobar_capa.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VarnelLayers.cmake)
varnel_check_layer(${CAPA} "${FUENTE}")
message(STATUS "${FUENTE}: accepted by ${CAPA}")
