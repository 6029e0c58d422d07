# cmake -DBUILD=DIR -DROOT=DIR -P install_root.cmake
# Installs the build's tree afresh under ROOT, stripped, as a package does.
file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --strip --prefix "${ROOT}"
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install --strip failed: ${rc}")
endif()
