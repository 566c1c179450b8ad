# One static library per layer; the build refuses includes that cross a layer upwards.

set(VARNEL_VERSION "${PROJECT_VERSION}")

function(varnel_common_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  # GCC 12 reports -Wrestrict on plain std::string concatenation once it inlines at -O2/-O3
  # (a false alarm of that compiler, fixed in GCC 13), so the check is off there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(VARNEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PUBLIC VARNEL_VERSION="${VARNEL_VERSION}")
endfunction()

# Tests and benchmarks find the migrations and the default configuration in the source tree.
# Kept off the program's own objects so that they do not depend on where the tree lies.
function(varnel_source_dir_definition target)
  target_compile_definitions(${target} PRIVATE VARNEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Include prefixes a layer may not use (our own folders and the libraries kept out of it).
set(VARNEL_FORBIDDEN_varnel_domain "\"infrastructure/|\"services/|\"ui/|\"api/|<Q[A-Za-z]|<sqlite|<SQLiteCpp|<yaml-cpp|<curl|<openssl|<spdlog")
set(VARNEL_FORBIDDEN_varnel_infrastructure "\"services/|\"ui/|\"api/")
set(VARNEL_FORBIDDEN_varnel_services "\"infrastructure/|\"ui/|\"api/|<Q[A-Za-z]|<sqlite|<SQLiteCpp|<yaml-cpp|<curl|<openssl")
# The user interface never reaches the composition root: no include of a path ending in container.h.
set(VARNEL_FORBIDDEN_varnel_ui "\"api/|\"([^\"]*/)?container\\.h\"")
set(VARNEL_FORBIDDEN_varnel_api "\"ui/")

function(varnel_check_layer target sources)
  set(pattern "${VARNEL_FORBIDDEN_${target}}")
  if(NOT pattern)
    return()
  endif()
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*(${pattern})")
        message(FATAL_ERROR "${src}: layer ${target} may not include: ${line}")
      endif()
    endforeach()
  endforeach()
endfunction()

function(varnel_layer target dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h ${PROJECT_SOURCE_DIR}/${dir}/*.qrc)
  varnel_check_layer(${target} "${sources}")
  add_library(${target} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app)
  varnel_common_options(${target})
endfunction()
