# The LibreOffice Writer backend, built when the LibreOffice SDK is installed (Debian's
# libreoffice-dev). The SDK ships the C++ UNO headers but not the headers of the UNO types:
# cppumaker generates them into the build tree from the office's type libraries.
set(FILL_WITH_WRITER "AUTO" CACHE STRING "Build the LibreOffice Writer backend (AUTO, ON, OFF)")
set_property(CACHE FILL_WITH_WRITER PROPERTY STRINGS AUTO ON OFF)
set(FILL_LIBREOFFICE_DIR "/usr/lib/libreoffice" CACHE PATH "The LibreOffice installation")

set(FILL_HAVE_WRITER OFF)
if(NOT FILL_WITH_WRITER STREQUAL "OFF")
  find_program(FILL_CPPUMAKER cppumaker HINTS "${FILL_LIBREOFFICE_DIR}/sdk/bin" NO_DEFAULT_PATH)
  find_path(FILL_UNO_INCLUDE cppuhelper/bootstrap.hxx
    HINTS "${FILL_LIBREOFFICE_DIR}/sdk/include" /usr/include/libreoffice)
  find_library(FILL_UNO_CPPU uno_cppu HINTS "${FILL_LIBREOFFICE_DIR}/sdk/lib" NO_DEFAULT_PATH)
  find_library(FILL_UNO_CPPUHELPER uno_cppuhelpergcc3 HINTS "${FILL_LIBREOFFICE_DIR}/sdk/lib"
    NO_DEFAULT_PATH)
  find_library(FILL_UNO_SAL uno_sal HINTS "${FILL_LIBREOFFICE_DIR}/sdk/lib" NO_DEFAULT_PATH)
  set(_program "${FILL_LIBREOFFICE_DIR}/program")
  if(FILL_CPPUMAKER AND FILL_UNO_INCLUDE AND FILL_UNO_CPPU AND FILL_UNO_CPPUHELPER AND FILL_UNO_SAL
     AND EXISTS "${_program}/types.rdb" AND EXISTS "${_program}/types/offapi.rdb")
    set(FILL_HAVE_WRITER ON)
  elseif(FILL_WITH_WRITER STREQUAL "ON")
    message(FATAL_ERROR "FILL_WITH_WRITER=ON, but the LibreOffice SDK was not found under "
      "${FILL_LIBREOFFICE_DIR} (install libreoffice-dev)")
  endif()
endif()
message(STATUS "LibreOffice Writer backend: ${FILL_HAVE_WRITER}")

if(FILL_HAVE_WRITER)
  set(_types "${CMAKE_BINARY_DIR}/uno-types")
  add_custom_command(
    OUTPUT "${_types}/generated.stamp"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_types}/com"
    COMMAND "${FILL_CPPUMAKER}" -Gc "-O${_types}" "${_program}/types.rdb"
            "${_program}/types/offapi.rdb"
    COMMAND "${CMAKE_COMMAND}" -E touch "${_types}/generated.stamp"
    DEPENDS "${_program}/types.rdb" "${_program}/types/offapi.rdb"
    COMMENT "Generating the UNO type headers"
    VERBATIM)
  add_custom_target(uno_types DEPENDS "${_types}/generated.stamp")

  # The UNO runtime as the backend and the tests use it.
  add_library(fill_uno INTERFACE)
  target_include_directories(fill_uno SYSTEM INTERFACE "${_types}" "${FILL_UNO_INCLUDE}")
  target_compile_definitions(fill_uno INTERFACE LINUX UNX CPPU_ENV=gcc3
    FILL_LIBREOFFICE_PROGRAM_DIR="${_program}")
  target_link_libraries(fill_uno INTERFACE ${FILL_UNO_CPPUHELPER} ${FILL_UNO_CPPU} ${FILL_UNO_SAL})
  target_link_options(fill_uno INTERFACE "LINKER:-rpath,${_program}")
  if(FILL_SANITIZE)
    # The UNO bridge's proxies are objects that it builds itself, without C++ type information.
    target_compile_options(fill_uno INTERFACE -fno-sanitize=vptr)
  endif()

  add_library(fillwriter STATIC word/writer_word.cpp word/uno_office.cpp)
  target_include_directories(fillwriter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  # docxengine: the bookmark name comparison that Word makes, shared with the engine.
  target_link_libraries(fillwriter PUBLIC fill_uno docxengine)
  add_dependencies(fillwriter uno_types)

  target_link_libraries(fillcore PUBLIC fillwriter)
  set_property(SOURCE app/console_front.cpp app/usage.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    FILL_WITH_WRITER)
endif()
