# XviD: the product links xvidcore.dll through an import library made from xvidcore.def;
# the test build also makes the Wine bridge xvidcore.dll (see cmake/xvid/README.md).

set(OMBRA_XVID_HEADER /usr/include/xvid.h)
if(NOT EXISTS ${OMBRA_XVID_HEADER})
  message(FATAL_ERROR "${OMBRA_XVID_HEADER} missing: run tools/setup.sh (libxvidcore-dev)")
endif()

# xvid.h through a folder that holds only its link, never /usr/include itself.
set(OMBRA_XVID_INCLUDE ${CMAKE_BINARY_DIR}/xvid-include)
file(MAKE_DIRECTORY ${OMBRA_XVID_INCLUDE})
file(CREATE_LINK ${OMBRA_XVID_HEADER} ${OMBRA_XVID_INCLUDE}/xvid.h SYMBOLIC)

# Import library libxvidcore.dll.a for xvidcore.dll, made by the target's dlltool.
set(OMBRA_XVID_DEF ${CMAKE_CURRENT_LIST_DIR}/xvidcore.def)
set(OMBRA_XVID_IMPLIB ${CMAKE_BINARY_DIR}/lib/xvid/libxvidcore.dll.a)
find_program(OMBRA_DLLTOOL ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-dlltool REQUIRED)
add_custom_command(OUTPUT ${OMBRA_XVID_IMPLIB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/lib/xvid
  COMMAND ${OMBRA_DLLTOOL} -d ${OMBRA_XVID_DEF} -D xvidcore.dll -l ${OMBRA_XVID_IMPLIB}
  DEPENDS ${OMBRA_XVID_DEF}
  COMMENT "XviD import library"
  VERBATIM)
add_custom_target(xvidcore_implib DEPENDS ${OMBRA_XVID_IMPLIB})

add_library(xvidcore_import INTERFACE)
target_include_directories(xvidcore_import SYSTEM INTERFACE ${OMBRA_XVID_INCLUDE})
target_link_libraries(xvidcore_import INTERFACE ${OMBRA_XVID_IMPLIB})
add_dependencies(xvidcore_import xvidcore_implib)

# The Wine bridge for the tests, in <build>/winebridge (wine-run puts it on WINEDLLPATH):
# xvidcore.dll.so forwards to Debian's libxvidcore; xvidcore.dll is the PE stub that tells
# Wine to load it.
if(OMBRA_BUILD_TESTS)
  find_program(OMBRA_WINEGCC winegcc REQUIRED)
  find_program(OMBRA_WINEBUILD winebuild REQUIRED)
  set(bridge_dir ${CMAKE_BINARY_DIR}/winebridge)
  set(bridge_spec ${CMAKE_CURRENT_LIST_DIR}/xvidcore-bridge.spec)
  set(bridge_src ${CMAKE_CURRENT_LIST_DIR}/xvidcore-bridge.c)
  add_custom_command(OUTPUT ${bridge_dir}/xvidcore.dll.so ${bridge_dir}/xvidcore.dll
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bridge_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${bridge_spec} ${bridge_dir}/xvidcore.spec
    COMMAND ${OMBRA_WINEGCC} -m64 -shared -o ${bridge_dir}/xvidcore.dll
            -I${OMBRA_XVID_INCLUDE} ${bridge_src} ${bridge_dir}/xvidcore.spec -lxvidcore
    COMMAND ${OMBRA_WINEBUILD} -m64 --dll --fake-module -E ${bridge_dir}/xvidcore.spec
            -F xvidcore.dll -o ${bridge_dir}/xvidcore.dll
    DEPENDS ${bridge_spec} ${bridge_src}
    WORKING_DIRECTORY ${bridge_dir}
    COMMENT "Wine bridge xvidcore.dll"
    VERBATIM)
  add_custom_target(xvidcore_bridge ALL
    DEPENDS ${bridge_dir}/xvidcore.dll.so ${bridge_dir}/xvidcore.dll)
endif()
